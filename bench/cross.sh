#!/usr/bin/env bash
# Checks a release build for another architecture, one of
# cmake/toolchains/: it runs under qemu-user, printing the three lines and
# exiting 0, links no C++ runtime dynamically, is linked as it
# should be there (cross_linked in bench/counts.sh), holds every hardening
# claim (hardening_problems, tools/common.sh), has a relink stamp that
# watches exactly the runtime files its link reads (stamp_problems) and
# relinks when it changes (relink_problems), and
# starts in no more than its target (cross_targets) times the instructions
# of its C echo yardstick, both counted under qemu-user. Prints its line
# of HACKING.md's table of architectures; exits 1 when a check fails, 2
# when it cannot check (a usage error, or a tool missing or failing).
#   bench/cross.sh ARCH [BUILD_DIR]   (default build/cross-ARCH)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/counts.sh
source tools/common.sh

usage="usage: bench/cross.sh ARCH [BUILD_DIR], ARCH one of: $(cd cmake/toolchains &&
  printf '%s\n' *.cmake | sed -n 's/\.cmake$//p' | grep -vx cross-linux | tr '\n' ' ')"
(($# == 1 || $# == 2)) || {
  echo "$usage" >&2
  exit 2
}
arch=$1
dir=${2:-build/cross-$arch}
toolchain=cmake/toolchains/$arch.cmake
triple=$(toolchain_setting triple "$toolchain")
qemu=$(toolchain_setting qemu "$toolchain")
[[ -n $triple && -n $qemu ]] || {
  echo "$usage" >&2
  exit 2
}
need bench/cross.sh readelf:binutils "$qemu:qemu-user" "$triple-g++:g++-$triple" "$triple-gcc:gcc-$triple" ||
  exit 2
program=$dir/word-list
if [[ ! -f $program ]]; then
  echo "bench/cross.sh: no $program; build it first:" \
    "cmake --preset release -B $dir --toolchain $toolchain && cmake --build $dir" >&2
  exit 2
fi

# A program that does not run has nothing to count.
ran=$(
  "${bench_env[@]}" "$qemu" -L "/usr/$triple" "$program" 2>&1
  echo "status $?"
)
if [[ $ran != "$(
  "${echo_command[@]}"
  echo "status 0"
)" ]]; then
  echo "bench/cross.sh: $program does not print the three lines alone and exit 0, but: $ran" >&2
  exit 1
fi

problems=()
# What cannot be read, built or counted has checked nothing: status 2.
dynamic=$(readelf -dW "$program") || {
  echo "bench/cross.sh: readelf cannot read $program" >&2
  exit 2
}
[[ ! $dynamic =~ NEEDED.*(libstdc\+\+|libgcc_s) ]] || problems+=("links the C++ runtime dynamically")
hardening_problems "$dir" && stamp_problems "$dir" || exit 2
relink_problems "$dir"

linked=static-pie
[[ $dynamic != *NEEDED* ]] || linked="static C++"
[[ ! $dynamic =~ NEEDED.*libstdc\+\+ ]] || linked=dynamic
[[ $linked == "${cross_linked[$arch]}" ]] ||
  problems+=("is linked $linked, not ${cross_linked[$arch]} as it should be on $arch")
build_yardsticks "$triple-gcc" "$dir/yardsticks" ||
  {
    echo "bench/cross.sh: $triple-gcc cannot build the yardsticks in $dir/yardsticks" >&2
    exit 2
  }
# counted PROGRAM: its instructions under qemu-user; fails, saying so,
# without them.
counted() {
  local count
  if ! count=$(qemu_instructions "$qemu" "/usr/$triple" "$1") || [[ ! $count =~ ^[1-9][0-9]*$ ]]; then
    echo "bench/cross.sh: $qemu counts no instructions for $1" >&2
    return 1
  fi
  echo "$count"
}
release=$(counted "$program") && echo=$(counted "$dir/yardsticks/echo") &&
  true=$(counted "$dir/yardsticks/true") || exit 2
target=${cross_targets[$arch]}
# shellcheck disable=SC2059 # the table's row, widths and all, is the format
printf "$start_row" "$arch" "$linked" "$release" \
  "$echo" "$(ratio "$release" "$echo")" "$true" "$(ratio "$release" "$true")" "$target"
awk -v r="$release" -v e="$echo" -v t="$target" 'BEGIN { exit !(r <= t * e) }' ||
  problems+=("starts in $release instructions, more than $target x its C echo yardstick's $echo")
near "$release" "$(awk -v e="$echo" -v t="$target" 'BEGIN { print t * e }')" ||
  problems+=("starts in $release instructions, far below its target (bench/counts.sh), $target x its C echo yardstick's $echo")
((${#problems[@]} == 0)) || {
  printf "bench/cross.sh: %s\n" "${problems[@]/#/$program }" >&2
  exit 1
}
