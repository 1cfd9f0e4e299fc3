#!/usr/bin/env bats
# Cases of bench/cross.sh and the cross toolchains.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# A usage error: no architecture, one with no toolchain file, one whose
# toolchain file names no emulator or no triple (in a copy), more than two
# arguments.
# bats test_tags=covers:tools-common
@test "bench_cross_usage" {
  local copy=$work/cross-usage arguments
  copy_of_sources "$copy"
  grep -v '^set(word_list_qemu ' cmake/toolchains/s390x.cmake >"$copy/cmake/toolchains/no-qemu.cmake"
  grep -v '^set(word_list_triple ' cmake/toolchains/s390x.cmake >"$copy/cmake/toolchains/no-triple.cmake"
  for arguments in "" "sparc64" "no-qemu" "no-triple" "s390x build/cross-s390x extra"; do
    # shellcheck disable=SC2086 # each case's arguments, split into words on purpose
    capture "$copy/bench/cross.sh" $arguments
    expect "status for [$arguments]" "$status" 2
    expect_match "message for [$arguments]" "$err" "usage: bench/cross.sh ARCH *s390x*"
  done
  rm -rf "$copy"
}

@test "bench_cross_not_built" {
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs s390x-linux-gnu-gcc gcc-s390x-linux-gnu
  capture bench/cross.sh s390x "$work/nothing-here"
  expect status "$status" 2
  expect message "$err" "bench/cross.sh: no $work/nothing-here/word-list; build it first: cmake --preset release -B $work/nothing-here --toolchain cmake/toolchains/s390x.cmake && cmake --build $work/nothing-here"
}

# bench/cross.sh on a release build for s390x: it passes as built; it
# finds, with status 1 and its message, a program that links the C++ runtime
# dynamically (a stand-in readelf adds the NEEDED entry) and one that does
# not print the three lines (one that prints nothing, in the program's
# place); and it cannot check, with status 2 and its message, when readelf
# cannot read the program, the cross C compiler cannot build a yardstick,
# or qemu-user fails while it counts, after some blocks (a yardstick made
# to crash by a stand-in for the compiler).
# bats test_tags=covers:bench-counts
@test "bench_cross_statuses" {
  local dir=$work/cross-s390x bin=$work/cross-bin row tool status_expected expected said
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs s390x-linux-gnu-gcc gcc-s390x-linux-gnu
  cmake --preset release -B "$dir" --toolchain cmake/toolchains/s390x.cmake >"$work/cross-build.log" 2>&1 &&
    cmake --build "$dir" >>"$work/cross-build.log" 2>&1
  capture bench/cross.sh s390x "$dir"
  expect "status as built" "$status" 0
  standins "$bin" cross/readelf cross/s390x-linux-gnu-gcc
  for row in \
    "linked:1:bench/cross.sh: $dir/word-list links the C++ runtime dynamically
bench/cross.sh: $dir/word-list is linked dynamic, not static C++ as it should be on s390x" \
    "unread:2:bench/cross.sh: readelf cannot read $dir/word-list" \
    "unread-header:2:readelf cannot read what it is given, or printed nothing: readelf -hW $dir/word-list" \
    "no-gcc:2:bench/cross.sh: s390x-linux-gnu-gcc cannot build the yardsticks in $dir/yardsticks" \
    "crash:2:bench/cross.sh: qemu-s390x counts no instructions for $dir/yardsticks/true" \
    "crash-echo:2:bench/cross.sh: qemu-s390x counts no instructions for $dir/yardsticks/echo"; do
    tool=${row%%:*} expected=${row#*:}
    status_expected=${expected%%:*} expected=${expected#*:}
    capture env PATH="$bin:$PATH" STANDIN="$tool" bench/cross.sh s390x "$dir"
    expect "status with $tool" "$status" "$status_expected"
    # After the crashing yardstick's own, from qemu-user.
    said=$err
    [[ $tool != crash* ]] || said=${err##*$'\n'}
    expect "message with $tool" "$said" "$expected"
  done
  # A target the build misses, or one far looser than what it reaches.
  local copy=$work/cross-copy target
  copy_of_sources "$copy"
  for target in "0.5:more than 0.5 x" "9:far below its target (bench/counts.sh), 9 x"; do
    sed -i "/^declare -A cross_targets=/s/\[s390x\]=[0-9.]*/[s390x]=${target%%:*}/" "$copy/bench/counts.sh"
    capture "$copy/bench/cross.sh" s390x "$dir"
    expect "status with the target ${target%%:*}" "$status" 1
    expect_match "message with the target ${target%%:*}" "$err" \
      "bench/cross.sh: $dir/word-list starts in * instructions, ${target#*:} its C echo yardstick's *"
  done
  echo 'int main(void) { return 0; }' | s390x-linux-gnu-gcc -x c - -o "$dir/word-list"
  capture bench/cross.sh s390x "$dir"
  expect "status when it prints nothing" "$status" 1
  expect "message when it prints nothing" "$err" \
    "bench/cross.sh: $dir/word-list does not print the three lines alone and exit 0, but: status 0"
  rm -rf "$dir" "$bin"
}

# Without the cross compilers, bench/cross.sh names both packages in one go,
# before it looks for a build.
@test "bench_cross_names_every_missing_package" {
  needs qemu-riscv64 qemu-user
  capture env PATH="$(path_without riscv64-linux-gnu-g++ riscv64-linux-gnu-gcc)" bench/cross.sh riscv64 \
    "$work/nothing-here"
  expect status "$status" 2
  expect message "$err" "bench/cross.sh: needs riscv64-linux-gnu-g++, from Debian's package g++-riscv64-linux-gnu
bench/cross.sh: needs riscv64-linux-gnu-gcc, from Debian's package gcc-riscv64-linux-gnu"
}

# A toolchain whose emulator or compiler is missing says which package has it.
@test "cross_toolchain_names_missing_packages" {
  local missing
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  for missing in "qemu-s390x:qemu-user" "s390x-linux-gnu-g++:g++-s390x-linux-gnu"; do
    capture env PATH="$(path_without "${missing%%:*}")" cmake --preset cross-s390x -B "$work/cross"
    expect "status without ${missing%%:*}" "$status" 1
    # CMake wraps its messages.
    expect_match "message without ${missing%%:*}" "$(tr -s ' \n' '  ' <<<"$err")" \
      "*No ${missing%%:*}*install Debian's package ${missing##*:}*"
    rm -rf "$work/cross"
  done
}
