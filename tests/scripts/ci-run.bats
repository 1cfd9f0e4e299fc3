#!/usr/bin/env bats
# Cases of .ci/run with stand-in gates, and its gates against tools/check --list.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# .ci/run with stand-ins for its gates, each of which says its name and
# ends with its status from GATE_STATUS ("name:status ..."): the gates in
# order, tools/fresh-machine beside the scripts' tests and tools/check (it
# waits until the scripts' tests have begun) with its output after theirs,
# the first gate that fails ending the run with its status, and a fresh
# machine begun always waited for, and tools/mutants told that the gates
# it names with --passed have passed only once they have. Each case: the
# status, the gate that fails, and the gates that run, "+" marking those
# that pass.
@test "ci_run_gates" {
  local ci=$work/ci gate given expected short line
  mkdir -p "$ci/.ci" "$ci/tools"
  cp .ci/run "$ci/.ci/run"
  cp tools/supervise "$ci/tools"
  # What .ci/run runs for each gate, by its name in tools/check.
  local -A gates=(["install-missing"]="tools/install-missing ..." [matrix]="tools/check matrix"
    [fresh]="tools/check fresh" [scripts]="tools/check scripts" [check]="tools/check"
    [mutants]="tools/check --passed check,script,fresh mutants" [startup]="tools/check startup")
  # One stand-in for both commands.
  cp tests/scripts/standins/ci/gate "$ci/tools/check"
  cp tests/scripts/standins/ci/gate "$ci/tools/install-missing"
  for given in "0::install-missing+ matrix+ scripts+ check+ fresh+ mutants+ startup+ total" \
    "2:matrix:install-missing+ matrix" \
    "1:scripts:install-missing+ matrix+ scripts fresh+" \
    "1:fresh:install-missing+ matrix+ scripts+ check+ fresh" \
    "1:mutants:install-missing+ matrix+ scripts+ check+ fresh+ mutants"; do
    IFS=: read -r expected gate line <<<"$given"
    rm -f "$ci/scripts-begun" "$ci/fresh-done" "$ci"/done-*
    GATE_STATUS="$gate:$expected install-missing:0 fresh:0 matrix:0 scripts:0 check:0 mutants:0 startup:0" \
      capture bash "$ci/.ci/run"
    expect "status when ${gate:-none} fails" "$status" "$expected"
    expected=
    for short in $line; do
      case $short in
        total) expected+=".ci/run: every gate passed in N s"$'\n' ;;
        *+) expected+="${short%+}"$'\n'".ci/run: ${gates[${short%+}]} passed in N s"$'\n' ;;
        *) expected+="$short"$'\n' ;;
      esac
    done
    expect "output when ${gate:-none} fails" \
      "$(sed -E 's/ in [0-9]+ s$/ in N s/; s/^(\.ci\/run: tools\/install-missing) .* passed/\1 ... passed/' <<<"$out")" \
      "${expected%$'\n'}"
    expect "fresh machine done when ${gate:-none} fails" "$([[ -e $ci/fresh-done ]] && echo yes)" \
      "$([[ $line == *fresh* ]] && echo yes)"
  done
}

# .ci/run runs every gate that tools/check --list lists: each that runs
# another entry point by name, and the quality gates, tools/check's
# default, in one.
# bats test_tags=covers:tools-check
@test "ci_run_runs_every_gate" {
  local named entries
  named=$(sed -n 's/^gate tools\/check \(--[a-z-]* [^ ]* \)*\([a-z]*\)\( .*\)\?$/\2/p' .ci/run | sort)
  entries=$(sed -n 's/^entry_gates=" \(.*\) "$/\1/p' tools/check | tr ' ' '\n' | sort)
  expect "gates .ci/run names" "$named" "$entries"
  expect "the quality gates run" "$(grep -cx 'gate tools/check' .ci/run)" 1
  capture tools/check --list
  expect "gates named that tools/check lists" "$(awk '{ print $1 }' <<<"$out" | grep -xF "$entries" | sort)" \
    "$entries"
}
