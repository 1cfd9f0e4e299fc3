#!/usr/bin/env bats
# Cases of tests/run_gtest.sh's verdicts.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# tests/run_gtest.sh, ctest's command for each GoogleTest case: it passes
# only on status 0 with GoogleTest's summary of one passed test, fails a
# skipped test with GoogleTest's marker blunted, keeps any other status,
# and lets a listing of the tests pass on its status alone.
@test "run_gtest_verdicts" {
  local programs=$work/programs outcome
  mkdir -p "$programs"
  printf '%s\n' '#!/bin/sh' 'echo "[  PASSED  ] 1 test."' >"$programs/passes"
  printf '%s\n' '#!/bin/sh' 'echo "[ RUN      ] A.b"' >"$programs/ends-early"
  printf '%s\n' '#!/bin/sh' 'echo "[  SKIPPED ] 1 test, listed below:"' 'echo "[  PASSED  ] 0 tests."' \
    >"$programs/skipped"
  printf '%s\n' '#!/bin/sh' 'echo "[  FAILED  ] 1 test"' 'exit 3' >"$programs/fails"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' '[ "$1" = --gtest_list_tests ] && echo "A." && exit 0' 'exit 4' \
    >"$programs/lists"
  printf '%s\n' '#!/bin/sh' 'exec "$@"' >"$programs/emulator"
  chmod +x "$programs"/*
  for outcome in passes:0 ends-early:1 skipped:1 fails:3; do
    capture tests/run_gtest.sh "$programs/${outcome%:*}"
    expect "status when the test ${outcome%:*}" "$status" "${outcome#*:}"
    capture tests/run_gtest.sh "$programs/emulator" "$programs/${outcome%:*}"
    expect "status through an emulator when the test ${outcome%:*}" "$status" "${outcome#*:}"
  done
  capture tests/run_gtest.sh "$programs/skipped"
  expect "skipped test's output" "$out" $'[ SKIPPED ] 1 test, listed below:\n[  PASSED  ] 0 tests.'
  expect "skipped test's message" "$err" "run_gtest.sh: the test was skipped, and none here may be"
  capture tests/run_gtest.sh "$programs/ends-early"
  expect_match "message when the test ends early" "$err" "*summary*is missing*"
  capture tests/run_gtest.sh "$programs/lists" --gtest_list_tests
  expect "status of a listing" "$status" 0
  expect "output of a listing" "$out" "A."
  capture tests/run_gtest.sh "$programs/lists"
  expect "status of a failed listing" "$status" 4
  printf '%s\n' '#!/bin/sh' 'exit 1' >"$programs/mktemp"
  chmod +x "$programs/mktemp"
  capture env PATH="$programs:$PATH" tests/run_gtest.sh "$programs/passes"
  expect "status without a temporary file" "$status" 2
}
