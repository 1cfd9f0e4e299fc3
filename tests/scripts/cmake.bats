#!/usr/bin/env bats
# Cases of the build's own refusals and the suite's absence.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# Without GoogleTest, README's test command and the gates that build the
# suite say which package to install. CMake, told through the environment
# to find no GoogleTest, as on a machine without it.
@test "suite_without_gtest" {
  local copy=$work/no-gtest
  copy_of_sources "$copy"
  echo 'set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)' >"$work/no-gtest.cmake"
  capture bash -c "cd '$copy' && CMAKE_TOOLCHAIN_FILE='$work/no-gtest.cmake' cmake --workflow --preset dev"
  expect status "$status" 1
  expect_match message "$(tr -s ' \n' '  ' <<<"$err")" \
    "*The tests need GoogleTest: install Debian's package libgtest-dev, or set WORD_LIST_GTEST_SOURCE to GoogleTest's source.*"
  rm -rf "$copy/build"
  capture env CMAKE_TOOLCHAIN_FILE="$work/no-gtest.cmake" "$copy/tools/check" memcheck
  expect "status of memcheck" "$status" 2
  expect_match "message of memcheck" "$err" "*install Debian's package libgtest-dev*memcheck: cannot configure the dev build, so nothing was checked"
  rm -rf "$copy"
}

# A build without the test suite says how to get it when ctest runs there,
# with its output shown or not; the option the test's name ends in, typed
# as it stands, turns the suite on.
@test "ctest_without_the_suite" {
  local option
  cmake -S . -B "$work/plain" -G Ninja >/dev/null
  capture ctest --test-dir "$work/plain" --output-on-failure
  expect status "$status" 8
  expect_match message "$out" "*configure it with -D WORD_LIST_DEVELOPER=ON*"
  capture ctest --test-dir "$work/plain"
  expect "status without the output" "$status" 8
  option=$(sed -n 's/.*no-test-suite:configure-with:\([^ ]*\) .*/\1/p' <<<"$out")
  cmake -S . -B "$work/plain" "$option" >/dev/null
  expect "the option it names" "$(grep '^WORD_LIST_DEVELOPER:' "$work/plain/CMakeCache.txt")" \
    "WORD_LIST_DEVELOPER:BOOL=ON"
  rm -rf "$work/plain"
}

# WORD_LIST_HARDENED stops the configuration where _FORTIFY_SOURCE would do
# nothing, the optimiser being off, and where no one build type's flags
# can be checked; a build type None with an -O is optimised.
@test "hardened_refuses_unoptimised_builds" {
  local dir=$work/hardened type
  for type in Debug None; do
    capture env -u CXXFLAGS cmake -S . -B "$dir" -G Ninja -D CMAKE_BUILD_TYPE=$type -D WORD_LIST_HARDENED=ON
    expect "status for $type" "$status" 1
    expect_match "message for $type" "$(tr -s ' \n' '  ' <<<"$err")" \
      "*WORD_LIST_HARDENED needs the optimiser, for _FORTIFY_SOURCE, and the build type \"$type\"*"
    rm -rf "$dir"
  done
  capture cmake -S . -B "$dir" -G "Ninja Multi-Config" -D WORD_LIST_HARDENED=ON
  expect "status for Ninja Multi-Config" "$status" 1
  expect_match "message for Ninja Multi-Config" "$(tr -s ' \n' '  ' <<<"$err")" \
    "*WORD_LIST_HARDENED needs a single-configuration generator*"
  rm -rf "$dir"
  capture env CXXFLAGS=-O2 cmake -S . -B "$dir" -G Ninja -D CMAKE_BUILD_TYPE=None -D WORD_LIST_HARDENED=ON
  expect "status for None with -O2" "$status" 0
  rm -rf "$dir"
}
