#!/usr/bin/env bash
# The whole cost of a run of word-list, start-up to exit, for the release
# build beside a default build of the same source, /bin/echo printing the
# same three lines, and /bin/true; ratios are against /bin/echo.
#
# Tools, from Debian's packages: valgrind (callgrind counts the instructions),
# strace (system calls), time (GNU time: peak resident memory, median of nine
# rounds) and hyperfine (median wall time, in microseconds, over 40 rounds of
# 25 runs).
#
# Usage: bench/startup.sh [--check|--counted]
# With --check it exits 1 unless the release build's counted targets
# (bench/counts.sh) hold: instructions, writes and system calls. Timed
# figures are printed, never checked. --counted checks the same targets,
# but measures only the counts of the release build, echo and true, in a
# few seconds. A tool that cannot count or time is status 2.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/counts.sh

check=false timed=true
case "${1-}" in
  --check) check=true ;;
  --counted) check=true timed=false ;;
  "") ;;
  *)
    echo "usage: bench/startup.sh [--check|--counted]" >&2
    exit 2
    ;;
esac

source tools/common.sh
need bench/startup.sh valgrind:valgrind strace:strace cmake:cmake ninja:ninja-build g++:g++ || exit 2
! $timed || need bench/startup.sh time:time hyperfine:hyperfine || exit 2
# The very tools found here, though each runs in bench_env's own PATH.
strace=$(type -P strace)
gnu_time=$(type -P time || true)
hyperfine=$(type -P hyperfine || true)

work=$(work_directory bench/startup.sh) || exit 2
trap 'rm -rf "$work"' EXIT

# What cannot be built cannot be measured: status 2.
built() {
  "$@" >/dev/null || {
    echo "bench/startup.sh: cannot build what it measures: $*" >&2
    exit 2
  }
}
built cmake --preset release
built cmake --build --preset release
if $timed; then
  built cmake -S . -B build/bench-default -G Ninja
  built cmake --build build/bench-default
fi

# Every tool below runs under bench_env, so the commands measured get that
# small environment, whatever the caller's. Its LC_ALL=C matters: /bin/echo
# does twice the work in a UTF-8 locale.
names=(release) commands=(build/release/word-list)
if $timed; then
  names+=(default) commands+=(build/bench-default/word-list)
fi
names+=(echo true) commands+=("${echo_command[*]@Q}" /bin/true)

# The command of index $1, as words, in argv.
argv=()
words() { eval "argv=(${commands[$1]})"; }
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A instructions syscalls writes memory wall
for i in "${!names[@]}"; do
  name=${names[i]}
  words "$i"

  instructions[$name]=$(instructions "${argv[@]}") || exit 2

  # A count that strace does not give is no count, and meets no target.
  if ! "${bench_env[@]}" "$strace" -f -c -o "$work/strace" "${argv[@]}" >/dev/null; then
    echo "bench/startup.sh: strace cannot count the system calls of $name" >&2
    exit 2
  fi
  syscalls[$name]=$(awk '$NF == "total" { print $4 }' "$work/strace")
  writes[$name]=$(awk '$NF == "write" { n = $4 } END { print n + 0 }' "$work/strace")
  if [[ ! ${syscalls[$name]} =~ ^[1-9][0-9]*$ ]]; then
    echo "bench/startup.sh: strace gives no count of the system calls of $name" >&2
    exit 2
  fi
done

# Timings drift with the machine's state over a second or so, which would
# favour whichever command runs at a quiet moment. So the commands take turns,
# in rounds that each start with the next command, and each figure is a median
# over the rounds.
measure_timed() {
  for _ in 1 2 3 4 5 6 7 8 9; do
    for i in "${!names[@]}"; do
      words "$i"
      "${bench_env[@]}" "$gnu_time" -f %M -a -o "$work/memory.${names[i]}" "${argv[@]}" >/dev/null
    done
  done

  for ((round = 0; round < 40; round++)); do
    order=() turn=()
    for i in "${!names[@]}"; do
      order+=($(((round + i) % ${#names[@]})))
      turn+=("${commands[order[i]]}")
    done
    if ! "${bench_env[@]}" "$hyperfine" --style none --shell=none --warmup 5 --runs 25 --export-csv "$work/wall.csv" \
      "${turn[@]}" >/dev/null 2>"$work/hyperfine.log"; then
      cat "$work/hyperfine.log" >&2
      echo "bench/startup.sh: hyperfine cannot time the commands" >&2
      exit 2
    fi
    mapfile -t medians < <(awk -F, 'NR > 1 { printf "%.0f\n", $(NF - 4) * 1e6 }' "$work/wall.csv")
    for i in "${!order[@]}"; do
      echo "${medians[i]}" >>"$work/wall.${names[order[i]]}"
    done
  done

  for name in "${names[@]}"; do
    memory[$name]=$(median "$work/memory.$name")
    wall[$name]=$(median "$work/wall.$name")
  done
}

if $timed; then
  measure_timed
else
  for name in "${names[@]}"; do
    memory[$name]=- wall[$name]=-
  done
fi

echo "$(date -u +%F), $(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo
row() { printf '| %-7s | %12s | %6s | %8s | %6s | %8s | %6s | %7s | %6s |\n' "$@"; }
row command instructions "x echo" syscalls writes "peak KiB" "x echo" "wall µs" "x echo"
row ":------" "-----------:" "-----:" "-------:" "-----:" "-------:" "-----:" "------:" "-----:"
for name in "${names[@]}"; do
  row "$name" \
    "${instructions[$name]}" "$(ratio "${instructions[$name]}" "${instructions[echo]}")" \
    "${syscalls[$name]}" "${writes[$name]}" \
    "${memory[$name]}" "$(ratio "${memory[$name]}" "${memory[echo]}")" \
    "${wall[$name]}" "$(ratio "${wall[$name]}" "${wall[echo]}")"
done
echo

# Each counted target of the release build: what, and whether it holds.
missed=0
target() {
  if (($2)); then
    echo "met:    $1"
  else
    echo "MISSED: $1"
    missed=1
  fi
}
r=release
instruction_targets_met "${instructions[$r]}" "${instructions[echo]}" "${instructions[true]}" &&
  met=1 || met=0
target "$instruction_target" "$met"
margin=$(awk -v m="$target_margin" 'BEGIN { print 1 - m }')
near "${instructions[$r]}" "$(awk -v e="${instructions[echo]}" -v et="$echo_target" 'BEGIN { print et * e }')" &&
  near "${instructions[$r]}" "$(awk -v t="${instructions[true]}" -v tt="$true_target" 'BEGIN { print tt * t }')" &&
  met=1 || met=0
target "instructions near both limits: >= $margin x each" "$met"
target "exactly $target_writes writes" "$((writes[$r] == target_writes))"
target "at most $target_syscalls system calls" "$((syscalls[$r] <= target_syscalls))"
near "${syscalls[$r]}" "$target_syscalls" && met=1 || met=0
target "system calls near that limit: >= $margin x it" "$met"
# The timed figures vary with the machine's state: measurements, no
# targets.
if $timed; then
  echo "measured: peak memory ${memory[$r]} KiB, $(ratio "${memory[$r]}" "${memory[echo]}") x echo's"
  echo "measured: median wall time ${wall[$r]} µs, $(ratio "${wall[$r]}" "${wall[echo]}") x echo's"
fi

! $check || exit "$missed"
