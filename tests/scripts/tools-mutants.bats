#!/usr/bin/env bats
# Cases of tools/mutants' verdicts, statuses and errors.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# limited COMMAND...: runs it with files limited to 256 KiB, and a write
# past that failing (EFBIG) rather than ending the writer (SIGXFSZ).
limited() {
  # shellcheck disable=SC2016 # the inner shell's own words
  bash -c 'ulimit -f 256 && trap "" XFSZ && exec "$@"' limited "$@"
}

# unhinted COPY: a copy of the sources whose listing of killers lists
# none, so that no entry that an edit since its last run left behind is
# skipped, with a notice, in what a case reads.
unhinted() {
  copy_of_sources "$1"
  grep '^#' tests/mutants-killers.tsv >"$1/tests/mutants-killers.tsv"
}

# recorded COPY: records a pass of the whole set at the HEAD of COPY, a
# checkout of its own, as a run of it would, with the faults it plants.
recorded() {
  printf '%s\ntree %s\nfaults %s: as a case records it\n' "$(git -C "$1" rev-parse HEAD)" \
    "$(git -C "$1" rev-parse 'HEAD^{tree}')" "$("$1/tools/mutants" --list | wc -l)" >"$1/tests/mutants-whole-set"
}

# tools/mutants' status: 0 when every row is killed or equivalent, 1 when
# one survives, 2 for a table it cannot read, before it builds anything.
# The rows name a scripts' test, which needs no build.
@test "mutants_statuses" {
  local copy=$work/statuses row
  copy_of_sources "$copy"
  local killer='script matrix_counts_passed_tests'
  printf '%s\t%s\t%s\t%s\t%s\n' \
    seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' "$killer" \
    alike tools/common.sh 'Passed' 'Passed' 'equivalent: the same text' >"$work/killed.tsv"
  capture "$copy/tools/mutants" --table "$work/killed.tsv" --jobs 1
  expect "status when all are killed" "$status" 0
  expect "last line when all are killed" "${out##*$'\n'}" "tools/mutants: 1 killed, 0 stillborn, 1 equivalent"
  grep equivalent "$work/killed.tsv" >"$work/equivalent.tsv"
  capture "$copy/tools/mutants" --table "$work/equivalent.tsv" --jobs 1
  expect "status with nothing to run" "$status" 0
  expect "result with nothing to run" "$out" $'equivalent   alike: the same text\ntools/mutants: 0 killed, 0 stillborn, 1 equivalent'
  expect "errors with nothing to run" "$err" ""
  printf '%s\t%s\t%s\t%s\t%s\n' \
    seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' "$killer" \
    unseen README.md '# word-list' '# word list' "$killer" >"$work/survivor.tsv"
  capture env PROGRESS_EVERY=0 "$copy/tools/mutants" --table "$work/survivor.tsv" --jobs 1
  expect "status with a survivor" "$status" 1
  # With PROGRESS_EVERY=0, what it will run, then how far it is as each
  # fault is decided.
  expect "lines of progress" "$(untimed <<<"$err")" "tools/mutants: 2 faults to run, after the\
 baselines of their checks on the unchanged sources: 1 case
tools/mutants: 1 of 2 faults decided, 0 survived, in N s
tools/mutants: 2 of 2 faults decided, 1 survived, in N s
tools/mutants: not every mutant was killed, or the list of equivalent ones is stale"
  expect "survivor's line" "$(grep '^SURVIVED' <<<"$out")" \
    "SURVIVED     unseen: $killer passes"
  # Each row, then what is said of it.
  for row in $'short\tmain.cpp\tx\ty|not five fields' $'odd\tmain.cpp\tx\ty\tpray|no such check: pray' \
    $'two\tmain.cpp\tx\ty\tcheck elf tidy|check takes one word: check elf tidy' \
    $'none\tmain.cpp\tx\ty\tscript |script takes one word: script '; do
    printf '%s\n' "${row%|*}" >"$work/bad.tsv"
    rm -rf "$copy/build"
    capture "$copy/tools/mutants" --table "$work/bad.tsv" --jobs 1
    expect "status for the row ${row%%$'\t'*}" "$status" 2
    expect "message for the row ${row%%$'\t'*}" "$err" "$work/bad.tsv: ${row%%$'\t'*}: ${row##*|}"
    expect "builds for the row ${row%%$'\t'*}" "$(ls "$copy/build" 2>/dev/null)" ""
  done
  rm -rf "$copy"
}

# tools/mutants' own errors, each status 2 with its message before it
# builds anything, in a copy: a table that is not there, a generator that
# fails, a listing that is not there (the redundant assertions' too, for
# --assertions) or short of a field, a mutant named
# that no row has, lines changed that git cannot tell, and what a row's
# checks need missing (cmake, clang++ for a Clang suite, an architecture's
# toolchain file, its cross compiler). Each row: what is done to the copy,
# the arguments, the PATH (- as it is, failing-git with a git that fails to
# diff, or else without the tool named), and the message.
@test "mutants_usage_errors" {
  local copy=$work/errors bin=$work/errors-bin row setup args without message path argv
  needs qemu-s390x qemu-user
  copy_of_sources "$copy"
  standins "$bin" mutants/git
  printf '%s\t%s\t%s\t%s\t%s\n' clang main.cpp 'new Word("three")' 'new Word("thre")' 'suite dev-clang ListShape' \
    >"$work/clang.tsv"
  printf '%s\t%s\t%s\t%s\t%s\n' far main.cpp 'new Word("three")' 'new Word("thre")' 'cross sparc64' >"$work/far.tsv"
  printf '%s\t%s\t%s\t%s\t%s\n' near main.cpp 'new Word("three")' 'new Word("thre")' 'cross s390x' >"$work/near.tsv"
  cp "$copy/tests/mutants-equivalent.tsv" "$work/equivalent.tsv"
  for row in \
    "-|--table $work/none.tsv|-|tools/mutants: no table $work/none.tsv" \
    "cp tests/scripts/standins/mutants/generate-mutants tools|-|-|tools/mutants: tools/generate-mutants failed" \
    "rm tests/mutants-equivalent.tsv|-|-|tools/mutants: no tests/mutants-equivalent.tsv" \
    "printf 'main.cpp\tsome key\n' >>tests/mutants-equivalent.tsv|-|-|tests/mutants-equivalent.tsv: some key: no reason given" \
    "-|--table $work/clang.tsv nosuch|-|tools/mutants: no mutant nosuch" \
    "-|--table $work/clang.tsv --changed|failing-git|tools/mutants: cannot tell the lines changed since *" \
    "-|--table $work/clang.tsv|cmake|tools/mutants: needs cmake, from Debian's package cmake" \
    "-|--table $work/clang.tsv|clang++|tools/mutants: needs clang++, from Debian's package clang" \
    "-|--table $work/far.tsv|-|tools/mutants: no cmake/toolchains/sparc64.cmake for cross sparc64" \
    "-|--table $work/near.tsv|s390x-linux-gnu-g++|tools/mutants: needs s390x-linux-gnu-g++, from Debian's package g++-s390x-linux-gnu" \
    "mv tests/mutants-redundant.tsv $work|--assertions --table $work/clang.tsv|-|tools/mutants: no tests/mutants-redundant.tsv"; do
    IFS='|' read -r setup args without message <<<"$row"
    [[ $setup == - ]] || (cd "$copy" && eval "$setup")
    case $without in
      -) path=$PATH ;;
      failing-git) path=$bin:$PATH ;;
      *) path=$(path_without "$without") ;;
    esac
    argv=()
    [[ $args == - ]] || read -ra argv <<<"$args"
    capture env PATH="$path" "$copy/tools/mutants" "${argv[@]}"
    expect "status: $message" "$status" 2
    expect_match "message: $message" "${err##*$'\n'}" "$message"
    expect "builds: $message" "$(ls "$copy/build" 2>/dev/null)" ""
    cp tools/generate-mutants "$copy/tools/generate-mutants"
    cp "$work/equivalent.tsv" "$copy/tests/mutants-equivalent.tsv"
    cp tests/mutants-redundant.tsv "$copy/tests"
  done
  rm -rf "$copy"
}

# tools/mutants where a write fails, whoever runs it: with files limited to
# 256 KiB (ulimit -f) and a file of the sources past that, which it cannot
# copy, or one at that size whose fault would make it larger, which it
# cannot plant. Each is an error (2), never a verdict on the row.
@test "mutants_cannot_write" {
  local copy=$work/unwritable
  copy_of_sources "$copy"
  printf '%s\t%s\t%s\t%s\t%s\n' grow grown.txt start started 'script matrix_counts_passed_tests' \
    >"$work/grow.tsv"
  {
    echo start
    head -c $((256 * 1024 - 6)) /dev/zero | tr '\0' .
  } >"$copy/grown.txt"
  capture limited "$copy/tools/mutants" --table "$work/grow.tsv" --jobs 1
  expect "status when it cannot plant" "$status" 2
  expect "result when it cannot plant" "$(grep -v '^tools/mutants' <<<"$out")" \
    "ERROR        grow: cannot plant its fault in grown.txt"
  echo >>"$copy/grown.txt"
  capture limited "$copy/tools/mutants" --table "$work/grow.tsv" --jobs 1
  expect "status when it cannot copy" "$status" 2
  expect_match "result when it cannot copy" "$(grep -v '^tools/mutants' <<<"$out")" \
    "ERROR        cannot copy the sources to /*/copy0"
  rm -rf "$copy"
}

# What is wrong with the plan comes first, with its status, before
# anything is built: a listed equivalent that the generator no longer
# makes, a listed redundant assertion that is none, or a reason of a
# listing that no entry gives, is a finding (1); a row to run whose text
# is not in its file once, or that names no case, is an error (2). A run
# of named faults looks for no listed equivalent gone: in a copy where a
# case runs it, the fault planted on a listed line is the one gone.
@test "mutants_stale_listing" {
  local copy=$work/stale name
  unhinted "$copy"
  # A fault whose checks need no root, so that a user can run it.
  name=$(tools/generate-mutants | awk -F'\t' '$2 == "tests/run_gtest.sh" && !n++ { print $1 }')
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with the list as it is" "$status" 0
  printf '%s\t%s\t%s\n' tools/install-missing 'delete: no such line => (deleted)' 'a reason' \
    >>"$copy/tests/mutants-equivalent.tsv"
  printf '%s\t%s\t%s\n' tests/scripts/docs.bats 'expect "no such" 1 1' 'a reason' reason unused 'given for none' \
    >>"$copy/tests/mutants-redundant.tsv"
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status of a named run with stale listings" "$status" 0
  rm -rf "$copy/build"
  capture "$copy/tools/mutants" --jobs 1 --assertions
  expect "status with stale listings" "$status" 1
  # Those added here: in a copy where a fault is planted on a listed line,
  # that line's entry is gone too.
  expect "lines of stale listings" "$(grep -e 'reason unused' -e 'no such' <<<"$out")" \
    "STALE        tests/mutants-redundant.tsv: reason unused is given for no entry
STALE        tests/scripts/docs.bats: expect \"no such\" 1 1 is listed as redundant, but is no assertion
STALE        tools/install-missing: delete: no such line => (deleted) is listed as equivalent, but no fault is generated so"
  expect "message with stale listings" "$err" \
    "tools/mutants: the table or a listing is wrong, so no fault ran; see above"
  expect "builds with stale listings" "$(ls "$copy/build" 2>/dev/null)" ""
  printf '%s\t%s\t%s\t%s\t%s\n' gone README.md 'no such text' x 'script flags_of_commands' \
    twice README.md word-list x 'script flags_of_commands' \
    uncased README.md '# word-list' '# word list' 'script no_such_case' >"$work/plan.tsv"
  capture "$copy/tools/mutants" --table "$work/plan.tsv" --jobs 1
  expect "status with rows that cannot run" "$status" 2
  expect "lines of rows that cannot run" "$out" "ERROR        gone: its text is not in README.md exactly once
ERROR        twice: its text is not in README.md exactly once
ERROR        uncased: script no_such_case names no case"
  rm -rf "$copy"
}

# The listed killer of a generated fault runs before the other checks of
# its row. The listing only orders the work: an entry that names a check
# its row does not, or a fault no longer generated, is skipped, with a line
# of notice; a run of named faults leaves the listing as it is.
@test "mutants_killers_first" {
  local copy=$work/killers list=tests/mutants-killers.tsv entry name log
  copy_of_sources "$copy"
  entry=$(awk -F'\t' '$1 == "tools/common.sh" && $3 == "script flags_of_commands" && !n++' "$list")
  # The key through the environment: GNU awk reads the escapes of an -v
  # assignment, and the key holds a backslash.
  name=$(tools/generate-mutants | key=$(cut -f2 <<<"$entry") awk -F'\t' \
    '$2 == "tools/common.sh" && $6 == ENVIRON["key"] { print $1 }')
  log=$copy/build/mutants/$name.log
  # That entry alone, so that none an edit since left behind is skipped.
  { grep '^#' "$list" && echo "$entry"; } >"$copy/$list"
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with its killer listed" "$status" 0
  expect "line with its killer listed" "$(grep '^killed' <<<"$out")" "killed       $name: by script flags_of_commands"
  expect "checks before its listed killer" "$(grep -c '^1 passed, 0 failed$' "$log")" 0
  grep '^#' "$list" >"$copy/$list"
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with no killer listed" "$status" 0
  expect "checks before its killer, none listed" "$(grep -c '^1 passed, 0 failed$' "$log")" 2
  expect "listing after a run of a named fault" "$(grep -v '^#' "$copy/$list")" ""
  # A listed killer that kills it no more goes first, and the others follow.
  printf '%s\t%s\n' "${entry%$'\t'*}" 'script matrix_counts_passed_tests' >>"$copy/$list"
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with a killer that kills no more" "$status" 0
  expect "line with a killer that kills no more" "$(grep '^killed' <<<"$out")" \
    "killed       $name: by script flags_of_commands"
  grep '^#' "$list" >"$copy/$list"
  printf '%s\t%s\n' "${entry%$'\t'*}" 'script no_such_case' >>"$copy/$list"
  printf '%s\t%s\t%s\n' tools/common.sh 'negate: no such line => x' 'script flags_of_commands' >>"$copy/$list"
  capture "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with entries to skip" "$status" 0
  expect "notice of entries skipped" "$err" "tools/mutants: 2 entries of $list skipped, as they name no fault\
 generated, or a check their fault's row does not name"
  expect "checks before its killer, its entry skipped" "$(grep -c '^1 passed, 0 failed$' "$log")" 2
  rm -rf "$copy"
}

# With --passed KIND,... the checks of those kinds get no baseline run, as
# the caller ran them on the same sources; the others' baselines run and
# decide. Stand-ins for tools/check, tests/tools_test.sh and
# tools/fresh-machine always find something, and count their runs.
# bats test_tags=root
@test "mutants_passed" {
  local copy=$work/passed calls=$work/passed-calls kind passed
  local -A scripts=([check]=tools/check [script]=tests/tools_test.sh [fresh]=tools/fresh-machine)
  copy_of_sources "$copy"
  for kind in "${!scripts[@]}"; do
    cp tests/scripts/standins/mutants/entry-point "$copy/${scripts[$kind]}"
  done
  export STANDIN_CALLS=$calls
  printf '%s\t%s\t%s\t%s\t%s\n' \
    a_check README.md '# word-list' '# word list' 'check man' \
    a_script README.md '# word-list' '# word list' 'script flags_of_commands' \
    a_fresh README.md '# word-list' '# word list' fresh >"$work/passed.tsv"
  for passed in '' check,fresh script check,script,fresh; do
    : >"$calls"
    capture "$copy/tools/mutants" --table "$work/passed.tsv" --jobs 1 ${passed:+--passed "$passed"}
    expect "status with --passed $passed" "$status" "$([[ $passed == check,script,fresh ]] && echo 0 || echo 2)"
    for kind in "${!scripts[@]}"; do
      if [[ ,$passed, == *,$kind,* ]]; then
        expect "a_$kind with --passed $passed" "$(grep -c "^killed       a_$kind: by " <<<"$out")" 1
        expect "runs of ${scripts[$kind]} with --passed $passed" "$(grep -cxF "${scripts[$kind]}" "$calls")" 1
      else
        expect "a_$kind with --passed $passed" "$(grep -c "^ERROR        a_$kind: no verdict" <<<"$out")" 1
        expect "runs of ${scripts[$kind]} with --passed $passed" "$(grep -cxF "${scripts[$kind]}" "$calls")" 2
      fi
    done
  done
  capture "$copy/tools/mutants" --table "$work/passed.tsv" --passed check,bench
  expect "status with --passed check,bench" "$status" 2
  expect_match "message with --passed check,bench" "$err" "usage: tools/mutants *"
  rm -rf "$copy"
}

# As a user, a case that needs root stops the run before any case runs,
# and a gate that needs root says so before it builds anything.
# bats test_tags=root,covers:tools-fresh-machine
@test "root_checked_first" {
  local copy=$work/as-user
  copy_of_sources "$copy"
  mkdir "$work/home"
  chmod -R a+rX "$work"
  chown 65534:65534 "$work/home"
  # A home of the user's own, where GNU parallel keeps its files.
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home")
  capture "${user[@]}" "$copy/tests/tools_test.sh" flags_of_commands install_missing_not_root
  expect "status of the scripts' tests" "$status" 2
  expect "message of the scripts' tests" "$err" \
    "tests/tools_test.sh: skipped, as they could not check: install_missing_not_root"
  expect "cases run" "$out" \
    $'1..2\nok 1 flags_of_commands\nok 2 install_missing_not_root # skip needs root\n1 passed, 0 failed, 1 skipped'
  printf '%s\t%s\t%s\t%s\t%s\n' row README.md '# word-list' '# word list' fresh >"$work/fresh.tsv"
  chmod a+r "$work/fresh.tsv"
  capture "${user[@]}" "$copy/tools/mutants" --table "$work/fresh.tsv" --jobs 1
  expect "status of tools/mutants" "$status" 2
  expect "message of tools/mutants" "$err" "tools/mutants: fresh needs root, for debootstrap"
  capture "${user[@]}" "$copy/tools/fresh-machine"
  expect "status of tools/fresh-machine" "$status" 2
  expect "message of tools/fresh-machine" "$err" "tools/fresh-machine: needs root, for debootstrap and chroot"
  rm -rf "$copy"
}

# --changed: a fault that cases alone check (a script's generated one, or a
# row of the table that names only cases) runs only on a line changed since
# the commit tests/mutants-whole-set records, or, for a row of the table,
# when the row itself changed; main.cpp's faults run whatever changed; with
# no such commit, every fault runs, and with a record of no run there (its
# tree or its faults not the commit's) none. In a checkout of its own,
# whose changes since are a comment added to run_gtest.sh's line 18 and
# one row edited.
@test "mutants_changed_lines" {
  local copy=$work/changed name
  needs git git
  local git=(git -C "$copy" -c user.name=t -c user.email=t@example.org)
  local names=(gen_main_27_status gen_run_gtest_18_status gen_run_gtest_21_swap_or matrix_compiler_dropped
    work_directory_message_reworded)
  unhinted "$copy"
  "${git[@]}" init -q && "${git[@]}" add -A && "${git[@]}" commit -qm base
  recorded "$copy"
  sed -i '18s/$/ # no temporary file, no check/' "$copy/tests/run_gtest.sh"
  sed -i '/^matrix_compiler_dropped\t/s/\tcompilers=(g++-11 \t/\tcompilers=(g++-11  \t/' "$copy/tests/mutants.tsv"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]}"
  expect "status of the changed lines' faults" "$status" 0
  expect "faults run on the changed lines" "$(awk '$1 == "killed" { print $2 }' <<<"$out" | tr '\n' ' ')" \
    "gen_main_27_status: gen_run_gtest_18_status: matrix_compiler_dropped: "
  # A record whose tree is not its commit's, or whose faults are not those
  # its commit plants, tells of no run there.
  local head
  head=$(git -C "$copy" rev-parse HEAD)
  cp "$copy/tests/mutants-whole-set" "$work/record"
  sed 's/^tree .*/tree 0/' "$work/record" >"$copy/tests/mutants-whole-set"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:1}"
  expect "status with another tree recorded" "$status" 1
  expect "line with another tree recorded" "$out" "STALE        tests/mutants-whole-set: $head has not the tree recorded"
  sed 's/^faults [0-9]*/faults 1/' "$work/record" >"$copy/tests/mutants-whole-set"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:1}"
  expect "line with other faults recorded" "$out" \
    "STALE        tests/mutants-whole-set: the faults recorded are not those $head plants"
  echo 0123456789012345678901234567890123456789 >"$copy/tests/mutants-whole-set"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:2}"
  expect "status with no commit to compare with" "$status" 0
  expect "faults run with no commit to compare with" "$(awk '$1 == "killed" { print $2 }' <<<"$out" | tr '\n' ' ')" \
    "gen_run_gtest_18_status: gen_run_gtest_21_swap_or: "
  expect "message with no commit to compare with" "$err" \
    "tools/mutants: no commit of the whole set's last pass to compare with, so every fault runs"
  rm "$copy/tests/mutants-whole-set"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:1}"
  expect "status with no record" "$status" 0
  expect "message with no record" "$err" \
    "tools/mutants: no commit of the whole set's last pass to compare with, so every fault runs"
  rm -rf "$copy"
}

# --changed, where a case alone changed: a script's fault runs when the
# case that killed it last (its listed killer) changed, or when its listed
# killer is no check of its row (a case renamed or gone), not for another
# of its cases; main.cpp's faults do not run, as no build or suite reads
# the cases. In a checkout of its own, whose change since is a comment in
# flags_of_commands.
@test "mutants_changed_cases" {
  local copy=$work/cases list=tests/mutants-killers.tsv first other one two
  needs git git
  local git=(git -C "$copy" -c user.name=t -c user.email=t@example.org)
  copy_of_sources "$copy"
  first=$(awk -F'\t' '$1 == "tools/common.sh" && $3 == "script flags_of_commands" && !n++' "$list")
  other=$(awk -F'\t' '$1 == "tools/common.sh" && $3 == "script copy_sources_after_a_deletion" && !n++' "$list")
  { grep '^#' "$list" && printf '%s\n' "$first" "$other"; } >"$copy/$list"
  one=$(tools/generate-mutants | key=$(cut -f2 <<<"$first") awk -F'\t' '$6 == ENVIRON["key"] { print $1 }')
  two=$(tools/generate-mutants | key=$(cut -f2 <<<"$other") awk -F'\t' '$6 == ENVIRON["key"] { print $1 }')
  "${git[@]}" init -q && "${git[@]}" add -A && "${git[@]}" commit -qm base
  recorded "$copy"
  sed -i '/^@test "flags_of_commands" {$/a\  # a comment' "$copy/tests/scripts/tools-common.bats"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed gen_main_27_status "$one" "$two"
  expect "status with a case changed" "$status" 0
  expect "faults run with a case changed" "$(awk '$1 == "killed" { print $2 }' <<<"$out")" "$one:"
  # No case changed now: the listed killer gone is what runs it.
  git -C "$copy" checkout -q tests/scripts/tools-common.bats
  printf '%s\t%s\n' "${other%$'\t'*}" 'script no_such_case' >>"$copy/$list"
  grep -vxF "$other" "$copy/$list" >"$work/listing" && cp "$work/listing" "$copy/$list"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "$two"
  expect "faults run with a killer gone" "$(awk '$1 == "killed" { print $2 }' <<<"$out")" "$two:"
  rm -rf "$copy"
}

# --changed --assertions judges the assertions on the lines changed since
# the whole set passed, by what each fault run failed: one that a fault
# fails alone is needed, one that none does must be listed as redundant,
# and one listed that a fault needs is stale. In a checkout of its own,
# where two assertions of tests-run_gtest.bats, which one fault each fails
# alone, gain a comment, and a third, which nothing fails, is added.
@test "mutants_assertions_changed" {
  local copy=$work/assertions file=tests/scripts/tests-run_gtest.bats
  needs git git
  local git=(git -C "$copy" -c user.name=t -c user.email=t@example.org)
  local run=("$copy/tools/mutants" --jobs 2 --passed script --changed --assertions
    listing_before_status gen_run_gtest_18_status)
  unhinted "$copy"
  "${git[@]}" init -q && "${git[@]}" add -A && "${git[@]}" commit -qm base
  recorded "$copy"
  sed -i '33s/$/ # first/; 37s/$/ # second/; 37a\  expect "always holds" 1 1' "$copy/$file"
  capture "${run[@]}"
  expect "status with an assertion unneeded" "$status" 1
  expect "assertions judged" "$(grep -v '^killed' <<<"$out")" \
    "needed       $file:33 (expect \"status of a listing that fails\" \"\$status\" 4 # first (in run_gtest_verdicts)): by listing_before_status
needed       $file:37 (expect \"status without a temporary file\" \"\$status\" 2 # second (in run_gtest_verdicts)): by gen_run_gtest_18_status
UNNEEDED     $file:38 (expect \"always holds\" 1 1 (in run_gtest_verdicts)): no fault fails it alone"
  expect "message with an assertion unneeded" "$err" \
    "tools/mutants: an assertion that no fault needs is not listed as redundant"
  expect "what each fault failed" "$(cat "$copy/build/mutants/assertions.tsv" 2>&1)" \
    "gen_run_gtest_18_status	$file:37
listing_before_status	$file:33"
  printf '%s\t%s\t%s\n' "$file" 'expect "always holds" 1 1 (in run_gtest_verdicts)' 'it holds' \
    >>"$copy/tests/mutants-redundant.tsv"
  capture "${run[@]}"
  expect "status with it listed" "$status" 0
  expect "line of the one listed" "$(grep '^redundant' <<<"$out")" \
    "redundant    $file:38 (expect \"always holds\" 1 1 (in run_gtest_verdicts)): it holds"
  expect "summary with it listed" "${out##*$'\n'}" \
    "tools/mutants: 2 killed, 0 stillborn, 0 equivalent; assertions: 2 needed, 1 redundant"
  # shellcheck disable=SC2016 # the assertion's text, as the listing keys it
  printf '%s\t%s\t%s\n' "$file" \
    'expect "status without a temporary file" "$status" 2 # second (in run_gtest_verdicts)' 'no' \
    >>"$copy/tests/mutants-redundant.tsv"
  capture "${run[@]}"
  expect "status with a needed one listed" "$status" 1
  expect "line of a needed one listed" "$(grep '^STALE' <<<"$out")" \
    "STALE        $file:37 (expect \"status without a temporary file\" \"\$status\" 2 # second (in run_gtest_verdicts)): listed as redundant, but gen_run_gtest_18_status needs it"
  rm -rf "$copy"
}

# A listing's entry is a claim, and each is checked. A listed equivalent
# runs, and every check its row names must pass with it: one that a check
# fails is a finding, naming the check, when named or, with --changed, as
# its entry was added since the whole set. An entry of the redundant
# listing added since is judged, though its assertion did not change: one
# that a fault needs is a finding. In a checkout of its own.
@test "mutants_listings_checked" {
  local copy=$work/listings name key file=tests/scripts/tests-run_gtest.bats
  needs git git
  local git=(git -C "$copy" -c user.name=t -c user.email=t@example.org)
  unhinted "$copy"
  "${git[@]}" init -q && "${git[@]}" add -A && "${git[@]}" commit -qm base
  recorded "$copy"
  IFS=$'\t' read -r name key < <(tools/generate-mutants | awk -F'\t' '$1 == "gen_run_gtest_18_status" { print $1 "\t" $6 }')
  printf '%s\t%s\t%s\n' tests/run_gtest.sh "$key" 'nothing can see it' >>"$copy/tests/mutants-equivalent.tsv"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed "$name"
  expect "status with a killed fault listed" "$status" 1
  expect "line of a killed fault listed" "$(grep -v '^tools/mutants' <<<"$out")" \
    "STALE        $name: listed as equivalent, but script run_gtest_verdicts fails with it"
  git -C "$copy" checkout -q tests/mutants-equivalent.tsv
  # shellcheck disable=SC2016 # the assertion's text, as the listing keys it
  printf '%s\t%s\t%s\n' "$file" \
    'expect "status without a temporary file" "$status" 2 (in run_gtest_verdicts)' 'no' \
    >>"$copy/tests/mutants-redundant.tsv"
  capture "$copy/tools/mutants" --jobs 2 --passed script --changed --assertions "$name"
  expect "status with a needed assertion listed" "$status" 1
  expect "line of a needed assertion listed" "$(grep '^STALE' <<<"$out")" \
    "STALE        $file:37 (expect \"status without a temporary file\" \"\$status\" 2 (in run_gtest_verdicts)): listed as redundant, but $name needs it"
  rm -rf "$copy"
}

# Logs it cannot make afresh (another user's, left by a run as root) are
# status 2, before anything is built: here a file where their directory
# goes, which no one can remove or make as one.
@test "mutants_logs_not_removable" {
  local copy=$work/logs
  copy_of_sources "$copy"
  : >"$copy/build"
  printf '%s\t%s\t%s\t%s\t%s\n' seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' \
    'script matrix_counts_passed_tests' >"$work/logs.tsv"
  capture "$copy/tools/mutants" --table "$work/logs.tsv" --jobs 1
  expect status "$status" 2
  expect message "$err" "tools/mutants: cannot make $copy/build/mutants afresh (left by another user?)"
  rm -rf "$copy"
}

# tools/mutants on a table of its own, in a copy of the sources: a kill
# counts only when the named check passes unchanged and fails as a check
# fails on the mutant; every other outcome is an error of the harness.
@test "mutants_verdicts" {
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs qemu-s390x qemu-user
  local copy=$work/mutants
  copy_of_sources "$copy"
  # name, file, text, replacement, check: a fault only another test sees, a
  # fault the named test sees, a typo in a gate's name, a pattern that
  # names no test, a mutant that does not build, a new failing test the
  # pattern did not name, a benchmark that ends with a status that is no
  # finding, a mutant that does not build for a
  # gate or for another architecture (not for the gate's or the benchmark's
  # own build to find), a suite whose tests are no longer there; and where
  # a build is kept from one mutant to the next, a fault that a stale build
  # would hide: in a test's source (the new failing test), in the manual
  # page, whose installed copy is made at configure time, and in a cache
  # variable's default, which only a fresh configure shows (as a build that
  # fails), after a fault in another file that CMake reads, whose configure
  # fails once the cache is written.
  # shellcheck disable=SC2016 # the table's texts, planted in files as they stand
  printf '%s\t%s\t%s\t%s\t%s\n' \
    unseen main.cpp '    fail(line.data());' '    fail(string(line.data()).c_str());' 'suite dev = stdout_pipe$' \
    seen main.cpp '"The next pointer for five is: "' '"The next pointer for five is:"' 'suite dev = stdout_pipe$' \
    typo main.cpp 'new Word("three")' 'new Word("thre")' 'check elff' \
    no_test main.cpp 'new Word("three")' 'new Word("thre")' 'suite dev NoSuchTest' \
    unbuilt main.cpp 'Word* next = nullptr;' 'Word* next = ;' 'suite dev ListShape' \
    unbuilt_check main.cpp 'Word* next = nullptr;' 'Word* next = ;' 'check man' \
    unbuilt_cross main.cpp 'Word* next = nullptr;' 'Word* next = ;' 'cross s390x' \
    no_tests tests/CMakeLists.txt 'ITEMS word-list-tests word-list-shape-tests' 'ITEMS word-list-tests' \
    'suite dev ListShape' \
    stray tests/docs_test.cpp '}  // namespace' 'TEST(Docs, Extra) { FAIL(); }{NL}}  // namespace' 'suite dev Docs' \
    odd_status bench/startup.sh '! $check || exit "$missed"' 'exit 3' bench \
    page doc/word-list.1.in '"word-list @PROJECT_VERSION@"' '"word-list 1.0"' 'suite dev Install' \
    unconfigured CMakeLists.txt 'WILL_FAIL TRUE){NL}endif()' 'WILL_FAIL TRUE){NL}endif(){NL}message(FATAL_ERROR planted)' \
    'suite dev Install' \
    cached tests/CMakeLists.txt 'WORD_LIST_GTEST_SOURCE ""' 'WORD_LIST_GTEST_SOURCE "/nonexistent"' \
    'suite dev Install' >"$work/table.tsv"
  capture "$copy/tools/mutants" --table "$work/table.tsv" --jobs 1
  expect status "$status" 2
  local logs=$copy/build/mutants line
  for line in \
    'SURVIVED     unseen: suite dev = stdout_pipe$ passes' \
    'killed       seen: by suite dev = stdout_pipe$ (1 failed)' \
    "ERROR        check \"check elff\" on the unchanged sources: fails, status 2 (log: $logs/unchanged.1.log)" \
    'ERROR        typo: no verdict, as a check it names cannot serve' \
    'ERROR        check "suite dev NoSuchTest" on the unchanged sources: the pattern "NoSuchTest" names no test' \
    'ERROR        no_test: no verdict, as a check it names cannot serve' \
    "ERROR        unbuilt: does not build (log: $logs/unbuilt.log)" \
    "ERROR        unbuilt_check: does not build (log: $logs/unbuilt_check.log)" \
    "ERROR        unbuilt_cross: does not build (log: $logs/unbuilt_cross.log)" \
    "ERROR        no_tests: ctest ended with status 8 and no failed test (log: $logs/no_tests.log)" \
    "ERROR        stray: tests failed that \"Docs\" did not name: Docs.Extra (log: $logs/stray.log)" \
    "ERROR        odd_status: bench ended with status 3, not a finding (log: $logs/odd_status.log)" \
    'killed       page: by suite dev Install (1 failed)' \
    "ERROR        unconfigured: does not build (log: $logs/unconfigured.log)" \
    "ERROR        cached: does not build (log: $logs/cached.log)"; do
    expect "lines of the result that are: $line" "$(grep -cxF -- "$line" <<<"$out")" 1
  done
  expect "lines of the result" "$(wc -l <<<"$out")" 15
  rm -rf "$copy"
}

# A check that configures a build itself, as the scripts' tests do, leaves
# nothing for the next mutant: here a scripts' test planted to configure
# the release build with a make program that is not there (as a case's
# PATH gone with its work directory would), in a mutant that builds the
# release program, before a mutant of the manual page that builds it too.
@test "mutants_builds_left_clean" {
  local copy=$work/left-clean
  copy_of_sources "$copy"
  # shellcheck disable=SC2016 # the table's texts, planted in files as they stand
  printf '%s\t%s\t%s\t%s\t%s\n' \
    leak tests/scripts/tools-matrix.bats '@test "matrix_counts_passed_tests" {{NL}  printf' \
    '@test "matrix_counts_passed_tests" {{NL}  cmake --preset release -D CMAKE_MAKE_PROGRAM=/nonexistent/ninja >/dev/null 2>&1 || true{NL}  expect leak 1 0{NL}  printf' \
    'script matrix_counts_passed_tests | bench' \
    seen doc/word-list.1.in '.SH BUGS{NL}' '.SH BUGS{NL}.XX{NL}' 'check man' >"$work/table.tsv"
  capture "$copy/tools/mutants" --table "$work/table.tsv" --jobs 1
  expect status "$status" 0
  expect result "$(grep -v '^tools/mutants' <<<"$out")" \
    $'killed       leak: by script matrix_counts_passed_tests\nkilled       seen: by check man'
  expect "what it says of its own" "$err" ""
  rm -rf "$copy"
}
