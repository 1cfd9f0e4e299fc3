#!/usr/bin/env bats
# Cases of bench/counts.sh's counts and targets.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# No instruction count is not a count: a command callgrind cannot count
# gives none and status 2, one that fails likewise, and an empty count, the
# program's or a yardstick's, meets no target. The ratios of the tables.
@test "counts_need_a_count" {
  capture bash -c 'source bench/counts.sh && instructions /nonexistent'
  expect "status without a count" "$status" 2
  expect "count without one" "$out" ""
  expect_match "message without a count" "$err" "*bench/counts.sh: no instruction count for /nonexistent*"
  capture bash -c 'source bench/counts.sh && instructions /bin/false'
  expect "status for a command that fails" "$status" 2
  expect_match "message for a command that fails" "$err" "*for /bin/false (valgrind's status 1)*"
  capture bash -c 'source bench/counts.sh && instructions /bin/true'
  expect "status for a command that runs" "$status" 0
  expect_match "count of a command that runs" "$out" "[1-9]*[0-9]"
  local counts
  for counts in '"" 126096 109645' '96776 "" 109645' '96776 126096 ""'; do
    capture bash -c "source bench/counts.sh && instruction_targets_met $counts"
    expect "status for the counts $counts" "$status" 2
  done
  capture bash -c 'source bench/counts.sh && ratio 1 4 && echo && ratio - 4'
  expect ratios "$out" $'0.25\n-'
  capture bash -c 'source bench/counts.sh && instruction_targets_met 96776 126096 109645'
  expect "status for counts within the targets" "$status" 0
  capture bash -c 'source bench/counts.sh && instruction_targets_met 126096 126096 109645'
  expect "status for counts past the targets" "$status" 1
  # Near a limit: at least 0.9 of it.
  for counts in "90 100:0" "89 100:1" "17.1 19:0" "17 19:1"; do
    capture bash -c "source bench/counts.sh && near ${counts%:*}"
    expect "near for $counts" "$status" "${counts#*:}"
  done
}
