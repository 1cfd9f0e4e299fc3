#!/bin/sh
# Runs a GoogleTest program as ctest's test command, through the emulator
# named ahead of it when there is one:
#   run_gtest.sh [EMULATOR...] PROGRAM [ARGUMENT...]
# A test passes only when the program exits 0 and GoogleTest ran the test to
# its end, saying so in its summary: the shape tests call the program's
# main, which could end the process in the middle of a test, and a
# destructor that runs after the summary could still fail the process.
# ctest by itself looks at the status or at the output, never at both. Each
# test runs alone, so its summary is "1 test"; listing the tests (ctest's
# discovery) has no summary and passes on its status.
#
# A skipped test fails too: no test here is skipped on purpose. ctest would
# report it as skipped, and count it among those that passed, when the
# output it is shown holds "[  SKIPPED ]" (the pattern gtest_discover_tests
# sets on every test, and no later setting takes off), so GoogleTest's
# marker is passed on with one space fewer.
output=$(mktemp) || exit 2
trap 'rm -f "$output"' EXIT
status=0
"$@" >"$output" 2>&1 || status=$?
sed 's/\[  SKIPPED \]/[ SKIPPED ]/g' "$output"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
for argument; do
  [ "$argument" != --gtest_list_tests ] || exit 0
done
if grep -q '^\[  SKIPPED \] 1 test' "$output"; then
  echo "run_gtest.sh: the test was skipped, and none here may be" >&2
  exit 1
fi
if ! grep -qx '\[  PASSED  \] 1 test\.' "$output"; then
  echo "run_gtest.sh: exit status 0, but GoogleTest's summary \"[  PASSED  ] 1 test.\" is missing:" \
    "the process ended before the test did" >&2
  exit 1
fi
