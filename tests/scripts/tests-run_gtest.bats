#!/usr/bin/env bats
# Cases of tests/run_gtest.sh's verdicts.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# tests/run_gtest.sh, ctest's command for each GoogleTest case: it passes
# only on status 0 with GoogleTest's summary of one passed test, fails a
# skipped test with GoogleTest's marker blunted, keeps any other status,
# and lets a listing of the tests pass on its status alone.
@test "run_gtest_verdicts" {
  local programs=$work/programs outcome test
  standins "$programs" gtest/gtest-program gtest/emulator
  test=$programs/gtest-program
  for outcome in passes:0 ends-early:1 skipped:1 fails:3; do
    capture env STANDIN_GTEST="${outcome%:*}" tests/run_gtest.sh "$test"
    expect "status when the test ${outcome%:*}" "$status" "${outcome#*:}"
    capture env STANDIN_GTEST="${outcome%:*}" tests/run_gtest.sh "$programs/emulator" "$test"
    expect "status through an emulator when the test ${outcome%:*}" "$status" "${outcome#*:}"
  done
  capture env STANDIN_GTEST=skipped tests/run_gtest.sh "$test"
  expect "skipped test's output" "$out" $'[ SKIPPED ] 1 test, listed below:\n[  PASSED  ] 0 tests.'
  expect "skipped test's message" "$err" "run_gtest.sh: the test was skipped, and none here may be"
  capture env STANDIN_GTEST=ends-early tests/run_gtest.sh "$test"
  expect_match "message when the test ends early" "$err" "*summary*is missing*"
  capture env STANDIN_GTEST=lists tests/run_gtest.sh "$test" --gtest_list_tests
  expect "status of a listing" "$status" 0
  expect "output of a listing" "$out" "A."
  capture env STANDIN_GTEST=lists tests/run_gtest.sh "$test"
  expect "status of a failed listing" "$status" 4
  # A listing that fails fails, whatever it lists: the status comes first.
  capture env STANDIN_GTEST=lists-fails tests/run_gtest.sh "$test" --gtest_list_tests
  expect "status of a listing that fails" "$status" 4
  expect "output of a listing that fails" "$out" "A."
  standins "$work/no-mktemp" gtest/mktemp
  capture env PATH="$work/no-mktemp:$PATH" STANDIN_GTEST=passes tests/run_gtest.sh "$test"
  expect "status without a temporary file" "$status" 2
}
