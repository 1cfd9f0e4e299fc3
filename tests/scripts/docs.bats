#!/usr/bin/env bats
# Cases of README.md's and HACKING.md's blocks and claims.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# The compiler of HACKING's personal preset.
personal_compiler() {
  common doc_block HACKING.md personal-preset | sed -n 's/.*"CMAKE_CXX_COMPILER": "\([^"]*\)".*/\1/p'
}

# The inline code spans of README.md and HACKING.md, outside their blocks,
# one to a line, whose lines a paragraph may break.
inline_spans() {
  # shellcheck disable=SC2016 # backquotes to match, not a command
  awk '/^```/ { on = !on; next } !on' README.md HACKING.md | tr '\n' ' ' | grep -o '`[^`]*`' | tr -d '`'
}

# counts FUNCTION ARGUMENT...: a function of bench/counts.sh, in a shell of
# its own.
counts() {
  # shellcheck source=/dev/null # its variables stay in the subshell
  (source bench/counts.sh && "$@")
}

# README's two package blocks, run with a stand-in apt-get: every package
# a gate names for a tool it needs, those the mutants' cross builds need and
# the compiler of HACKING's personal preset are among those they install,
# each once.
@test "readme_lists_what_the_gates_need" {
  local bin=$work/bin listed needed package arch triple
  standins "$bin" apt/apt-get
  : >"$work/apt.log"
  capture env PATH="$bin:$PATH" STANDIN_LOG="$work/apt.log" bash -e -c \
    "$(common doc_block README.md packages) && $(common doc_block README.md gate-packages)"
  expect "status of the package blocks" "$status" 0
  listed=$(awk '$2 == "install" { for (i = 3; i <= NF; i++) if ($i !~ /^-/) print $i }' "$work/apt.log")
  needed=$({ grep -h 'need[ (]' tools/check tools/mutation/*.py bench/startup.sh bench/cross.sh &&
    sed -n 's/^needed="\(.*\)" .*/\1/p' tests/tools_test.sh; } |
    grep -oE '[A-Za-z0-9_/.+$-]+:[a-z0-9][a-z0-9.+-]*' | grep -v -- '-$' | sed 's/.*://')
  # shellcheck disable=SC2013 # architecture names are single words
  for arch in $(awk -F'\t' '$5 ~ /^cross / { sub(/^cross /, "", $5); print $5 }' tests/mutants.tsv); do
    triple=$(common toolchain_setting triple "cmake/toolchains/$arch.cmake")
    needed+=$'\n'"g++-$triple"$'\n'qemu-user
  done
  # The compiler of HACKING's personal preset, which personal_preset builds with.
  needed+=$'\n'$(personal_compiler)
  # man, which readme_install_blocks runs as README's block does.
  needed+=$'\n'man-db
  # shellcheck disable=SC2013 # package names are single words
  for package in $(sort -u <<<"$needed"); do
    expect "README installs $package" "$(grep -cx -- "$package" <<<"$listed")" 1
  done
  expect "packages installed twice" "$(sort <<<"$listed" | uniq -d)" ""
}

# The blocks of README.md and HACKING.md that have a language, each marked
# with its name, and the test that runs it: README's packages, sources,
# quick start, install, uninstall and packagers, in order
# (tools/fresh-machine; the packages also readme_lists_what_the_gates_need,
# with the gate-packages; install, uninstall and system-install also
# readme_install_blocks; packagers also readme_packagers_block); HACKING's
# everyday commands (hacking_everyday_commands), personal preset
# (personal_preset) and the commands before a commit
# (hacking_before_you_commit). A new one fails here until a test runs it.
# Blocks without a language are output, compared by the docs tests, or
# pictures.
#
# Each shell command written inline is one of those blocks' (a part of a
# line), or names a gate, a case, a workflow preset or a matrix part that
# its entry point lists, and that CI runs; NAME, CASE and the like stand
# for one. CI itself runs bash .ci/run.
@test "docs_blocks_each_run" {
  expect "blocks with a language" "$(awk '/^```./ { print FILENAME ": " last ": " substr($0, 4) }
    NF { last = $0 }' README.md HACKING.md)" \
    "README.md: <!-- packages -->: sh
README.md: <!-- sources -->: sh
README.md: <!-- quick-start -->: sh
README.md: <!-- gate-packages -->: sh
README.md: <!-- install -->: sh
README.md: <!-- uninstall -->: sh
README.md: <!-- system-install -->: sh
README.md: <!-- packagers -->: sh
HACKING.md: <!-- everyday -->: sh
HACKING.md: <!-- personal-preset -->: json
HACKING.md: <!-- personal-preset-commands -->: sh
HACKING.md: <!-- before-you-commit -->: sh"
  local blocks gates cases presets span words
  blocks=$(awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on { print " " $0 " " }' README.md HACKING.md)
  gates=" $(tools/check --list | awk '{ print $1 }' | tr '\n' ' ')"
  cases=" $(tests/tools_test.sh --list | cut -f1 | tr '\n' ' ')"
  presets=" $(cmake --workflow --list-presets | sed -n 's/^ *"\([^"]*\)".*/\1/p' | tr '\n' ' ')"
  while IFS= read -r span; do
    read -ra words <<<"$span"
    case ${words[0]} in
      tools/check) for word in "${words[@]:1}"; do
        [[ $word == -* || $word == [A-Z.]* || $gates == *" $word "* ]] ||
          expect "gate of \`$span\`" "$word" "one of:$gates"
      done ;;
      tests/tools_test.sh) for word in "${words[@]:1}"; do
        [[ $word == -* || $word == [A-Z[]* || $cases == *" $word "* ]] ||
          expect "case of \`$span\`" "$word" "a case tests/tools_test.sh --list lists"
      done ;;
      tools/matrix) for word in "${words[@]:1}"; do
        [[ $word == presets || $word == compilers || $word == *[A-Z]* || $presets == *" ${word#preset:} "* ]] ||
          expect "part of \`$span\`" "$word" "presets, compilers or preset: one of:$presets"
      done ;;
      cmake | ctest | bash | man | xargs | git | apt-get | clang-format | python3 | PYTHONPATH=* | build/* | bench/* | tools/* | .ci/*)
        if [[ $span == "bash .ci/run" ]]; then
          continue
        elif [[ $span == "cmake --workflow --preset "* ]]; then
          [[ $presets == *" ${words[3]} "* || ${words[3]} == [A-Z]* ]] ||
            expect "preset of \`$span\`" "${words[3]}" "one of:$presets"
        else
          expect "\`$span\` in a block a test runs" "$(grep -cF -- " $span " <<<"$blocks" | sed 's/^[1-9][0-9]*$/yes/')" yes
        fi
        ;;
    esac
  done < <(inline_spans | grep ' ')
}

# README's install, uninstall and system-install blocks, as README marks
# them, each run in a shell of its own from the root of a copy, stopping at
# the first failure, in the order README tells of, for a user whose home
# has a space in its path: a user's install, which shows the manual page,
# and uninstall, which leaves only directories; an install as root (with a
# directory of the case's own mounted on /usr/local, for root's steps
# alone), after which a user's install from the same directory fails, as
# it cannot rewrite root's list; root's uninstall, which removes the list
# too, so that a user's install then passes.
# bats test_tags=root
@test "readme_install_blocks" {
  needs man man-db
  needs_own_mounts
  local copy=$work/install home="$work/install home" system=$work/system
  # shellcheck disable=SC2034 # run_block takes them by name
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin)
  # shellcheck disable=SC2016,SC2034 # the inner shell's arguments; run_block takes it by name
  local root=(unshare --mount bash -c 'mount --bind "$1" /usr/local && shift && exec "$@"' mount "$system"
    env -i HOME="$work/root-home" PATH=/usr/sbin:/usr/bin:/sbin:/bin)
  copy_of_sources "$copy"
  mkdir -p "$home" "$system"
  chmod -R a+rwX "$work"
  # run_block AS BLOCK: README's block run as the user or as root.
  run_block() {
    local -n as=$1
    capture bash -c "cd '$copy' && $(printf '%q ' "${as[@]}") bash -e -c $(printf '%q' "$(common doc_block README.md "$2")")"
  }
  local installed=$'644 ./.local/share/man/man1/word-list.1\n755 ./.local/bin/word-list'
  local directories=$'.local\n.local/bin\n.local/share\n.local/share/man\n.local/share/man/man1'
  run_block user install
  expect "status of the install block" "$status" 0
  expect "the manual page shown" "$(grep -cx 'WORD-LIST(1) .* WORD-LIST(1)' <<<"$out")" 1
  expect "files installed" "$(cd "$home" && find . -type f -printf '%m %p\n' | sort)" "$installed"
  run_block user uninstall
  expect "status of the uninstall block" "$status" 0
  expect "files left" "$(cd "$home" && find . -type f)" ""
  expect "directories left" "$(cd "$home" && find . -mindepth 1 -type d -printf '%P\n' | sort)" "$directories"
  expect "the list left" "$(ls "$copy/build/release/install_manifest.txt" 2>&1)" \
    "ls: cannot access '$copy/build/release/install_manifest.txt': No such file or directory"
  run_block root system-install
  expect "status of the system install" "$status" 0
  expect "files installed for every user" "$(cd "$system" && find . -type f | sort)" \
    $'./bin/word-list\n./share/man/man1/word-list.1'
  run_block user install
  expect "status of a user's install over root's list" "$status" 1
  expect_match "its error" "$err" "*Permission denied*install_manifest.txt"
  expect "files it copied" "$(cd "$home" && find . -type f -printf '%m %p\n' | sort)" "$installed"
  run_block root uninstall
  expect "status of root's uninstall" "$status" 0
  expect "files left for every user" "$(cd "$system" && find . -type f)" ""
  run_block user install
  expect "status of a user's install after root's uninstall" "$status" 0
  run_block user uninstall
  expect "files left at the end" "$(cd "$home" && find . -type f)" ""
  rm -rf "$copy" "$home" "$system"
}

# What README says the sources need is what the build asks for: the CMake
# version of CMakeLists.txt and of the presets, and the C++ standard the
# program is compiled with.
@test "readme_gives_what_the_sources_need" {
  local version standard presets
  version=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\))$/\1/p' CMakeLists.txt)
  standard=$(sed -n 's/.*(word-list PRIVATE cxx_std_\([0-9]*\))$/\1/p' CMakeLists.txt)
  presets=$(python3 -c 'import json, sys; v = json.load(sys.stdin)["cmakeMinimumRequired"]; print("%d.%d" % (v["major"], v["minor"]))' <CMakePresets.json)
  expect "the presets' CMake" "$presets" "$version"
  expect "README's words" "$(tr '\n' ' ' <README.md | grep -o 'The sources need [^.]*\.[0-9]*[^.]*\.')" \
    "The sources need CMake $version or later and a C++$standard compiler."
}

# README's sources block, run by a user who is not root: a repository that
# another user owns is refused, with the words README quotes; one of the
# user's own is cloned.
# bats test_tags=root
@test "readme_sources_need_their_owner" {
  local repository=$work/repository home=$work/home words
  words=$(tr '\n' ' ' <README.md | sed -n 's/.*a repository that another user owns, saying *"\([^"]*\)".*/\1/p')
  expect_match "the refusal README quotes" "$words" "?*"
  git init -q "$repository"
  git -C "$repository" -c user.name=case -c user.email=case@localhost commit -q --allow-empty -m sources
  mkdir -p "$home"
  chmod -R a+rwX "$work"
  # as_user COMMAND: the command, as the user, from their home.
  as_user() {
    capture setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin \
      bash -e -c "cd ~ && $1"
  }
  as_user "$(common doc_block README.md sources | sed "s|REPOSITORY|$repository|g")"
  expect "status for another user's repository" "$status" 128
  expect_match "its refusal" "$err" "*$words*"
  chown -R 65534:65534 "$repository"
  as_user "$(common doc_block README.md sources | sed "s|REPOSITORY|$repository|g")"
  expect "status for the user's own" "$status" 0
}

# README's Clang presets, each with what it needs besides the packages of
# the quick start: with the files of libclang-rt-14-dev hidden (an empty
# directory mounted over its libraries, in a mount namespace of the case's
# own), a preset that needs it fails for want of them, and one that does
# not passes its whole workflow.
# bats test_tags=root
@test "readme_clang_needs" {
  needs clang++ clang
  needs_own_mounts
  local copy=$work/clang runtime row preset needs ended
  runtime=$(dpkg -L libclang-rt-14-dev 2>/dev/null | grep '/libclang_rt\.asan') ||
    skip "needs libclang-rt-14-dev, to hide its files"
  runtime=${runtime%%$'\n'*}
  copy_of_sources "$copy"
  mkdir -p "$work/empty"
  # shellcheck disable=SC2016 # backquotes to match, and the inner shell's arguments
  while IFS= read -r row; do
    preset=$(cut -d'|' -f2 <<<"$row" | grep -o '`[^`]*`' | tr -d '`')
    needs=$(cut -d'|' -f3 <<<"$row" | grep -o '`[^`]*`' | tr -d '`' | tr '\n' ' ')
    capture unshare --mount bash -c 'mount --bind "$1" "$2" && cd "$3" && cmake --workflow --preset "$4"' \
      hide "$work/empty" "${runtime%/*}" "$copy" "$preset"
    if ((status == 0)); then
      ended=passes
    elif ((status == 1)) && [[ $out$err == *libclang_rt.asan* ]]; then
      ended="fails for want of libclang_rt.asan"
    else
      ended="fails with status $status"
    fi
    if [[ " $needs" == *" libclang-rt-14-dev "* ]]; then
      expect "$preset without libclang-rt-14-dev" "$ended" "fails for want of libclang_rt.asan"
    else
      expect "$preset without libclang-rt-14-dev" "$ended" passes
    fi
    expect_match "what $preset needs" "$needs" "clang *"
  done < <(common doc_block README.md clang-packages | awk 'NR > 2')
  rm -rf "$copy"
}

# The checks .clang-tidy says stay on are ones that clang-tidy runs, with
# the project's configuration, on the program and on the tests.
@test "tidy_checks_left_on" {
  local checks check file
  checks=$(sed -n 's/^# Left on: \([a-z, -]*\)\..*/\1/p' .clang-tidy | tr -d ,)
  expect_match "the checks .clang-tidy names" "$checks" "cppcoreguidelines-*"
  for file in main.cpp tests/word_list_test.cpp; do
    capture clang-tidy --list-checks "$file" --
    for check in $checks; do
      expect "$check on for $file" "$(grep -cx " *$check" <<<"$out")" 1
    done
  done
}

# HACKING.md's example of a personal preset, in a copy, as it says to use it.
@test "personal_preset" {
  local compiler
  compiler=$(personal_compiler)
  needs "$compiler" "$compiler"
  copy_of_sources "$work/personal"
  common doc_block HACKING.md personal-preset >"$work/personal/CMakeUserPresets.json"
  capture bash -e -c "cd '$work/personal' && $(common doc_block HACKING.md personal-preset-commands)"
  expect status "$status" 0
  expect_match compiler "$(grep '^CMAKE_CXX_COMPILER:' "$work/personal/build/my-dev/CMakeCache.txt")" "*$compiler"
  rm -rf "$work/personal"
}

# README's packagers' block, in a copy: it builds, with CMake's default
# generator, a program that prints the three lines, in a directory of its
# own (-B DIR): not a preset's build directory, nor one above them.
@test "readme_packagers_block" {
  needs make make
  local copy=$work/packagers block dir preset
  copy_of_sources "$copy"
  block=$(common doc_block README.md packagers)
  dir=$(sed -n 's/.* -B \([^ ]*\) .*/\1/p' <<<"$block")
  while IFS= read -r preset; do
    [[ build/$preset != "$dir" && build/$preset != "${dir%/}"/* ]] ||
      expect "a directory of its own, not $preset's" "$dir" "(another)"
  done < <(cmake --list-presets | sed -n 's/^ *"\([^"]*\)".*/\1/p')
  capture bash -e -c "cd '$copy' && $block"
  expect "status of the packagers' block" "$status" 0
  expect "its generator" "$(grep '^CMAKE_GENERATOR:' "$copy/$dir/CMakeCache.txt")" \
    "CMAKE_GENERATOR:INTERNAL=Unix Makefiles"
  capture "$copy/$dir/word-list"
  expect "status of its program" "$status" 0
  expect "lines of its program" "$(wc -l <<<"$out")" 3
  rm -rf "$copy"
}

# HACKING's everyday commands, each from the root: each passes and lists
# something.
@test "hacking_everyday_commands" {
  local command
  while IFS= read -r command; do
    capture bash -c "$command"
    expect "status of $command" "$status" 0
    expect_match "output of $command" "$out" "?*"
  done < <(common doc_block HACKING.md everyday)
}

# HACKING's commands before a commit, for a change of tools/awk-twice: each
# passes from the root of a copy, FILE, SCRIPT and NAME standing for the
# change's own, and the list names the fault that the last runs.
@test "hacking_before_you_commit" {
  local copy=$work/commit name command
  copy_of_sources "$copy"
  name=$(tools/generate-mutants | awk -F'\t' '$2 == "tools/awk-twice" && !n++ { print $1 }')
  while IFS= read -r command; do
    command=${command//NAME.../$name}
    command=${command//SCRIPT/tools/awk-twice}
    capture bash -c "cd \"\$1\" && ${command//FILE/tools-awk-twice}" commit "$copy"
    expect "status of $command" "$status" 0
    [[ $command != *--list* ]] || expect "faults listed" "$(grep -c "^$name	" <<<"$out")" 1
  done < <(common doc_block HACKING.md before-you-commit)
  rm -rf "$copy"
}

# What the comments of the sources point to is there: each path that
# starts with a directory of the sources names a file or directory there
# (a part in capitals, like ARCH, stands for any), and each name with an
# underscore (a case, a function, a variable) is in the code besides the
# comments, or is CMake's own (try_run). The docs and the tables, which
# quote wrong names on purpose, are not read.
@test "comments_point_to_what_is_there" {
  local file name path tops
  tops=$(common project_files | cut -d/ -f1 | sort -u | tr '\n' '|')
  : >"$work/comments"
  : >"$work/code"
  while IFS= read -r file; do
    [[ $file != *.md && $file != *.tsv && $file != *.json && $file != *.in ]] || continue
    awk -v comments="$work/comments" -v code="$work/code" -v file="$file" '
      /^[ \t]*(#|\/\/)/ && !/^#!/ && !/^#include/ { print file ": " $0 >>comments; next }
      { print >>code }' "$file"
  done < <(common project_files)
  while IFS= read -r name; do
    [[ $name == try_run ]] || grep -qw -- "$name" "$work/code" || expect "a name in the sources" "$name" "(there)"
  done < <(sed 's/^[^:]*: //' "$work/comments" | grep -oE '\b[a-z][a-z0-9]*_[a-z0-9_]+\b' | sort -u)
  while IFS= read -r path; do
    [[ "|$tops" == *"|${path%%/*}|"* && ! $path =~ [A-Z]{3} ]] || continue
    # shellcheck disable=SC2206 # a pattern, such as tests/*.cpp, is meant to match
    local matched=(${path%/})
    [[ -e ${matched[0]} ]] || expect "a path of the sources" "$path" "(there)"
  done < <(sed 's/^[^:]*: //' "$work/comments" | grep -oE '(^|[^A-Za-z0-9_/.$-])\.?[A-Za-z0-9_-]+(/[A-Za-z0-9_.*-]*[A-Za-z0-9_*])+' |
    sed -E 's/^[^A-Za-z0-9_.]//' | sort -u)
}

# Each script's header gives the forms its usage message gives: the same
# words (the name, each option, each word that stands for an argument), so
# that a form that one gives and the other refuses shows. A header's form
# is a line "#   NAME ...", or a docstring's "  NAME ...", up to two spaces;
# a usage message's, up to a comma and a space. A script with no usage
# message, or a header with no form, has nothing to compare.
@test "headers_give_what_usage_takes" {
  local file forms usage compared=0
  # words: the words of forms, one to a line, without ... or ,...
  words() { tr ' []|' '\n' | sed 's/,*\.\.\.$//' | grep -v '^$' | sort -u; }
  while IFS= read -r file; do
    [[ $(head -c 2 "$file") == '#!' ]] || continue
    # The header: the first comments, or a Python script's docstring.
    forms=$(awk -v name="$file" 'NR == 1 { python = /python/; next }
      python ? NR > 2 && /"""/ : !/^#/ { exit }
      index($0, "#   " name) == 1 || index($0, "  " name) == 1 { sub(/^#? +/, ""); sub(/  .*/, ""); print }' "$file")
    usage=$(grep -ho "usage: ${file}[^\"]*" "$file" | sed -n 1p)
    [[ $file != tools/mutants ]] || usage=$(PYTHONPATH=tools python3 -c 'from mutation.cli import USAGE; print(USAGE)')
    [[ -n $forms && -n $usage ]] || continue
    usage=${usage#usage: }
    expect "words of $file's header" "$(words <<<"$forms")" "$(words <<<"${usage%%, *}")"
    compared=$((compared + 1))
  done < <(common project_files)
  expect "scripts compared" "$((compared > 3))" 1
}

# HACKING's table of hardening claims names the flags that
# cmake/Hardening.cmake gives.
@test "hardening_claims_are_the_flags" {
  local flag claims
  claims=$(common doc_block HACKING.md hardening-claims | awk -F'|' 'NR > 2')
  # shellcheck disable=SC2016 # backquotes to match, not a command
  while IFS= read -r flag; do
    case $flag in
      _*) flag=-D$flag ;;
      "-z "*) flag=LINKER:-z,${flag#-z } ;;
    esac
    expect "$flag in cmake/Hardening.cmake" "$(grep -cF -- "$flag" cmake/Hardening.cmake | sed 's/^[1-9][0-9]*$/yes/')" yes
  done < <(cut -d'|' -f2 <<<"$claims" | grep -o '`[^`]*`' | tr -d '`' | sed 's/ \(-z \)/\n\1/g')
  expect "claims" "$(wc -l <<<"$claims")" 7
}

# HACKING's start-up tables: each ratio is its figure over echo's (or
# true's), as bench/counts.sh's ratio gives it, and the x86-64 row of the
# architectures repeats the first table's counts.
@test "startup_figures_agree" {
  local -A figure
  local name cells column row
  while IFS= read -r row; do
    read -ra cells <<<"${row//|/ }"
    [[ ${cells[1]} == [0-9]* ]] || continue
    name=${cells[0]}
    for column in 1 2 5 6 7 8; do figure["$name $column"]=${cells[$column]}; done
  done < <(common doc_block HACKING.md startup-table)
  for name in release default echo true; do
    for column in 2 6 8; do
      expect "$name's column $column" "${figure["$name $column"]}" \
        "$(counts ratio "${figure["$name $((column - 1))"]}" "${figure["echo $((column - 1))"]}")"
    done
  done
  while IFS= read -r row; do
    row=${row//static C++/static-C++}
    read -ra cells <<<"${row//|/ }"
    [[ ${cells[2]} == [0-9]* ]] || continue
    expect "${cells[0]}'s release over echo" "${cells[4]}" "$(counts ratio "${cells[2]}" "${cells[3]}")"
    expect "${cells[0]}'s release over true" "${cells[6]}" "$(counts ratio "${cells[2]}" "${cells[5]}")"
    [[ ${cells[0]} == x86-64 ]] || continue
    expect "x86-64's counts" "${cells[2]} ${cells[3]} ${cells[5]}" \
      "${figure["release 1"]} ${figure["echo 1"]} ${figure["true 1"]}"
  done < <(common doc_block HACKING.md architectures-table)
}

# What README.md and HACKING.md point to is there. Each relative path is a
# file or directory of the sources, or a file's name alone where the text
# names its directory; not one git ignores, one under an install prefix
# (bin/, share/), a pattern (^Name/), or one with a part that stands for
# any, like ARCH. Each name with an underscore (a function, a variable, an
# option, a case) and each constant like kName is in the sources besides
# the docs and the faults' tables. Each section named in quotes (its
# section "Name", in "Name") is a heading of HACKING.md. A map whose
# pointers have moved fails here.
@test "docs_point_to_what_is_there" {
  local files span sources section
  while IFS= read -r section; do
    expect "HACKING.md's section $section" "$(grep -cxF "## $section" HACKING.md)" 1
  done < <(tr '\n' ' ' <README.md | cat - HACKING.md | grep -oE '(section|in) "[A-Z][^"]*"' | sed 's/^[a-z]* "\(.*\)"$/\1/')
  files=$(common project_files)
  # Not the table of planted faults, which quotes wrong names on purpose.
  mapfile -t sources < <(grep -vx 'README.md\|HACKING.md\|tests/mutants.*\.tsv' <<<"$files")
  while IFS= read -r span; do
    case $span in
      /* | "~"* | ^* | build/* | bin/* | share/* | *" "* | *"{"* | *[A-Z][A-Z][A-Z]*/*) ;;
      */* | .* | *.sh | *.bats | *.cpp | *.h | *.cmake | *.tsv | *.py | *.json | *.in)
        # shellcheck disable=SC2206 # a pattern, such as tests/*.cpp, is meant to match
        local matched=(${span%/})
        [[ -e ${matched[0]} ]] || grep -qxF -- "$span" .gitignore || grep -q "\(^\|/\)${span//./\\.}$" <<<"$files" ||
          expect "a path of the sources" "$span" "(there)"
        ;;
      *_* | k[A-Z]*)
        [[ $span =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || continue
        grep -qw -- "$span" "${sources[@]}" || expect "a name in the sources" "$span" "(there)"
        ;;
    esac
  done < <(inline_spans | sort -u)
}

# HACKING's table of the tests a preset leaves out gives each preset and
# pattern of tools/matrix's left_out, and no other.
@test "hacking_names_what_presets_leave_out" {
  local listed named
  # shellcheck disable=SC2016 # backquotes to match, not a command
  named=$(common doc_block HACKING.md left-out | awk -F' *[|] *' 'NR > 2 { print $2 " " $3 }' | tr -d '`')
  listed=$(bash -c 'eval "$(sed -n "/^declare -A left_out=/p" tools/matrix)" &&
    for preset in "${!left_out[@]}"; do echo "$preset ${left_out[$preset]}"; done' | sort)
  expect "what presets leave out, in HACKING.md" "$(sort <<<"$named")" "$listed"
  expect_match "presets tools/matrix names" "$listed" "cross-*"
}
