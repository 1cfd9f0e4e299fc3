# shellcheck shell=bash
# Sourced by bench/startup.sh, bench/cross.sh and tools/matrix: the
# environment commands are measured in, how instructions are counted, and
# the targets for them.
#
# glibc's start-up reads every environment variable, for every program alike,
# so every command measured runs under this one small, fixed environment:
# the counts then do not move with the caller's.
bench_env=(env -i PATH=/usr/bin:/bin LC_ALL=C)

# The same 41 bytes as word-list prints, as a yardstick.
echo_command=(/bin/echo -e 'The next pointer for five is: 0\nfive\nsix')

# Instructions from exec to exit of the command given, counted by callgrind,
# the valgrind on the caller's PATH. A command that fails, or a count
# callgrind does not give, is no count: status 2, with the reason.
instructions() {
  local log count status=0
  log=$(mktemp)
  "${bench_env[@]}" "$(type -P valgrind)" --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" \
    "$@" >/dev/null || status=$?
  count=$(sed -n 's/.*Collected : //p' "$log")
  rm -f "$log"
  if ((status != 0)) || [[ ! $count =~ ^[0-9]+$ ]]; then
    echo "bench/counts.sh: no instruction count for $* (valgrind's status $status)" >&2
    return 2
  fi
  echo "$count"
}

# The native release build's counted targets, here alone: instructions at
# most echo_target times those of /bin/echo printing the same lines and
# true_target times /bin/true's, exactly target_writes writes, at most
# target_syscalls system calls. They hold what the build reaches, so that
# losing any one of its start-up measures (static-pie, dropped sections,
# packed relocations, the stream's own buffer) misses them.
# shellcheck disable=SC2034 # read by the scripts that source this file
echo_target=0.80 true_target=0.90 target_writes=3 target_syscalls=19
# shellcheck disable=SC2034 # read by the scripts that source this file
instruction_target="instructions <= $echo_target x echo and <= $true_target x true"
# A target must also stay near what the build reaches, so that one
# loosened, or one the build has outgrown, is seen and set anew: a count
# below (1 - target_margin) times its limit misses it.
target_margin=0.10
#   near COUNT LIMIT: whether COUNT is at least (1 - target_margin) x LIMIT.
near() {
  awk -v c="$1" -v l="$2" -v m="$target_margin" 'BEGIN { exit !(c >= (1 - m) * l) }'
}
#   instruction_targets_met RELEASE ECHO TRUE: status 2 unless all three
#   are counts.
instruction_targets_met() {
  [[ $1 =~ ^[0-9]+$ && $2 =~ ^[1-9][0-9]*$ && $3 =~ ^[1-9][0-9]*$ ]] || return 2
  awk -v r="$1" -v e="$2" -v t="$3" -v et="$echo_target" -v tt="$true_target" \
    'BEGIN { exit !(r <= et * e && r <= tt * t) }'
}

# Instructions from exec to exit of a program built for another machine,
# run under qemu-user: one per translation block (-singlestep), counted from
# the log of every block run (-d exec,nochain).
#   qemu_instructions QEMU SYSROOT PROGRAM...
qemu_instructions() {
  local qemu=$1 sysroot=$2
  shift 2
  "${bench_env[@]}" "$qemu" -L "$sysroot" -singlestep -d exec,nochain -D /dev/fd/3 "$@" 3>&1 \
    >/dev/null | grep -c '^Trace'
}

# Yardsticks built for another machine by the C compiler CC into DIR, as
# /bin/echo and /bin/true are built (dynamic PIEs with -z now): DIR/echo
# writes the same bytes as echo_command with fputs, DIR/true does nothing.
#   build_yardsticks CC DIR
build_yardsticks() {
  local cc=$1 dir=$2 text
  text=$(
    "${echo_command[@]}"
    echo .
  )
  text=${text%.}
  text=${text//\\/\\\\} text=${text//\"/\\\"}
  text=${text//$'\n'/\\n}
  mkdir -p "$dir"
  printf '#include <stdio.h>\nint main(void) { return fputs("%s", stdout) == EOF; }\n' "$text" \
    >"$dir/echo.c"
  printf 'int main(void) { return 0; }\n' >"$dir/true.c"
  local name
  for name in echo true; do
    "$cc" -O2 -fPIE -pie -Wl,-z,now "$dir/$name.c" -o "$dir/$name" || return
  done
}

# Each cross release build's start-up target: the most instructions it may
# take per instruction of its C echo yardstick, both counted by
# qemu_instructions. Each holds what the build reaches there, with about 5%
# of room, so that losing a start-up measure misses it; on ppc64el 1%, as
# without -z nodynamic-undefined-weak it takes 2% more.
# shellcheck disable=SC2034 # read by the scripts that source this file
declare -A cross_targets=([aarch64]=1.12 [ppc64el]=2.37 [s390x]=2.08 [riscv64]=2.85 [mips64el]=2.20)
# How each links: static-pie where Debian 12's C library has its start-up
# (rcrt1.o), elsewhere a PIE with the C++ runtime inside it.
# shellcheck disable=SC2034 # read by the scripts that source this file
declare -A cross_linked=([aarch64]=static-pie [ppc64el]="static C++" [s390x]="static C++"
  [riscv64]="static C++" [mips64el]="static C++")

# A line of the table of each architecture's start-up: arch, how it linked,
# release, echo, x echo, true, x true, target.
# shellcheck disable=SC2034 # read by the scripts that source this file
start_row="| %-8s | %-10s | %9s | %9s | %6s | %9s | %6s | %6s |\n"
# ratio A B: A / B to two places, or - when A is -.
# shellcheck disable=SC2015 # echo does not fail, so this is if-then-else
ratio() { [[ $1 == - ]] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
