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

# README's install, uninstall and system-install blocks, as README marks
# them, each run in a shell of its own from the root of a copy, stopping at
# the first failure, in the order README tells of: a user's install, which
# shows the manual page, and uninstall, which leaves only directories; an
# install as root (with a directory of the case's own mounted on
# /usr/local, for root's steps alone), after which a user's install from the same directory fails,
# as it cannot rewrite root's list; root's uninstall, which removes the
# list too, so that a user's install then passes.
# bats test_tags=root
@test "readme_install_blocks" {
  needs man man-db
  local copy=$work/install home=$work/install-home system=$work/system block
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin)
  # shellcheck disable=SC2016 # the inner shell's arguments, not the case's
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
  expect "files installed for every user" "$(cd "$system" && find . -type f -printf '%m %p\n' | sort)" \
    $'644 ./share/man/man1/word-list.1\n755 ./bin/word-list'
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
