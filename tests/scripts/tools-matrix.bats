#!/usr/bin/env bats
# Cases of tools/matrix with stand-in tools over real builds.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# tools/matrix's status from its test runs: 0 when they pass, 1 when a test
# fails, 2 when ctest fails with no failed test; 2 when it cannot install
# what it needs; 1 for an architecture with no preset or targets; 2 for an
# argument it does not know, before it installs or builds anything.
# Stand-ins answer for dpkg-query (every package installed, or none),
# apt-get (which fails), cmake (which only lists the presets for real) and
# ctest (as STANDIN_CTEST says), in a copy.
@test "matrix_statuses" {
  local copy=$work/matrix bin=$work/matrix-bin outcome
  copy_of_sources "$copy"
  standins "$bin" matrix/dpkg-query matrix/apt-get matrix/cmake matrix/ctest
  for outcome in fail:1 crash:2 none:2 pass:0; do
    capture env PATH="$bin:$PATH" STANDIN_CTEST="${outcome%:*}" "$copy/tools/matrix" preset:dev
    expect "status when the tests ${outcome%:*}" "$status" "${outcome#*:}"
  done
  expect "table row when they pass" "$(grep -c '^| preset dev  *| dynamic  *|  *1 |' <<<"$out")" 1
  # Nothing on standard error when they pass, with PROGRESS_EVERY=off.
  expect "errors when they pass" "$err" ""
  # Runs side by side: one that could not check leaves no verdict but 2,
  # whatever another found.
  for outcome in crash:pass:2 pass:crash:2 fail:pass:1 pass:fail:1 crash:fail:2 fail:crash:2; do
    capture env PATH="$bin:$PATH" STANDIN_CTEST="${outcome%%:*}" STANDIN_CLANG_CTEST="$(cut -d: -f2 <<<"$outcome")" \
      "$copy/tools/matrix" preset:dev preset:dev-clang
    expect "status when dev's tests ${outcome%%:*} and dev-clang's $(cut -d: -f2 <<<"$outcome")" \
      "$status" "${outcome##*:}"
    expect "runs shown" "$(grep -c '^== preset dev\(-clang\)\{0,1\}, status [0-9]* in [0-9]* s$' <<<"$out")" 2
  done
  # With PROGRESS_EVERY=0, how far it is as each run ends.
  capture env PATH="$bin:$PATH" PROGRESS_EVERY=0 STANDIN_CTEST=fail STANDIN_CLANG_CTEST=fail \
    "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "lines of progress" "$(grep '^tools/matrix: [0-9]' <<<"$err" | untimed)" \
    $'tools/matrix: 1 of 2 runs ended, 1 with findings, in N s\ntools/matrix: 2 of 2 runs ended, 2 with findings, in N s'
  # While no run ends, a line every PROGRESS_EVERY seconds: the run waits
  # for it to come.
  local matrix
  env PATH="$bin:$PATH" PROGRESS_EVERY=1 STANDIN_CTEST=waits STANDIN_RELEASE="$work/released" \
    "$copy/tools/matrix" preset:dev >/dev/null 2>"$work/waiting" &
  matrix=$!
  until grep -q '^tools/matrix: 0 of' "$work/waiting" || ! kill -0 "$matrix" 2>/dev/null; do sleep 0.1; done
  touch "$work/released"
  wait "$matrix" || true
  expect "line while no run ends" "$(grep -m 1 '^tools/matrix: 0 of' "$work/waiting" | untimed)" \
    "tools/matrix: 0 of 1 runs ended, 0 with findings, in N s"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=fail STANDIN_CLANG_CTEST=crash "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "message when one has a finding and one could not check" \
    "$(grep '^tools/matrix: [fc]' <<<"$err")" \
    $'tools/matrix: findings in: preset dev\ntools/matrix: could not check: preset dev-clang (status 2)'
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_CLANG_CTEST=crash "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "message when one could not check" "${err##*$'\n'}" "tools/matrix: could not check: preset dev-clang (status 2)"
  # A preset built otherwise than its name says, or running fewer tests
  # than dev, is a finding; a build without compile commands leaves it
  # unchecked.
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_FLAGS="-g -Wall -Wextra -Werror -std=c++20" \
    "$copy/tools/matrix" preset:dev
  expect "status when a preset's flags break its claims" "$status" 1
  expect "message when a preset's flags break its claims" "$(grep '^tools/matrix: preset' <<<"$out")" \
    "$(printf 'tools/matrix: preset dev: %s is not compiled as -std=c++17 alone\n' \
      CMakeFiles/word-list.dir/main.cpp.o tests/CMakeFiles/word-list-tests.dir/word_list_test.cpp.o)"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_LEFT_OUT=dev-clang "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "status when a preset leaves out a test" "$status" 1
  expect "message when a preset leaves out a test" "$(grep '^tools/matrix: preset' <<<"$err")" \
    "tools/matrix: preset dev-clang does not run dev's tests: < B.passes "
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_LEFT_OUT=dev "$copy/tools/matrix" preset:dev-clang
  expect "status when a preset runs alone" "$status" 0
  # Tests a preset leaves out on purpose are left out of dev's to compare
  # with: here every one, so that it must run none.
  cp "$copy/tools/matrix" "$work/matrix.sh"
  sed -i "s|^declare -A left_out=(.*|declare -A left_out=([\"dev-clang\"]='.')|" "$copy/tools/matrix"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "status when a preset runs tests it leaves out" "$status" 1
  expect "message when a preset runs tests it leaves out" "$(grep '^tools/matrix: preset' <<<"$err")" \
    "tools/matrix: preset dev-clang does not run dev's tests: > A.passes > B.passes "
  cp "$work/matrix.sh" "$copy/tools/matrix"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_NO_COMMANDS=1 "$copy/tools/matrix" preset:dev
  expect "status without compile commands" "$status" 2
  expect_match "message without compile commands" "$out" "*no compile command for CMakeFiles/word-list.dir/main.cpp.o in build/dev/compile_commands.json*"
  # Packages it cannot install leave it unchecked. It asks for what the runs
  # named need: a native preset's build and tests, and for an architecture's
  # preset its emulator and cross compiler too.
  capture env PATH="$bin:$PATH" STANDIN_NOTHING_INSTALLED=1 STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status when it cannot install" "$status" 2
  for row in "preset:dev:" "preset:cross-s390x: qemu-user g++-s390x-linux-gnu"; do
    rm -f "$work/asked"
    env PATH="$bin:$PATH" STANDIN_NOTHING_INSTALLED=1 STANDIN_ASKED="$work/asked" "$copy/tools/matrix" "${row%:*}" \
      >/dev/null 2>&1 || true
    expect "packages asked for ${row%:*}" "$(tr '\n' ' ' <"$work/asked")" \
      "cmake ninja-build libgtest-dev googletest valgrind g++ clang${row##*:} "
  done
  # An architecture without its preset and targets is a finding.
  printf '%s\n' 'set(word_list_triple sparc64-linux-gnu)' >"$copy/cmake/toolchains/sparc64.cmake"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with a toolchain of its own" "$status" 1
  expect "message with a toolchain of its own" "$err" "tools/matrix: cmake/toolchains/sparc64.cmake has no workflow preset cross-sparc64, or no target in bench/counts.sh"
  rm "$copy/cmake/toolchains/sparc64.cmake"
  # So is one whose architecture has no target, or no way of linking, there.
  cp "$copy/bench/counts.sh" "$work/counts.sh"
  local table
  for table in cross_targets cross_linked; do
    sed -i "/^declare -A $table=/s/(\[aarch64\]=[^ ]* /(/" "$copy/bench/counts.sh"
    capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
    expect "status without aarch64 in $table" "$status" 1
    expect "message without aarch64 in $table" "$err" "tools/matrix: cmake/toolchains/aarch64.cmake has no workflow preset cross-aarch64, or no target in bench/counts.sh"
    cp "$work/counts.sh" "$copy/bench/counts.sh"
  done
  # So is a configure preset that no workflow runs; a workflow preset named
  # that is not there could not be checked.
  cp "$copy/CMakePresets.json" "$work/presets.json"
  sed -i 's|^    {"name": "clang", "hidden": true,|    {"name": "orphan", "inherits": "base"},\n&|' "$copy/CMakePresets.json"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with a configure preset of its own" "$status" 1
  expect "message with a configure preset of its own" "$err" "tools/matrix: configure preset orphan has no workflow preset"
  # Presets that cmake cannot list leave nothing to check.
  echo '{' >"$copy/CMakePresets.json"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with presets cmake cannot list" "$status" 2
  expect "message with presets cmake cannot list" "$(grep '^tools/matrix' <<<"$err")" \
    "tools/matrix: cmake cannot list the presets of CMakePresets.json"
  cp "$work/presets.json" "$copy/CMakePresets.json"
  capture env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:nosuch
  expect "status for a workflow preset not there" "$status" 2
  expect "message for a workflow preset not there" "$err" "tools/matrix: no workflow preset nosuch"
  rm -rf "$copy/build"
  capture env PATH="$bin:$PATH" "$copy/tools/matrix" bogus
  expect "status for an unknown argument" "$status" 2
  expect "message for an unknown argument" "$err" "usage: tools/matrix [presets|compilers|preset:NAME]..."
  expect "builds for an unknown argument" "$(ls "$copy/build" 2>/dev/null)" ""
  rm -rf "$copy"
}

# The compilers' half of the matrix in a world of stand-ins: dpkg-query
# (everything installed), compilers that are scripts (g++-12 and
# clang++-14 the very binaries of g++ and clang++; no c++ and no
# clang++-22), cmake, which writes what CMake's configuration would leave
# that the matrix reads and, for a build, copies in what STANDIN_BUILDS has
# for that build directory (or its default), ctest, whose tests pass but in
# the build STANDIN_FAIL, and valgrind and objdump, which fail for a
# command line that holds the text in the file fails beside it (valgrind runs
# in an environment of its own) or STANDIN_OBJDUMP_FAILS. The builds are
# real: the release build, and a hardened one linked dynamically, which
# misses the static-pie claim, or, where its cache says so, is past the
# targets. Each compiler builds each configuration once: in a run of its
# own, or, as the very binary of a preset's build, in that build, or after
# the presets when no preset's build was made with it. A failed test, a
# hardening claim missed and a count past the targets are each a finding; a
# count or a disassembly that cannot be made leaves its run, or for a
# yardstick the whole matrix, unchecked.
@test "matrix_compilers" {
  local copy=$work/compilers bin=$work/compilers-bin builds=$work/builds name from
  copy_of_sources "$copy"
  mkdir -p "$bin"
  local targets=(--target word-list word-list-hardening-probe word-list-hardening-probe-without-clash-protection)
  (cd "$copy" && cmake --preset release >/dev/null && cmake --build --preset release "${targets[@]}" >/dev/null &&
    cmake -S . -B build/dynamic -G Ninja -D CMAKE_BUILD_TYPE=Release -D WORD_LIST_HARDENED=ON >/dev/null &&
    cmake --build build/dynamic "${targets[@]}" >/dev/null)
  # What the matrix reads of a build, but the compile commands, which the
  # stand-in cmake writes: the program and the objects of it and of its
  # hardening probes.
  for from in release:builds/default dynamic:faulty/clang++-13-release-tests dynamic:faulty/clang++-15-release-tests; do
    mkdir -p "$work/${from#*:}/CMakeFiles"
    cp "$copy/build/${from%:*}"/word-list "$work/${from#*:}"
    cp -R "$copy/build/${from%:*}"/CMakeFiles/word-list{,-hardening-probe,-hardening-probe-without-clash-protection}.dir \
      "$work/${from#*:}/CMakeFiles"
  done
  echo 'WORD_LIST_STATIC_PIE:BOOL=ON' >"$work/faulty/clang++-15-release-tests/CMakeCache.txt"
  rm -rf "$copy/build"
  standins "$bin" matrix/dpkg-query matrix/valgrind matrix/objdump matrix/cmake matrix/ctest
  for name in g++ clang++ g++-11 clang++-13 clang++-15 clang++-16 clang++-19; do
    cp tests/scripts/standins/matrix/compiler "$bin/$name"
  done
  ln -s g++ "$bin/g++-12" && ln -s clang++ "$bin/clang++-14"
  echo 'no such text' >"$bin/fails"
  local presets=(preset:dev preset:dev-clang preset:release-tests preset:asan) path
  path=$bin:$(path_without c++ clang++-22)
  capture env PATH="$path" STANDIN_BUILDS="$builds" "$copy/tools/matrix" "${presets[@]}" compilers
  expect status "$status" 0
  # The table, with spaces squeezed and each count of instructions a C.
  local rows=("preset dev|dynamic|2|" "preset dev-clang|dynamic|2|" "preset release-tests|static-pie|2|C"
    "preset asan|dynamic|2|")
  for name in g++-11 clang++-13 clang++-15 clang++-16 clang++-19 clang++-22; do
    rows+=("$name dev|dynamic|2|" "$name release-tests|static-pie|2|C" "$name asan|dynamic|2|")
  done
  rows+=("g++-12 dev = dev|dynamic|2|" "g++-12 release-tests = release-tests|static-pie|2|C"
    "g++-12 asan = asan|dynamic|2|" "clang++-14 dev = dev-clang|dynamic|2|"
    "clang++-14 release-tests|static-pie|2|C" "clang++-14 asan|dynamic|2|")
  expect table "$(sed -n '/^| build /,/^$/p' <<<"$out" | tail -n +3 | sed 's/ *| */|/g; s/^|//; s/|$//; s/|[0-9][0-9]*$/|C/')" \
    "$(printf '%s\n' "${rows[@]}")"
  expect_match "start-up row" "$(grep '^| x86-64 ' <<<"$out")" "| x86-64 *| static-pie *| *[0-9]* |*"
  expect "shared builds shown" "$(grep -c '^== .*: the build of preset ' <<<"$out")" 4
  # Findings in three runs, one of each kind, and two runs unchecked; the
  # runs end in any order.
  rm -rf "$copy/build"
  mv "$work/faulty"/* "$builds"
  echo 'clang++-19-release-tests/word-list' >"$bin/fails"
  capture env PATH="$path" STANDIN_BUILDS="$builds" STANDIN_FAIL=g++-11-asan \
    STANDIN_OBJDUMP_FAILS=clang++-16-release-tests "$copy/tools/matrix" "${presets[@]}" compilers
  expect "status with findings and runs unchecked" "$status" 2
  expect "findings" "$(sed -n 's/^tools\/matrix: findings in: //p' <<<"$err" | sed 's/, /\n/g' | sort)" \
    $'clang++-13 release-tests\nclang++-15 release-tests\ng++-11 asan'
  expect "runs unchecked" "$(sed -n 's/^tools\/matrix: could not check: //p' <<<"$err" | sed 's/, /\n/g' | sort)" \
    $'clang++-16 release-tests (status 2)\nclang++-19 release-tests (status 2)'
  expect_match "failed tests" "$out" "*tools/matrix: tests failed in build/matrix/g++-11-asan*"
  expect_match "hardening missed" "$out" "*tools/matrix: build/matrix/clang++-13-release-tests/word-list *"
  expect_match "past the targets" "$out" \
    "*tools/matrix: build/matrix/clang++-15-release-tests: release start-up * instructions, past the targets*"
  # Without a yardstick's count nothing is built.
  for name in /bin/echo /bin/true; do
    rm -rf "$copy/build"
    echo "$name" >"$bin/fails"
    capture env PATH="$path" STANDIN_BUILDS="$builds" "$copy/tools/matrix" "${presets[@]}" compilers
    expect "status without a count of $name" "$status" 2
    expect_match "message without a count of $name" "$err" "bench/counts.sh: no instruction count for $name*\(valgrind's status 1\)"
    expect "builds without a count of $name" "$(ls "$copy/build" 2>/dev/null)" ""
  done
  rm -rf "$copy" "$builds" "$work/faulty"
}

# HACKING.md's table of Debian 12's compilers names those tools/matrix
# builds with.
@test "matrix_compilers_match_hacking" {
  local listed named
  listed=$(sed -n 's/^compilers=(\(.*\))$/\1/p' tools/matrix)
  named=$(common doc_block HACKING.md matrix-compilers | awk -F' *[|] *' '
    $2 == "GCC" { c = "g++-" } $2 == "Clang" { c = "clang++-" }
    c { n = split($3, v, ", "); for (i = 1; i <= n; i++) { printf "%s%s%s", s, c, v[i]; s = " " }; c = "" }')
  expect "compilers in HACKING.md" "$named" "$listed"
}

# A compiler row shares a preset's build only when CMake found the very
# binary the row names: links resolved, another binary or no build is not
# the same.
# bats test_tags=covers:tools-common
@test "matrix_same_compiler" {
  local bin=$work/compilers build=$work/built
  mkdir -p "$bin/real" "$build/CMakeFiles/3.25.1"
  cp tests/scripts/standins/matrix/compiler "$bin/real/cc-1"
  cp tests/scripts/standins/matrix/compiler "$bin/cc-other"
  ln -s real/cc-1 "$bin/cc"
  ln -s cc "$bin/cc-link"
  echo "set(CMAKE_CXX_COMPILER \"$bin/cc\")" >"$build/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake"
  local given
  for given in cc-link:0 cc-other:1 cc-missing:1; do
    capture env PATH="$bin:$PATH" bash -c "source tools/common.sh && same_compiler '$build' ${given%:*}"
    expect "same compiler as ${given%:*}" "$status" "${given#*:}"
  done
  capture env PATH="$bin:$PATH" bash -c "source tools/common.sh && same_compiler '$work/nothing-built' cc"
  expect "same compiler with no build" "$status" 1
}

# The matrix counts the tests that passed, each by its own line: ctest's
# summary counts a skipped test among them.
# bats test_tags=covers:tools-common
@test "matrix_counts_passed_tests" {
  printf '%s\n' \
    '1/5 Test #1: A.passes ...........   Passed    0.01 sec' \
    '2/5 Test #2: A.fails ............***Failed    0.01 sec' \
    '3/5 Test #3: A.skipped ..........***Skipped   0.01 sec' \
    '4/5 Test #4: A.not_run ..........***Not Run   0.00 sec' \
    ' 5/5 Test  #5: B.passes # GetParam() = x ...   Passed    0.02 sec' \
    '' '80% tests passed, 1 tests failed out of 5' >"$work/ctest.log"
  capture bash -c "source tools/common.sh && passed_tests '$work/ctest.log'"
  expect passed "$out" 2
  : >"$work/ctest.log"
  capture bash -c "source tools/common.sh && passed_tests '$work/ctest.log'"
  expect "passed in an empty log" "$out" 0
  expect "status for an empty log" "$status" 0
}
