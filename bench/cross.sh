#!/usr/bin/env bash
# Checks a release build for another architecture, one of
# cmake/toolchains/: it links no C++ runtime dynamically, is a PIE with
# BIND_NOW, names the C++ runtime's archives in its relink stamp, and starts
# in no more than its target (cross_targets in bench/counts.sh) times the
# instructions of its C echo yardstick, both counted under qemu-user. Prints
# its line of README.md's start-up table; exits 1 when a check fails.
#   bench/cross.sh ARCH [BUILD_DIR]   (default build/cross-ARCH)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/counts.sh
source tools/common.sh

arch=${1:?usage: bench/cross.sh ARCH [BUILD_DIR]}
dir=${2:-build/cross-$arch}
toolchain=cmake/toolchains/$arch.cmake
triple=$(sed -n 's/^set(word_list_triple \(.*\))$/\1/p' "$toolchain")
qemu=$(sed -n 's/^set(word_list_qemu \(.*\))$/\1/p' "$toolchain")
program=$dir/word-list

problems=()
dynamic=$(readelf -dW "$program")
[[ ! $dynamic =~ NEEDED.*(libstdc\+\+|libgcc_s) ]] || problems+=("links the C++ runtime dynamically")
pie_problems "$program"
grep -q "/libstdc++\.a " "$dir/runtime-files.stamp" 2>/dev/null ||
  problems+=("does not relink when libstdc++.a changes: its stamp does not name it")

linked=static-pie
[[ $dynamic != *NEEDED* ]] || linked="static C++"
[[ ! $dynamic =~ NEEDED.*libstdc\+\+ ]] || linked=dynamic
build_yardsticks "$triple-gcc" "$dir/yardsticks"
release=$(qemu_instructions "$qemu" "/usr/$triple" "$program")
echo=$(qemu_instructions "$qemu" "/usr/$triple" "$dir/yardsticks/echo")
true=$(qemu_instructions "$qemu" "/usr/$triple" "$dir/yardsticks/true")
target=${cross_targets[$arch]}
printf "$start_row" "$arch" "$linked" "$release" \
  "$echo" "$(ratio "$release" "$echo")" "$true" "$(ratio "$release" "$true")" "$target"
awk -v r="$release" -v e="$echo" -v t="$target" 'BEGIN { exit !(r <= t * e) }' ||
  problems+=("starts in $release instructions, more than $target x its C echo yardstick's $echo")
((${#problems[@]} == 0)) || { printf "bench/cross.sh: %s\n" "${problems[@]/#/$program }" >&2; exit 1; }
