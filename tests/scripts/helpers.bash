# shellcheck shell=bash
# Loaded by every file of the scripts' tests (load helpers). Each case runs
# from the repository's root, with a work directory of its own, $work, that
# its teardown removes; when it ends, so does every process it started, and
# every mount under that directory. A case tagged root (# bats
# test_tags=root) is skipped when not root. The assertions do not stop a
# case: each one that fails says so, and the case fails when it has run to
# its end. tests/tools_test.sh runs the cases, and sources this file for
# end_holders.

# A file of cases with set-up of its own calls these from its setup and
# teardown.
setup() { common_setup; }
teardown() { common_teardown; }

common_setup() {
  cd "$BATS_TEST_DIRNAME/../.." || return
  current=$BATS_TEST_DESCRIPTION failed=()
  # The case of the outermost run, for tools/awk-twice: a run from inside
  # a case is part of that case.
  export TOOLS_TEST_CASE=${TOOLS_TEST_CASE:-$current}
  # What the case runs says nothing of how far it is, unless the case asks.
  export PROGRESS_EVERY=off
  work=$(mktemp -d)
  # Every process the case starts inherits this descriptor, whatever its
  # process group or session, and is ended with the case.
  exec {mark}>"$work/.mark"
  if ((EUID != 0)) && tagged root; then skip "needs root"; fi
}

common_teardown() {
  exec {mark}>&-
  end_holders "$work/.mark"
  # Nor does a mount under its directory, where what it ran left one.
  local mounted
  mounted=$(cut -d ' ' -f 5 /proc/self/mountinfo | grep -F "$work/" | sort -r) || true
  [[ -z $mounted ]] || xargs -d '\n' umount -l <<<"$mounted"
  rm -rf "$work"
  # For tests/tools_test.sh: a case that failed an assertion has a finding;
  # one that a failing step stopped has checked nothing.
  if [[ -n ${TOOLS_TEST_VERDICTS-} ]]; then
    if [[ -z ${BATS_TEST_COMPLETED-} ]]; then
      echo broken
    elif ((${#failed[@]})); then
      echo failed
    fi >"$TOOLS_TEST_VERDICTS/$current"
  fi
  ((${#failed[@]} == 0))
}

# tags_of CASE: its tags, comma-separated.
tags_of() {
  tests/tools_test.sh --list | name=$1 awk -F'\t' '$1 == ENVIRON["name"] { print $3 }'
}
# tagged TAG: whether the running case carries the tag.
tagged() {
  [[ ,$(tags_of "$current"), == *,"$1",* ]]
}

# end_holders FILE: kills every process that holds FILE open, until none is
# left.
end_holders() {
  local fd pid pids
  while :; do
    pids=()
    for fd in /proc/[0-9]*/fd/*; do
      pid=${fd#/proc/}
      [[ ! $fd -ef $1 ]] || pids+=("${pid%%/*}")
    done
    ((${#pids[@]})) || return 0
    kill -KILL "${pids[@]}" 2>/dev/null || true
  done
}

# expect WHAT ACTUAL EXPECTED: one assertion of the current case. A failed
# one says where it is written, by which tools/mutants tells assertions
# apart.
expect() {
  if [[ $2 != "$3" ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %q\n' "$current" "$1" "$2" "$3"
    assertion_at
  fi
}
# expect_match WHAT ACTUAL GLOB
expect_match() {
  # shellcheck disable=SC2053 # a glob, matched as one
  if [[ $2 != $3 ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %s\n' "$current" "$1" "$2" "$3"
    assertion_at
  fi
}
# The failed assertion's file and line, and the case's failure. bats runs a
# copy of the file of cases, line for line, under another name.
assertion_at() {
  local file=${BASH_SOURCE[2]}
  [[ $file == */helpers.bash ]] || file=$BATS_TEST_FILENAME
  printf '  at:       tests/scripts/%s:%s\n' "${file##*/}" "${BASH_LINENO[1]}"
  failed+=("$current")
}

# capture COMMAND...: its status, standard output and standard error in
# status, out and err, whatever the status, with nothing on its input.
# shellcheck disable=SC2034 # read by the cases
capture() {
  status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(<"$work/out") err=$(<"$work/err")
}

# untimed: its input with the time at the end of each line of progress
# ("in 12 s") as "in N s".
untimed() {
  sed 's/in [0-9]* s$/in N s/'
}

# needs COMMAND PACKAGE: a case that cannot run without the command is
# skipped, saying which package has it.
needs() {
  type -P "$1" >/dev/null || skip "needs $1, from Debian's package $2"
}

# needs_own_mounts: a case that mounts in a mount namespace of its own
# (unshare --mount) is skipped where unshare cannot make that namespace's
# mounts private, saying why: where / is not a mount point (a plain
# chroot), they would reach the rest of the machine.
needs_own_mounts() {
  local why
  why=$(unshare --mount true 2>&1) || skip "needs mounts of its own: ${why:-unshare failed}"
}

# standins DIR FAMILY/PROGRAM...: copies of the stand-ins named, from
# tests/scripts/standins/ (a directory for each family of cases that share
# them), in DIR, to put on PATH or run from there; copies, so that another
# user can run them wherever the checkout is.
standins() {
  mkdir -p "$1"
  local program
  for program in "${@:2}"; do cp "tests/scripts/standins/$program" "$1"; done
}

# common FUNCTION ARGUMENT...: a function of tools/common.sh, in a shell of
# its own.
common() {
  (source tools/common.sh && "$@")
}

# A copy of the sources as they stand, outside any git checkout, at the
# path given: in a checkout, the files git tracks, so that an untracked one
# (a build log, say) changes no verdict; elsewhere (a mutant's copy), every
# file but those of build directories.
copy_of_sources() {
  local file tracked=()
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r file; do
      [[ ! -e $file && ! -L $file ]] || tracked+=("$file")
    done < <(git ls-files --cached)
    mkdir -p "$1"
    cp --parents -t "$1" -- "${tracked[@]}"
  else
    common copy_sources "$1"
  fi
}

# path_without TOOL...: a PATH with every command of this machine's but the
# ones named.
path_without() {
  # Named for the tools left out, by their checksum, without a space:
  # Debian's valgrind runs itself again by a path it does not quote.
  local dir tool bin
  dir=$work/path-without-$(printf '%s\n' "$@" | cksum | cut -d ' ' -f 1)
  if [[ ! -d $dir ]]; then
    mkdir -p "$dir"
    # In PATH's order: ln makes no link where one of that name is, so the
    # first of a name stays, as on PATH.
    for bin in /usr/local/bin /usr/sbin /usr/bin; do
      ln -s -t "$dir" "$bin"/* 2>/dev/null || true
    done
    for tool; do rm -f "$dir/$tool"; done
  fi
  echo "$dir"
}
