#!/usr/bin/env bash
# The whole cost of a run of word-list, start-up to exit, for the release
# build beside a default build of the same source, /bin/echo printing the
# same three lines, and /bin/true; ratios are against /bin/echo.
#
# Tools, from Debian's packages: valgrind (callgrind counts the instructions),
# strace (system calls), time (GNU time: peak resident memory, median of nine
# runs) and hyperfine (median wall time, in microseconds).
#
# Usage: bench/startup.sh [--check]
# With --check it exits 1 unless the release build's counted targets hold:
# instructions at most 0.85 x /bin/echo's and no more than /bin/true's,
# exactly three writes, at most 25 system calls. Timed figures are printed,
# never checked.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: bench/startup.sh [--check]" >&2; exit 2 ;;
esac

for tool in valgrind:valgrind strace:strace /usr/bin/time:time hyperfine:hyperfine; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "bench/startup.sh: needs ${tool%%:*}, from Debian's package ${tool##*:}" >&2
    exit 2
  fi
done

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cmake -S . -B build/bench-default -G Ninja >/dev/null
cmake --build build/bench-default >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same environment for every command. /bin/echo does twice the work in
# a UTF-8 locale.
export LC_ALL=C
names=(release default echo true)
commands=(
  build/release/word-list
  build/bench-default/word-list
  "/bin/echo -e 'The next pointer for five is: 0\nfive\nsix'"
  /bin/true
)

declare -A instructions syscalls writes memory wall
for i in "${!names[@]}"; do
  name=${names[i]}
  eval "argv=(${commands[i]})"

  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind" \
    "${argv[@]}" >/dev/null
  instructions[$name]=$(sed -n 's/.*Collected : //p' "$work/callgrind")

  strace -f -c -o "$work/strace" "${argv[@]}" >/dev/null
  syscalls[$name]=$(awk '$NF == "total" { print $4 }' "$work/strace")
  writes[$name]=$(awk '$NF == "write" { n = $4 } END { print n + 0 }' "$work/strace")

  for _ in 1 2 3 4 5 6 7 8 9; do
    /usr/bin/time -f %M -a -o "$work/memory.$name" "${argv[@]}" >/dev/null
  done
  memory[$name]=$(sort -n "$work/memory.$name" | sed -n 5p)
done

# One run for all four, so that they share the machine's state.
hyperfine --shell=none --warmup 100 --runs 1000 --export-csv "$work/wall.csv" \
  "${commands[@]}" >/dev/null
mapfile -t medians < <(awk -F, 'NR > 1 { printf "%.0f\n", $(NF - 4) * 1e6 }' "$work/wall.csv")
for i in "${!names[@]}"; do
  wall[${names[i]}]=${medians[i]}
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "$(date -u +%F), $(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo
row='| %-7s | %12s | %6s | %8s | %6s | %8s | %6s | %7s | %6s |\n'
printf "$row" command instructions "x echo" syscalls writes "peak KiB" "x echo" "wall µs" "x echo"
printf "$row" ":------" "-----------:" "-----:" "-------:" "-----:" "-------:" "-----:" "------:" "-----:"
for name in "${names[@]}"; do
  printf "$row" "$name" \
    "${instructions[$name]}" "$(ratio "${instructions[$name]}" "${instructions[echo]}")" \
    "${syscalls[$name]}" "${writes[$name]}" \
    "${memory[$name]}" "$(ratio "${memory[$name]}" "${memory[echo]}")" \
    "${wall[$name]}" "$(ratio "${wall[$name]}" "${wall[echo]}")"
done
echo

# Each target of the release build: kind (counted or timed), what, and
# whether it holds.
missed=0
target() {
  local kind=$1 what=$2 holds=$3
  if ((holds)); then
    echo "met:    $what"
  else
    echo "MISSED: $what"
    [[ $kind == timed ]] || missed=1
  fi
}
r=release
target counted "instructions <= 0.85 x echo" \
  "$(awk -v a="${instructions[$r]}" -v b="${instructions[echo]}" 'BEGIN { print a <= 0.85 * b }')"
target counted "instructions <= true" "$((instructions[$r] <= instructions[true]))"
target counted "exactly 3 writes" "$((writes[$r] == 3))"
target counted "at most 25 system calls" "$((syscalls[$r] <= 25))"
target timed "peak memory <= echo" "$((memory[$r] <= memory[echo]))"
target timed "median wall time < echo" "$((wall[$r] < wall[echo]))"

! $check || exit "$missed"
