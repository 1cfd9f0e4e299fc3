#!/usr/bin/env bats
# Cases of the scripts' tests' own harness: tests/tools_test.sh and
# tests/scripts/helpers.bash.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# The harness in a copy, with a file of cases of its own: one that fails
# two assertions, one that fails one in a function, two that hold, one
# whose step fails, one that needs a command that is not there and one that
# does not end, with processes in a process group and a session of their
# own, which runs with a case limit of 1 s; and a file's cases, run by its
# name.
@test "harness_verdicts" {
  local self=$work/self
  mkdir -p "$self/tests/scripts"
  cp tests/tools_test.sh "$self/tests"
  cp tests/scripts/helpers.bash "$self/tests/scripts"
  # shellcheck disable=SC2016 # the cases' own code
  printf '%s\n' 'load helpers' '@test "fails" { expect "a value" 1 2; expect "another" 3 4; }' \
    '@test "holds" { expect "a value" 1 1; expect_match "a pattern" abc "a*"; }' \
    '@test "holds_too" { expect "a value" 1 1; }' '@test "breaks" { false; }' \
    '@test "lacks" { needs no-such-command no-such-package; }' \
    '@test "hangs" { sleep 600 & setsid -f sleep 600; timeout 900 sleep 600; }' \
    'in_a_function() { expect "in a function" 5 6; }' '@test "fails_in_a_function" {' '  in_a_function' '}' \
    >"$self/tests/scripts/self.bats"
  capture "$self/tests/tools_test.sh" fails
  expect "status of a failing case" "$status" 1
  expect "report of a failing case" "$(grep -v '^#' <<<"$out")" $'1..1\nnot ok 1 fails\n0 passed, 1 failed'
  expect "assertions of a failing case" "$(grep '^# FAIL' <<<"$out")" $'# FAIL fails: a value\n# FAIL fails: another'
  expect "where they are" "$(grep '^#   at:' <<<"$out")" \
    "$(printf '#   at:       tests/scripts/self.bats:%s\n' 2 2)"
  capture "$self/tests/tools_test.sh" fails_in_a_function
  expect "where an assertion in a function is" "$(grep '^#   at:' <<<"$out")" \
    "#   at:       tests/scripts/self.bats:8"
  capture "$self/tests/tools_test.sh" holds
  expect "status of a passing case" "$status" 0
  expect "report of a passing case" "$out" $'1..1\nok 1 holds\n1 passed, 0 failed'
  # One verdict for them all, and a case that could not check leaves none
  # but 2, whatever the others found.
  capture "$self/tests/tools_test.sh" holds holds_too
  expect "status of two passing cases" "$status" 0
  expect "report of two passing cases" "$out" $'1..2\nok 1 holds\nok 2 holds_too\n2 passed, 0 failed'
  capture "$self/tests/tools_test.sh" holds breaks
  expect "status when a case's harness fails" "$status" 2
  expect "report when a case's harness fails" "$(grep -v '^#' <<<"$out")" \
    $'1..2\nok 1 holds\nnot ok 2 breaks\n1 passed, 1 failed'
  expect "message when a case's harness fails" "$err" "tests/tools_test.sh: the harness failed in: breaks"
  capture "$self/tests/tools_test.sh" breaks fails holds
  expect "status when one fails and one breaks" "$status" 2
  expect "summary when one fails and one breaks" "$(tail -n 1 <<<"$out")" "1 passed, 2 failed"
  capture "$self/tests/tools_test.sh" lacks holds
  expect "status when a case lacks a command" "$status" 2
  expect "report when a case lacks a command" "$out" \
    $'1..2\nok 1 holds\nok 2 lacks # skip needs no-such-command, from Debian\'s package no-such-package
1 passed, 0 failed, 1 skipped'
  expect "message when a case lacks a command" "$err" "tests/tools_test.sh: skipped, as they could not check: lacks"
  capture "$self/tests/tools_test.sh" holds nosuch
  expect "status of an unknown case" "$status" 2
  expect "message of an unknown case" "$err" "tests/tools_test.sh: no case nosuch"
  expect "report of an unknown case" "$out" ""
  capture "$self/tests/tools_test.sh" --list holds
  expect "status of --list with a case" "$status" 2
  # A file's cases, by its name.
  printf '%s\n' 'load helpers' '@test "other" { :; }' '@test "other_too" { :; }' >"$self/tests/scripts/other.bats"
  capture "$self/tests/tools_test.sh" tests/scripts/other.bats
  expect "report of a file's cases" "$out" $'1..2\nok 1 other\nok 2 other_too\n2 passed, 0 failed'
  capture "$self/tests/tools_test.sh" holds none.bats
  expect "status of a file with no cases" "$status" 2
  expect "message of a file with no cases" "$err" "tests/tools_test.sh: no cases in tests/scripts/none.bats"
  # A case that does not end fails, and takes the processes it started
  # along, in its own process group (a timeout) or session too.
  sed -i 's/^case_limit=900$/case_limit=1/' "$self/tests/tools_test.sh"
  expect "the copy's limit" "$(grep -c '^case_limit=1$' "$self/tests/tools_test.sh")" 1
  capture "$self/tests/tools_test.sh" hangs
  expect "status when a case hangs" "$status" 1
  expect "report when a case hangs" "$(grep -v '^#' <<<"$out")" $'1..1\nnot ok 1 hangs # timeout after 1s\n0 passed, 1 failed'
  # Its processes work in the copy; none is left there.
  local left=0 cwd
  for cwd in /proc/[0-9]*/cwd; do [[ ! $cwd -ef $self ]] || left=$((left + 1)); done
  expect "processes left" "$left" 0
}

# With PROGRESS_EVERY=0, the harness says how far the run is as each case
# ends, on standard error: the cases ended of those asked for, how many
# failed, and when; with a word, nothing.
@test "harness_progress" {
  local self=$work/self
  mkdir -p "$self/tests/scripts"
  cp tests/tools_test.sh "$self/tests"
  cp tests/scripts/helpers.bash "$self/tests/scripts"
  printf '%s\n' 'load helpers' '@test "fails" { expect "a value" 1 2; }' '@test "holds" { :; }' \
    >"$self/tests/scripts/self.bats"
  capture env PROGRESS_EVERY=0 "$self/tests/tools_test.sh" fails holds fails
  expect "lines of progress" "$(untimed <<<"$err")" \
    "tests/tools_test.sh: 1 of 2 cases ended, 1 failed, in N s
tests/tools_test.sh: 2 of 2 cases ended, 1 failed, in N s"
  capture env PROGRESS_EVERY=off "$self/tests/tools_test.sh" fails holds
  expect "lines of progress when off" "$err" ""
  # While no case ends, a line every PROGRESS_EVERY seconds: the case
  # waits for it to come, a minute at most.
  # shellcheck disable=SC2016 # the case's own code
  printf '%s\n' '@test "waits" {' '  local tries=0' \
    '  while [[ ! -e $STANDIN_RELEASE ]] && ((tries++ < 600)); do sleep 0.1; done' '}' >>"$self/tests/scripts/self.bats"
  local harness
  env PROGRESS_EVERY=1 STANDIN_RELEASE="$work/released" "$self/tests/tools_test.sh" waits >/dev/null 2>"$work/waiting" &
  harness=$!
  until grep -q '^tests/tools_test.sh: 0 of' "$work/waiting" || ! kill -0 "$harness" 2>/dev/null; do sleep 0.1; done
  touch "$work/released"
  wait "$harness" || true
  expect "line while no case ends" "$(grep -m 1 '^tests/tools_test.sh: 0 of' "$work/waiting" | untimed)" \
    "tests/tools_test.sh: 0 of 1 cases ended, 0 failed, in N s"
}

# Without git, the cases that make a checkout are skipped, saying which
# package to install, and so are HACKING's personal preset without its
# compiler, README's install blocks without man (as a user, that case is
# skipped before it looks, as it needs root) and tools/mutants' verdicts,
# which plant a fault in an s390x build, without the cross compiler or the
# emulator.
@test "cases_name_what_they_need" {
  local row case tool package expected
  # Each row's tool alone missing.
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs qemu-s390x qemu-user
  for row in copy_sources_after_a_deletion:git:git mutants_changed_lines:git:git personal_preset:g++-11:g++-11 \
    readme_install_blocks:man:man-db mutants_verdicts:s390x-linux-gnu-g++:g++-s390x-linux-gnu \
    mutants_verdicts:qemu-s390x:qemu-user; do
    IFS=: read -r case tool package <<<"$row"
    expected="ok 1 $case # skip needs $tool, from Debian's package $package"
    ((EUID == 0)) || [[ ,$(tags_of "$case"), != *,root,* ]] || expected="ok 1 $case # skip needs root"
    capture env PATH="$(path_without "$tool")" tests/tools_test.sh "$case"
    expect "status of $case without $tool" "$status" 2
    expect "report of $case without $tool" "$(sed -n 2p <<<"$out")" "$expected"
  done
}

# As a user, in a copy of the user's own: the cases that read the tags of
# another case, or run a fault whose checks are cases, pass.
# bats test_tags=root
@test "cases_pass_as_a_user" {
  local copy=$work/as-user
  copy_of_sources "$copy"
  mkdir "$work/home"
  chown -R 65534:65534 "$copy" "$work/home"
  chmod a+x "$work"
  capture setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home" "$copy/tests/tools_test.sh" \
    cases_name_what_they_need mutants_stale_listing
  # It needs what they need: one of them that could not check leaves
  # nothing checked here.
  local skipped
  skipped=$(sed -n 's/^ok [0-9]* [a-z_]* # skip //p' <<<"$out" | paste -sd ';')
  [[ -z $skipped ]] || skip "$skipped"
  expect status "$status" 0
  expect report "$out" $'1..2\nok 1 cases_name_what_they_need\nok 2 mutants_stale_listing\n2 passed, 0 failed'
}

# Where qemu-user and the cross compilers are not installed (none on
# PATH), each case that needs them is skipped, saying which package it
# needs, and none fails; so is one that runs such a case, as a user (who
# may read the case's directory, to run what is on its PATH).
# bats test_tags=root
@test "cases_without_cross_tools" {
  local program hidden=()
  chmod a+x "$work"
  for program in /usr/bin/qemu-* $(common toolchain_setting triple cmake/toolchains/*.cmake |
    sed 's|.*|/usr/bin/&-*|'); do
    [[ ! -e $program ]] || hidden+=("${program##*/}")
  done
  capture env PATH="$(path_without "${hidden[@]}")" \
    tests/tools_test.sh bench_cross_names_every_missing_package bench_cross_not_built bench_cross_statuses \
    cross_toolchain_names_missing_packages mutants_usage_errors mutants_verdicts cases_name_what_they_need \
    cases_pass_as_a_user
  expect status "$status" 2
  expect "cases that fail" "$(grep '^not ok' <<<"$out")" ""
  expect "cases skipped" "$(sed -n 's/^ok [0-9]* \([a-z_]*\) # skip /\1: /p' <<<"$out" | sort)" \
    "bench_cross_names_every_missing_package: needs qemu-riscv64, from Debian's package qemu-user
bench_cross_not_built: needs qemu-s390x, from Debian's package qemu-user
bench_cross_statuses: needs qemu-s390x, from Debian's package qemu-user
cases_name_what_they_need: needs s390x-linux-gnu-g++, from Debian's package g++-s390x-linux-gnu
cases_pass_as_a_user: needs s390x-linux-gnu-g++, from Debian's package g++-s390x-linux-gnu
cross_toolchain_names_missing_packages: needs qemu-s390x, from Debian's package qemu-user
mutants_usage_errors: needs qemu-s390x, from Debian's package qemu-user
mutants_verdicts: needs s390x-linux-gnu-g++, from Debian's package g++-s390x-linux-gnu"
}

# Where unshare cannot keep a namespace's mounts to it (/ not a mount
# point, as in a plain chroot), the case that mounts is skipped, saying
# why, and the one that hides the cross tools still checks.
# bats test_tags=root
@test "cases_without_private_mounts" {
  standins "$work/bin" chroot/unshare
  capture env PATH="$work/bin:$PATH" tests/tools_test.sh readme_install_blocks cases_without_cross_tools
  expect "report, and status" "$(grep -v '^#' <<<"$out")"$'\n'"$status" "1..2
ok 1 readme_install_blocks # skip needs mounts of its own: unshare: cannot change root filesystem propagation: Invalid argument
ok 2 cases_without_cross_tools
1 passed, 0 failed, 1 skipped
2"
}

# An untracked file in the checkout, past what a case allows a file to
# be, changes no verdict: the cases' copies of the sources leave it out.
@test "cases_ignore_untracked_files" {
  needs git git
  local checkout=$work/checkout
  copy_of_sources "$checkout"
  (cd "$checkout" && git init -q && git add -A && git -c user.name=t -c user.email=t@example.org commit -qm sources)
  head -c $((300 * 1024)) /dev/zero >"$checkout/build.log"
  capture "$checkout/tests/tools_test.sh" mutants_cannot_write
  expect status "$status" 0
  expect report "$out" $'1..1\nok 1 mutants_cannot_write\n1 passed, 0 failed'
}
