#!/usr/bin/env bats
# Cases of the mutation program's package (tools/mutation/): its unit
# tables, in tests/mutation/. The commands' own cases are in
# tools-mutants.bats and tools-generate-mutants.bats.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# The operators, the verdict mapping and the lines --changed runs, each a
# table of cases that runs in a moment; a run that finds no test checks
# nothing.
@test "mutation_units" {
  needs python3 python3
  capture env PYTHONPATH=tools python3 -m unittest discover -s tests/mutation
  expect status "$status" 0
  expect_match "tests run" "${err##*Ran }" "[1-9]* tests in *"$'\n\nOK'
  [[ $status == 0 ]] || printf '%s\n' "$err"
}
