#!/usr/bin/env bats
# Cases of tools/check's usage, its gates' decisions and what they need.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

@test "check_usage" {
  capture tools/check memcheck elff
  expect status "$status" 2
  expect_match message "$err" "usage: tools/check *"
  capture tools/check --passed
  expect "status of --passed without kinds" "$status" 2
  expect_match "message of --passed without kinds" "$err" "usage: tools/check *"
  capture tools/check --passed check,script format
  expect "status of --passed with a gate" "$status" 0
}

# --list takes no other argument.
@test "check_list_takes_no_gate" {
  capture tools/check --list
  expect "status of --list" "$status" 0
  capture tools/check --list memcheck
  expect "status of --list with a gate" "$status" 2
}

# Every gate of tools/check without a tool it needs: 2, naming the package.
# bats test_tags=covers:bench-startup,covers:tools-common
@test "check_missing_tool" {
  local missing gate tool package
  for missing in memcheck:valgrind:valgrind tidy:clang-tidy:clang-tidy cppcheck:cppcheck:cppcheck \
    format:clang-format:clang-format shellcheck:shellcheck:shellcheck shfmt:shfmt:shfmt pyflakes:pyflakes3:pyflakes3 \
    black:black:black elf:objdump:binutils \
    plain:readelf:binutils man:groff:groff-base relink:ninja:ninja-build reproducible:faketime:faketime \
    elf:make:make elf:clang++:clang tidy:clang++:clang reproducible:cmp:diffutils \
    startup:strace:strace:bench/startup.sh startup:hyperfine:hyperfine:bench/startup.sh \
    startup:time:time:bench/startup.sh; do
    IFS=: read -r gate tool package who <<<"$missing"
    capture env PATH="$(path_without "$tool")" tools/check "$gate"
    expect "status of $gate without $tool" "$status" 2
    expect "message of $gate without $tool" "$err" "${who:-$gate}: needs $tool, from Debian's package $package"
  done
}

# The plain gate checks the packagers' build as a plain configure makes
# it, whatever flags and compiler the caller's environment names.
@test "check_plain_clears_build_environment" {
  local copy=$work/plain
  copy_of_sources "$copy"
  capture env CXXFLAGS="-O0 -DFROM_ENVIRONMENT" LDFLAGS=-Wl,-z,execstack CXX=clang++ "$copy/tools/check" plain
  expect status "$status" 0
  expect "compiler of the packagers' build" \
    "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$copy/build/plain/CMakeCache.txt")" /usr/bin/c++
  rm -rf "$copy"
}

# The elf gate's builds each name their compiler and flags: the caller's
# are none of theirs. A stand-in cmake that fails every configuration
# says what environment each was given.
@test "check_elf_clears_build_environment" {
  local bin=$work/elf-cmake
  standins "$bin" gates/cmake
  capture env PATH="$bin:$PATH" STANDIN=environment STANDIN_ENV="$work/elf-env" CXXFLAGS=-DFROM_ENVIRONMENT \
    LDFLAGS=-Wl,-z,execstack CXX=clang++ tools/check elf
  expect "environment of each build" "$(<"$work/elf-env")" \
    "$(printf 'CXXFLAGS unset, LDFLAGS unset, CXX unset\n%.0s' 1 2 3 4 5 6 7)"
}

# CMake writes C++ files of its own into a build directory, whatever its
# name; they are not the project's, and the copy is no git checkout.
# bats test_tags=covers:tools-common
@test "check_format_skips_build_directories" {
  copy_of_sources "$work/format"
  (cd "$work/format" && cmake -S . -B build-ninja -G Ninja >/dev/null)
  capture bash -c "cd '$work/format' && source tools/common.sh && project_files"
  expect "files from build-ninja" "$(grep -c '^build-ninja/' <<<"$out")" 0
  expect "main.cpp listed" "$(grep -cx 'main.cpp' <<<"$out")" 1
  capture "$work/format/tools/check" format
  expect status "$status" 0
  rm -rf "$work/format"
}

# With --fail-fast the elf gate stops at the first build with a finding,
# and goes on through those without one: main.cpp compiled without the stack
# protector in every build is reported for the first alone, and in the None
# build alone, the last, it is found there, and nothing else in the others,
# in a path with a space. Each fault: the builds that have it (a CMake
# condition), then the builds made and those reported.
@test "check_elf_fail_fast" {
  local dir="$work/fail fast" all=(build/hardened-MinSizeRel build/hardened-None build/hardened-RelWithDebInfo
    build/release build/release-clang build/release-make build/release-no-pie) fault when made reported
  for fault in "TRUE:build/release:build/release" \
    "CMAKE_BUILD_TYPE STREQUAL None:${all[*]}:build/hardened-None"; do
    IFS=: read -r when made reported <<<"$fault"
    copy_of_sources "$dir"
    printf 'if(%s)\n  target_compile_options(word-list PRIVATE -fno-stack-protector)\nendif()\n' "$when" \
      >>"$dir/CMakeLists.txt"
    capture "$dir/tools/check" --fail-fast elf
    expect "status for a fault where $when" "$status" 1
    expect "builds made for a fault where $when" "$(cd "$dir" && echo build/*)" "$made"
    expect "builds reported for a fault where $when" \
      "$(sed -n 's|^elf: \(build/[^/]*\)/word-list .*|\1|p' <<<"$err" | sort -u | tr '\n' ' ')" "$reported "
    rm -rf "$dir"
  done
  # Side by side, a build that cannot be built is the one finding: the
  # others, the faulty None build among them, are not read.
  copy_of_sources "$dir"
  local option
  for option in "CMAKE_BUILD_TYPE STREQUAL None:-fno-stack-protector" \
    'CMAKE_GENERATOR STREQUAL "Unix Makefiles":-fno-such-option'; do
    printf 'if(%s)\n  target_compile_options(word-list PRIVATE %s)\nendif()\n' "${option%:*}" "${option##*:}" \
      >>"$dir/CMakeLists.txt"
  done
  capture "$dir/tools/check" elf
  expect "status with a build that cannot be built" "$status" 1
  expect "findings with a build that cannot be built" "$(grep '^elf: ' <<<"$err")" \
    "elf: cannot configure or build build/release-make"
  rm -rf "$dir"
  # An objdump that cannot read the first build has checked nothing.
  copy_of_sources "$dir"
  standins "$work/objdump" gates/objdump
  capture env PATH="$work/objdump:$PATH" "$dir/tools/check" --fail-fast elf
  expect "status with a failing objdump" "$status" 2
  expect "message with a failing objdump" "$(tail -n 1 <<<"$err")" \
    "objdump cannot read what it is given, or printed nothing: objdump -dr --disassemble=main build/release/CMakeFiles/word-list.dir/main.cpp.o"
  rm -rf "$dir"
}

# With nothing to check a gate has not checked: tools/ alone, in a
# directory with no C++ file.
@test "check_nothing_to_check" {
  mkdir -p "$work/empty"
  cp -r tools "$work/empty"
  capture "$work/empty/tools/check" format
  expect status "$status" 2
  expect message "$err" "format: no C++ files found to check"
  rm -rf "$work/empty/tools"
  mkdir -p "$work/empty/tools"
  cp tools/check tools/supervise "$work/empty/tools"
  cp tests/scripts/standins/gates/common.sh "$work/empty/tools/common.sh"
  capture "$work/empty/tools/check" shellcheck
  expect "status with no shell script" "$status" 2
  expect "message with no shell script" "$err" "shellcheck: no shell scripts found to check"
  capture "$work/empty/tools/check" shfmt
  expect "status of shfmt with no shell script" "$status" 2
  expect "message of shfmt with no shell script" "$err" "shfmt: no shell scripts found to check"
  local gate
  for gate in pyflakes black; do
    capture "$work/empty/tools/check" "$gate"
    expect "status of $gate with no Python file" "$status" 2
    expect "message of $gate with no Python file" "$err" "$gate: no Python files found to check"
  done
  # Alone, it runs the quality gates, memcheck first, and none of the other
  # entry points; here it stops at once, as the dev build cannot be made.
  capture "$work/empty/tools/check"
  expect "status of the quality gates with nothing to build" "$status" 2
  expect "first of the quality gates" "$out" "== memcheck"
  rm -rf "$work/empty"
}

# A build that cannot be configured (a library missing, say) leaves the
# gates that need it unchecked: a stand-in cmake that fails to configure.
@test "check_cannot_configure" {
  local bin=$work/failing-cmake gate
  standins "$bin" gates/cmake
  for gate in memcheck:dev tidy:dev-clang cppcheck:dev; do
    capture env PATH="$bin:$PATH" STANDIN=no_gtest tools/check "${gate%:*}"
    expect "status of ${gate%:*}" "$status" 2
    expect "message of ${gate%:*}" "$(tail -n 1 <<<"$err")" \
      "${gate%:*}: cannot configure the ${gate#*:} build, so nothing was checked"
  done
}

# Each gate's own decisions and tools/check's verdict on them, with
# stand-ins for the tools a gate reads, each in a directory of its own, as
# STANDIN says (a mode, a status, or a status per call), in a copy; without
# a stand-in, the real tools, on the unchanged sources. A tool's findings
# are 1, a tool that ends otherwise 2, and so is a gate that a failing
# command stopped (under set -e, with that command's status), findings or
# not; an entry point's own 1 and 2 stay as they are.
@test "check_gate_decisions" {
  local copy=$work/decisions bin=$work/decisions-bin row gate tools mode expected message tool path
  copy_of_sources "$copy"
  for tool in cmake valgrind cppcheck clang-tidy readelf cmp shellcheck shfmt ninja clang-format groff pyflakes3 black \
    man lexgrog; do
    standins "$bin/$tool" "gates/$tool"
  done
  # Entry points of their own, in the copy.
  cp tests/scripts/standins/gates/startup.sh "$copy/bench/startup.sh"
  cp tests/scripts/standins/gates/tools_test.sh "$copy/tests/tools_test.sh"
  for row in "memcheck:cmake valgrind:clean:0:" "memcheck:cmake valgrind:errors:1:memcheck: valgrind has findings, above" \
    "memcheck:cmake valgrind:nolog:2:memcheck: valgrind wrote no log, so it did not check" \
    "memcheck:cmake valgrind:crash:2:memcheck: valgrind ended with status 139, so it did not check" \
    'memcheck:cmake valgrind:in_use:1:memcheck: not "in use at exit: 240 bytes in 6 blocks"' \
    "memcheck:cmake valgrind:records:1:40 bytes in 1 blocks are indirectly lost" \
    "memcheck:cmake:build_fails:2:memcheck: the dev build fails, so nothing was checked" \
    "cppcheck:cmake cppcheck:0 0:0:" "cppcheck:cmake cppcheck:1 0:1:cppcheck: cppcheck has findings, above" \
    "cppcheck:cmake cppcheck:0 1:1:cppcheck: cppcheck has findings, above" \
    "cppcheck:cmake cppcheck:139 0:2:cppcheck: cppcheck ended with status 139, so it did not check" \
    "tidy:cmake clang-tidy:generated:0:" "tidy:cmake clang-tidy:nolist:2:tidy: clang-tidy cannot list its checks for *" \
    "tidy:cmake clang-tidy:without-bugprone:1:tidy: no bugprone-* checks on for *; is its .clang-tidy read?" \
    "tidy:cmake clang-tidy:without-cppcoreguidelines:1:tidy: no cppcoreguidelines-* checks on for *; is its .clang-tidy read?" \
    "tidy:cmake clang-tidy:without-modernize:1:tidy: no modernize-* checks on for *; is its .clang-tidy read?" \
    "tidy:cmake clang-tidy:without-performance:1:tidy: no performance-* checks on for *; is its .clang-tidy read?" \
    "tidy:cmake clang-tidy:without-readability:1:tidy: no readability-* checks on for *; is its .clang-tidy read?" \
    "shellcheck:shellcheck::0:" "shellcheck:shellcheck:1:1:shellcheck: shellcheck has findings, above" \
    "shellcheck:shellcheck:3:2:shellcheck: shellcheck ended with status 3, so it did not check" \
    "format:clang-format:0:0:" "format:clang-format:1:1:format: clang-format has findings, above" \
    "format:clang-format:134:2:format: clang-format ended with status 134, so it did not check" \
    "shfmt:shfmt:0:0:" "shfmt:shfmt:1:1:shfmt: shfmt has findings, above" \
    "shfmt:shfmt:2:2:shfmt: shfmt ended with status 2, so it did not check" \
    "pyflakes:pyflakes3:0:0:" "pyflakes:pyflakes3:1:1:pyflakes: pyflakes3 has findings, above" \
    "pyflakes:pyflakes3:2:2:pyflakes: pyflakes3 ended with status 2, so it did not check" \
    "black:black:0:0:" "black:black:1:1:black: black has findings, above" \
    "black:black:123:2:black: black ended with status 123, so it did not check" \
    "man:groff:0:1:man: groff warns: what groff says" "man:man::1:man: man warns: what man says" \
    "man:lexgrog::1:man: lexgrog reads no NAME line: build/release/word-list.1: parse failed" \
    "man:groff:1:2:tools/check: man stopped where a command failed (status 1), so it did not check" \
    "relink:cmake:build_fails:2:tools/check: relink stopped where a command failed (status 1), so it did not check" \
    "startup::0:0:what startup.sh says" "startup::1:1:startup: bench/startup.sh --check has findings, above" \
    "startup::2:2:what startup.sh says" \
    "startup::139:2:startup: bench/startup.sh --check ended with status 139, so it did not check" \
    "scripts::0:0:ran with $copy/tools/awk-twice on: " "scripts::1:1:scripts: tests/tools_test.sh has findings, above" \
    "scripts::2:2:ran with $copy/tools/awk-twice on: " \
    "scripts::139:2:scripts: tests/tools_test.sh ended with status 139, so it did not check" \
    "plain:readelf::2:readelf cannot read what it is given, or printed nothing: readelf -lW build/plain/word-list" \
    "plain:::0:" "reproducible:::0:" \
    "reproducible:cmp:1:1:reproducible: two release builds give different word-list.1" \
    "reproducible:cmp:2:2:reproducible: cmp cannot compare the two builds' word-list, so it did not check" \
    "relink:::0:" "relink:ninja::2:ninja cannot read what it is given, or printed nothing: ninja -C build/release -t commands word-list"; do
    IFS=: read -r gate tools mode expected message <<<"$row"
    path=$PATH
    for tool in $tools; do path=$bin/$tool:$path; done
    rm -f "$bin/cppcheck/calls"
    capture env PATH="$path" STANDIN="$mode" "$copy/tools/check" "$gate"
    expect "status of $gate with [$tools] as [$mode]" "$status" "$expected"
    expect_match "message of $gate with [$tools] as [$mode]" "$(tail -n 1 <<<"$err")" "$message"
  done
  # The gate hands shellcheck a script, a sourced one, a file of cases, their
  # helpers and a stand-in.
  capture env PATH="$bin/shellcheck:$PATH" STANDIN=0 "$copy/tools/check" shellcheck
  expect "files shellcheck reads" \
    "$(grep -cx 'tools/check\|tools/common.sh\|tests/scripts/harness.bats\|tests/scripts/helpers.bash\|tests/scripts/standins/apt/apt-get' \
      "$bin/shellcheck/given")" 5
  # The format gate reads every C++ file, the headers included, and
  # nothing else (nor what the builds above left).
  capture env PATH="$bin/clang-format:$PATH" STANDIN=0 "$copy/tools/check" format
  expect "files clang-format reads" "$(grep -v '^--' "$bin/clang-format/given" | sort)" \
    "$(cd "$copy" && find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)"
  # The Python gates read every Python file, the launchers included, and
  # nothing else.
  local python
  python=$(cd "$copy" && printf '%s\n' tools/mutants tools/generate-mutants tools/mutation/*.py tests/mutation/*.py | sort)
  capture env PATH="$bin/pyflakes3:$PATH" STANDIN=0 "$copy/tools/check" pyflakes
  expect "files pyflakes3 reads" "$(sort "$bin/pyflakes3/given")" "$python"
  capture env PATH="$bin/black:$PATH" STANDIN=0 "$copy/tools/check" black
  expect "files black reads" "$(grep -v '^--' "$bin/black/given" | sort)" "$python"
  # The scripts' tests run once, with tools/awk-twice as awk. The cases
  # where mawk and GNU awk answer a program differently run again with GNU
  # awk alone, each named once, and decide; a difference outside any case
  # is a finding; no awk run at all is no check; without GNU awk, no run.
  # shellcheck disable=SC2016 # awk's program
  local differing=(STANDIN_AWK='{ print length($0) }' STANDIN_CASE=a_case)
  capture env STANDIN=0 "${differing[@]}" "$copy/tools/check" scripts
  expect "status and runs where a case's awks differ" "$status"$'\n'"$err" \
    "0"$'\n'"ran with $copy/tools/awk-twice on: "$'\n'"ran with $(type -P gawk) on: a_case"
  capture env STANDIN=0 STANDIN_NAMED=1 "${differing[@]}" "$copy/tools/check" scripts
  expect "status where a case fails with GNU awk alone" "$status" 1
  # shellcheck disable=SC2016 # awk's program
  capture env STANDIN=0 STANDIN_AWK='{ print length($0) }' "$copy/tools/check" scripts
  expect_match "status and message where the harness's awks differ" "$status $err" \
    "1 *scripts: mawk and GNU awk differ in the harness: awk { print length(\$0) }*"
  capture env STANDIN=0 STANDIN_AWK= "$copy/tools/check" scripts
  expect "status and message where no case runs awk" "$status $(tail -n 1 <<<"$err")" \
    "2 scripts: no case ran awk, so mawk and GNU awk were not compared"
  capture env PATH="$(path_without gawk)" STANDIN=0 "$copy/tools/check" scripts
  expect "status of scripts without gawk" "$status" 2
  expect "message of scripts without gawk" "$err" "scripts: needs gawk, from Debian's package gawk"
  # A manual page that names the time zone it was configured in: the second
  # build's own differs from the caller's.
  # shellcheck disable=SC2016 # CMake's $ENV{TZ}, read by CMake
  sed -i 's|^configure_file(doc/word-list.1.in word-list.1 @ONLY)$|set(PROJECT_VERSION "$ENV{TZ}")\n&|' \
    "$copy/CMakeLists.txt"
  capture env TZ=UTC "$copy/tools/check" reproducible
  expect "status of reproducible with the time zone in the page" "$status" 1
  expect "message of reproducible with the time zone in the page" "$err" \
    "reproducible: two release builds give different word-list.1"
  cp CMakeLists.txt "$copy/CMakeLists.txt"
  # A program whose link does not depend on its stamp: the stamp is right,
  # and still the relink is a finding.
  # shellcheck disable=SC2016 # a CMake variable, matched as it stands
  sed -i '/APPEND PROPERTY LINK_DEPENDS \${word_list_runtime_stamp}/d' "$copy/cmake/Hardening.cmake"
  capture "$copy/tools/check" relink
  expect "status of relink when the link ignores its stamp" "$status" 1
  expect_match "message of relink when the link ignores its stamp" "$err" \
    "relink: build/release/word-list does not relink after a runtime file changed: *"
  rm -rf "$copy"
}

# clang-tidy or shellcheck that crashes has not checked: the gate neither
# passes nor reports a finding. Every clang-tidy begun, on each file
# but the one it crashes on, ends before the gate does, however many run
# at once.
@test "check_tidy_crash" {
  local others
  copy_of_sources "$work/tidy"
  # Every C++ file but the warnings' fixtures, which the gate leaves alone.
  others=$(($(cd "$work/tidy" && find . -path ./tests/warnings -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    wc -l) - 1))
  standins "$work/crashing" gates/clang-tidy gates/shellcheck
  capture env PATH="$work/crashing:$PATH" STANDIN=segv "$work/tidy/tools/check" shellcheck
  expect "status of a crashing shellcheck" "$status" 2
  expect "message of a crashing shellcheck" "$(tail -n 1 <<<"$err")" \
    "shellcheck: shellcheck ended with status 139, so it did not check"
  capture env PATH="$work/crashing:$PATH" STANDIN=crash STANDIN_ENDED="$work/ended" \
    "$work/tidy/tools/check" tidy
  expect status "$status" 2
  expect message "$(tail -n 1 <<<"$err")" \
    "tidy: clang-tidy crashed or could not run on main.cpp (status 134), so it did not check"
  # Every other clang-tidy ended before the gate did.
  expect "clang-tidy runs ended with the gate" "$(wc -l <"$work/ended")" "$others"
  rm -rf "$work/tidy"
}
