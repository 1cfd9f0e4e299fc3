#!/usr/bin/env bats
# Cases of README.md's and HACKING.md's blocks and claims.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# The compiler of HACKING's personal preset.
personal_compiler() {
  awk '/^## Personal presets/ { on = 1 } on' HACKING.md | sed -n 's/.*"CMAKE_CXX_COMPILER": "\([^"]*\)".*/\1/p'
}

# Every package a gate names for a tool it needs, those the mutants' cross
# builds need and the compiler of HACKING's personal preset are among
# README's prerequisites.
@test "readme_lists_what_the_gates_need" {
  local listed needed package arch triple
  # shellcheck disable=SC2016 # backquotes to match, not a command
  listed=$(awk '/^## Prerequisites/ { on = 1; next } on && /^## / { exit } on' README.md |
    grep -o '`[^`]*`' | tr -d '`' | sort -u)
  needed=$({ grep -h 'need[ (]' tools/check tools/mutation/*.py bench/startup.sh bench/cross.sh &&
    sed -n 's/^needed="\(.*\)" .*/\1/p' tests/tools_test.sh; } |
    grep -oE '[A-Za-z0-9_/.+$-]+:[a-z0-9][a-z0-9.+-]*' | grep -v -- '-$' | sed 's/.*://')
  # shellcheck disable=SC2013 # architecture names are single words
  for arch in $(awk -F'\t' '$5 ~ /^cross / { sub(/^cross /, "", $5); print $5 }' tests/mutants.tsv); do
    triple=$(common toolchain_setting triple "cmake/toolchains/$arch.cmake")
    needed+=$'\n'"g++-$triple"$'\n'qemu-user
  done
  # The compiler of HACKING's personal preset, which case_personal_preset builds with.
  needed+=$'\n'$(personal_compiler)
  # man, which case_readme_install_blocks runs as README's block does.
  needed+=$'\n'man-db
  # shellcheck disable=SC2013 # package names are single words
  for package in $(sort -u <<<"$needed"); do
    expect "README lists $package" "$(grep -cx -- "$package" <<<"$listed")" 1
  done
}

# Every block of commands or configuration in README.md and HACKING.md is
# one that a test runs, found by its section: README's quick start
# (tools/fresh-machine), its install and uninstall (readme_install_blocks)
# and HACKING's personal preset (personal_preset). A new one fails here
# until a test runs it. Blocks without a language are output, compared by
# the docs tests, or pictures.
@test "docs_blocks_each_run" {
  expect "blocks with a language" "$(awk '/^## / { section = $0 }
    /^```./ { print FILENAME ": " section ": " substr($0, 4) }' README.md HACKING.md)" \
    "README.md: ## Quick start: sh
README.md: ## Release build and install: sh
README.md: ## Release build and install: sh
HACKING.md: ## Personal presets: json"
}

# README's install and uninstall blocks, as read from README.md, each run in
# a shell of its own from the root of a copy, stopping at the first failure,
# as a user who is not root with a home of its own: the install leaves the
# program and its manual page, which its last line shows, and the uninstall
# removes both.
# bats test_tags=root
@test "readme_install_blocks" {
  needs man man-db
  local copy=$work/install home=$work/install-home blocks
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin)
  copy_of_sources "$copy"
  mkdir -p "$home"
  chmod -R a+rwX "$work"
  mapfile -t -d '' blocks < <(awk '/^## / { on = /^## Release build and install/ }
    on && /^```sh$/ { block = 1; next } block && /^```$/ { block = 0; printf "%c", 0 }
    block { print }' README.md)
  expect "blocks of the install section" "${#blocks[@]}" 2
  capture bash -c "cd '$copy' && $(printf '%q ' "${user[@]}") bash -e -c $(printf '%q' "${blocks[0]}")"
  expect "status of the install block" "$status" 0
  expect "the manual page shown" "$(grep -cx 'WORD-LIST(1) .* WORD-LIST(1)' <<<"$out")" 1
  expect "files installed" "$(cd "$home" && find . -type f -printf '%m %p\n' | sort)" \
    $'644 ./.local/share/man/man1/word-list.1\n755 ./.local/bin/word-list'
  capture bash -c "cd '$copy' && $(printf '%q ' "${user[@]}") bash -e -c $(printf '%q' "${blocks[1]}")"
  expect "status of the uninstall block" "$status" 0
  expect "files left" "$(cd "$home" && find . -type f)" ""
  rm -rf "$copy" "$home"
}

# The check HACKING.md says stays on is one that clang-tidy runs, with the
# project's configuration, on the program and on the tests.
@test "hacking_check_left_on" {
  local check file
  # shellcheck disable=SC2016 # backquotes to match, not a command
  check=$(tr '\n' ' ' <HACKING.md | sed -n 's/.*The check against public members (`\([a-z-]*\)`) stays on.*/\1/p')
  expect_match "the check HACKING.md names" "$check" "cppcoreguidelines-*"
  for file in main.cpp tests/word_list_test.cpp; do
    capture clang-tidy --list-checks "$file" --
    expect "$check on for $file" "$(grep -cx " *$check" <<<"$out")" 1
  done
}

# HACKING.md's example of a personal preset, in a copy, as it says to use it.
@test "personal_preset" {
  local compiler
  compiler=$(personal_compiler)
  needs "$compiler" "$compiler"
  copy_of_sources "$work/personal"
  awk '/^## Personal presets/ { on = 1 } on && /^```json$/ { block = 1; next }
    block && /^```$/ { exit } block { print }' HACKING.md >"$work/personal/CMakeUserPresets.json"
  capture bash -c "cd '$work/personal' && cmake --preset my-dev && cmake --build --preset my-dev &&
    ctest --preset my-dev"
  expect status "$status" 0
  expect_match compiler "$(grep '^CMAKE_CXX_COMPILER:' "$work/personal/build/my-dev/CMakeCache.txt")" "*$compiler"
  rm -rf "$work/personal"
}
