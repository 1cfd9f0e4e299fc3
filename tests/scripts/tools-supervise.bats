#!/usr/bin/env bats
# Cases of tools/supervise, and of the entry points it and the scripts'
# harness end as a whole.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# holding FILE: how many processes hold FILE open.
holding() {
  local fd count=0
  for fd in /proc/[0-9]*/fd/*; do [[ ! $fd -ef $1 ]] || count=$((count + 1)); done
  echo "$count"
}

# What is left of a run: the processes that hold the descriptor it was
# started with ($work/held), the files in its TMPDIR ($work/tmp) and the
# mounts under $work.
left() {
  echo "processes $(holding "$work/held"), files $(find "$work/tmp" -mindepth 1 | wc -l)," \
    "mounts $(grep -c " $work/" /proc/self/mountinfo)"
}

# run_held COMMAND... &: COMMAND, in the background and as the process of
# the job itself (so that $! signals it), with TMPDIR $work/tmp, the
# descriptor $work/held, which every process it starts inherits, and
# SIGINT and SIGTERM as a terminal's user or a CI runner would send them
# (a shell starts a job in the background with SIGINT ignored). held_status
# waits for it, and gives its status in status.
run_held() {
  mkdir -p "$work/tmp"
  # shellcheck disable=SC2034 # for the command to inherit
  exec {held}>"$work/held"
  exec env --default-signal=INT,TERM TMPDIR="$work/tmp" "$@"
}
held_status() {
  status=0
  wait "$1" || status=$?
}

# The run's status, and at its end nothing left: its processes ended,
# whatever it left behind, its directory gone; a usage error, a run of its
# own that would supervise itself again, and a directory it cannot make,
# are 2.
@test "supervise_ends_the_run" {
  # shellcheck disable=SC2016 # the inner shell's own words
  run_held tools/supervise sh -c 'sleep 600 & mkdir "$TMPDIR/left"; exit 3' </dev/null >/dev/null 2>&1 &
  held_status "$!"
  expect "status, and what is left" "$status, $(left)" "3, processes 0, files 0, mounts 0"
  capture tools/supervise
  expect "status and message without a command" "$status $err" "2 usage: tools/supervise COMMAND [ARGUMENT...]"
  capture env WORD_LIST_SUPERVISOR="$BASHPID" tools/supervise true
  expect "status and message as its own run's child" "$status $err" "2 tools/supervise: true is a run of tools/supervise already"
  # With no directory for the run, the entry point's message, by the name
  # it gives itself.
  capture env TMPDIR="$work/none" "$PWD/tools/supervise" "$PWD/tools/check"
  expect "status and last words without a directory" "$status ${err##*$'\n'}" "2 tools/check: cannot make a work directory"
}

# Each entry point, stopped midway by SIGTERM or SIGINT, ends every process
# it started, undoes its mounts (where it is root) and removes its
# directories, and exits with 128 plus the signal's number. Each row: the
# signal, what stands in for the command the run is midway through, and
# the run.
# bats test_tags=covers:tools-check,covers:tools-matrix,covers:tools-mutants,covers:ci-run
@test "stopped_runs_leave_nothing" {
  local copy=$work/stopped bin=$work/stopped-bin row signal command run expected
  copy_of_sources "$copy"
  standins "$bin" stopped/hang
  for command in shellcheck cmake install-missing; do ln -s hang "$bin/$command"; done
  printf '%s\t%s\t%s\t%s\t%s\n' a_row README.md '# word-list' '# word list' 'script a_case' >"$work/table.tsv"
  mkdir -p "$copy/tests/scripts"
  printf '%s\n' 'load helpers' '@test "a_case" { hang; }' >"$copy/tests/scripts/hangs.bats"
  cp "$copy/tests/tools_test.sh" "$work/tools_test.sh"
  for row in "TERM:shellcheck:tools/check shellcheck" "INT:cmake:tools/matrix preset:dev" \
    "TERM:tools_test.sh:tools/mutants --table $work/table.tsv" "INT:install-missing:.ci/run" \
    "TERM::tests/tools_test.sh a_case"; do
    IFS=: read -r signal command run <<<"$row"
    cp "$work/tools_test.sh" "$copy/tests/tools_test.sh"
    cp tools/install-missing "$copy/tools/install-missing"
    case $command in
      tools_test.sh) cp "$bin/hang" "$copy/tests/tools_test.sh" ;;
      install-missing) cp "$bin/hang" "$copy/tools/install-missing" ;;
    esac
    rm -f "$work/midway"
    local mount=()
    ((EUID != 0)) || [[ $run == tests/* ]] || mount=(STANDIN_MOUNT=1)
    # shellcheck disable=SC2086 # the run's words
    run_held env PATH="$bin:$PATH" STANDIN_MIDWAY="$work/midway" "${mount[@]}" "$copy/"$run \
      </dev/null >"$work/out" 2>&1 &
    until [[ -e $work/midway ]] || ! kill -0 "$!" 2>/dev/null; do sleep 0.1; done
    kill "-$signal" "$!"
    held_status "$!"
    expected=$((128 + $(kill -l "$signal")))
    expect "status, and what is left, of $run stopped by SIG$signal" "$status, $(left)" \
      "$expected, processes 0, files 0, mounts 0"
  done
}
