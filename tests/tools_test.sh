#!/usr/bin/env bash
# Tests of the project's own scripts: each decision they make, both ways.
# Where a real tool cannot be made to answer as a case needs, a stand-in on
# PATH answers for it. Prints "ok NAME" or "not ok NAME" for each case (its
# reasons before), and ends with "N passed, N failed" (", N skipped" when
# some were). Exits 1 when a case fails, 2 when one could not check: a case
# that needs root when not root (skipped), one whose own set-up failed, an
# unknown case. A case that has not ended after case_limit seconds, many
# times what the slowest takes on a loaded machine of 2 cores, fails: a
# script it runs hangs. When a case ends, so does every process it started.
#   tests/tools_test.sh [CASE...]
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
# Any other way out than the verdict below or a usage error is a step of the
# harness that failed (a case's own set-up, under set -e): status 2, never 1.
current=setup verdict='' case_limit=900
# shellcheck disable=SC2154 # assigned in the same trap, which shellcheck does not follow
trap 'code=$?
  rm -rf "$work"
  if [[ -z $verdict ]] && ((code != 0)); then
    echo "tests/tools_test.sh: $current: a step of the harness failed, status $code" >&2
    exit 2
  fi' EXIT

failed=()
# expect WHAT ACTUAL EXPECTED: one assertion of the current case.
expect() {
  if [[ $2 != "$3" ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %q\n' "$current" "$1" "$2" "$3"
    failed+=("$current")
  fi
}
# expect_match WHAT ACTUAL GLOB
expect_match() {
  # shellcheck disable=SC2053
  if [[ $2 != $3 ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %s\n' "$current" "$1" "$2" "$3"
    failed+=("$current")
  fi
}

# run COMMAND...: its status, standard output and standard error in status,
# out and err, whatever the status.
run() {
  status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(<"$work/out") err=$(<"$work/err")
}

# Stand-ins for dpkg-query, apt-cache and apt-get. The packages installed
# are those in STANDIN_INSTALLED, those apt's lists have in
# STANDIN_CANDIDATES; apt-get only logs its arguments to STANDIN_LOG, and
# fails with apt's status 100 when its first is STANDIN_APT_FAILS. Like
# the real apt-cache, the stand-in writes its answer line by line, and goes
# on long past the line a reader looks for, so that a reader that stops
# early leaves it to die of SIGPIPE.
standins=$work/standins
mkdir -p "$standins"
cat >"$standins/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package=${!#}
if [[ " $STANDIN_INSTALLED " == *" $package "* ]]; then
  printf 'install ok installed'
else
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
EOF
cat >"$standins/apt-cache" <<'EOF'
#!/usr/bin/env bash
package=$2
echo "$package:"
echo "  Installed: (none)"
if [[ " $STANDIN_CANDIDATES " == *" $package "* ]]; then
  echo "  Candidate: 1.0-1"
  echo "  Version table:"
  for ((i = 0; i < 20000; i++)); do echo "     1.0-1 500 http://deb.example/debian bookworm/main"; done
else
  echo "  Candidate: (none)"
fi
EOF
cat >"$standins/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STANDIN_LOG"
[[ $1 != "${STANDIN_APT_FAILS-}" ]] || exit 100
EOF
chmod +x "$standins"/*

# install_missing INSTALLED CANDIDATES PACKAGE...: tools/install-missing
# with the stand-ins, started through the command in the array as when it
# is set; what apt-get was asked in log.
# The script runs from a copy in the work directory, which another user can
# reach wherever the checkout is.
as=()
cp tools/install-missing "$work/install-missing"
install_missing() {
  local installed=$1 candidates=$2
  shift 2
  : >"$work/apt.log"
  run env PATH="$standins:$PATH" STANDIN_INSTALLED="$installed" STANDIN_CANDIDATES="$candidates" \
    STANDIN_LOG="$work/apt.log" "${as[@]}" "$work/install-missing" "$@"
  log=$(<"$work/apt.log")
}

case_install_nothing_missing() {
  install_missing "cmake g++" "" cmake g++
  expect status "$status" 0
  expect "apt-get calls" "$log" ""
}

case_install_missing_with_candidate() {
  install_missing "cmake" "g++ ninja-build" cmake g++ ninja-build
  expect status "$status" 0
  expect "apt-get calls" "$log" $'apt-get update\napt-get install -y --no-install-recommends g++ ninja-build'
}

# apt-get failing stops it there, with apt's status.
case_install_missing_update_fails() {
  STANDIN_APT_FAILS=update install_missing "cmake" "g++" cmake g++
  expect status "$status" 100
  expect "apt-get calls" "$log" "apt-get update"
}

case_install_missing_without_candidate() {
  install_missing "" "g++" g++ clang-99 cmake
  expect status "$status" 1
  expect "apt-get calls" "$log" "apt-get update"
  expect_match message "$err" "tools/install-missing: no source in apt's lists has clang-99 cmake; *bookworm-security*"
}

case_install_missing_not_root() {
  chmod -R a+rX "$work"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  install_missing "cmake" "g++" cmake g++
  as=()
  expect status "$status" 1
  expect "apt-get calls" "$log" ""
  expect message "$err" "tools/install-missing: as root: apt-get install --no-install-recommends g++"
}

# needs COMMAND PACKAGE: a case that cannot run without the command says
# which package has it (status 2, as a step of the harness).
needs() {
  type -P "$1" >/dev/null || { echo "$current: needs $1, from Debian's package $2" >&2; exit 2; }
}

# The compiler of HACKING's personal preset.
personal_compiler() {
  awk '/^## Personal presets/ { on = 1 } on' HACKING.md | sed -n 's/.*"CMAKE_CXX_COMPILER": "\([^"]*\)".*/\1/p'
}

# A copy of the sources, outside any git checkout, at the path given.
copy_of_sources() {
  (source tools/common.sh && copy_sources "$1")
}

# path_without TOOL...: a PATH with every command of this machine's but the
# ones named.
path_without() {
  # Named for the tools left out, without a space: Debian's valgrind runs
  # itself again by a path it does not quote.
  local name dir tool bin
  printf -v name '%s-' "$@"
  dir=$work/path-without-${name%-}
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

case_check_usage() {
  run tools/check memcheck elff
  expect status "$status" 2
  expect_match message "$err" "usage: tools/check *"
  run tools/check --passed
  expect "status of --passed without kinds" "$status" 2
  expect_match "message of --passed without kinds" "$err" "usage: tools/check *"
  run tools/check --passed check,script format
  expect "status of --passed with a gate" "$status" 0
}

# HACKING's table of gates names tools/check's gates, in their order, and
# --list takes no other argument.
case_check_list_matches_hacking() {
  run tools/check --list
  expect "status of --list" "$status" 0
  # shellcheck disable=SC2016 # backquotes to match, not a command
  expect "gates in HACKING.md's table" "$(grep -o '^| `tools/check [a-z]*`' HACKING.md | sed 's/.* //; s/`$//')" \
    "$(awk '{ print $1 }' <<<"$out")"
  run tools/check --list memcheck
  expect "status of --list with a gate" "$status" 2
}

# The gates with no directory for their work (TMPDIR not there): 2, saying
# so, before they install, build or check anything.
case_gates_without_a_work_directory() {
  local row command message
  printf '%s\t%s\t%s\t%s\t%s\n' seen README.md '# word-list' '# word list' 'script matrix_counts_passed_tests' \
    >"$work/table.tsv"
  for row in "tools/check shellcheck" "tools/matrix preset:dev" "bench/startup.sh --counted" \
    "tools/mutants --table $work/table.tsv"; do
    read -ra command <<<"$row"
    message="${command[0]}: cannot make a work directory"
    run env TMPDIR="$work/none" "${command[@]}"
    expect "status: $message" "$status" 2
    expect "last words: $message" "${err##*$'\n'}" "$message"
  done
}

# Every gate of tools/check without a tool it needs: 2, naming the package.
case_check_missing_tool() {
  local missing gate tool package
  for missing in memcheck:valgrind:valgrind tidy:clang-tidy:clang-tidy cppcheck:cppcheck:cppcheck \
    format:clang-format:clang-format shellcheck:shellcheck:shellcheck elf:objdump:binutils \
    plain:readelf:binutils man:groff:groff-base relink:ninja:ninja-build reproducible:faketime:faketime \
    elf:make:make elf:clang++:clang tidy:clang++:clang reproducible:cmp:diffutils \
    startup:strace:strace:bench/startup.sh startup:hyperfine:hyperfine:bench/startup.sh \
    startup:time:time:bench/startup.sh; do
    IFS=: read -r gate tool package who <<<"$missing"
    run env PATH="$(path_without "$tool")" tools/check "$gate"
    expect "status of $gate without $tool" "$status" 2
    expect "message of $gate without $tool" "$err" "${who:-$gate}: needs $tool, from Debian's package $package"
  done
}

# CMake writes C++ files of its own into a build directory, whatever its
# name; they are not the project's, and the copy is no git checkout.
case_check_format_skips_build_directories() {
  copy_of_sources "$work/format"
  (cd "$work/format" && cmake -S . -B build-ninja -G Ninja >/dev/null)
  run bash -c "cd '$work/format' && source tools/common.sh && project_files"
  expect "files from build-ninja" "$(grep -c '^build-ninja/' <<<"$out")" 0
  expect "main.cpp listed" "$(grep -cx 'main.cpp' <<<"$out")" 1
  run "$work/format/tools/check" format
  expect status "$status" 0
  rm -rf "$work/format"
}

# In a checkout, a file deleted but not yet committed is no file of the
# project's, nor one git ignores: the copy of the sources as they stand
# leaves both out. A checkout of its own, so that the harness's own copy
# does not hang on what it tests.
case_copy_sources_after_a_deletion() {
  needs git git
  local checkout=$work/checkout
  mkdir -p "$checkout/src"
  echo 'build/' >"$checkout/.gitignore"
  echo 'int main() {}' >"$checkout/src/main.cpp"
  echo '# notes' >"$checkout/README.md"
  (cd "$checkout" && git init -q && git add -A &&
    git -c user.name=t -c user.email=t@example.org commit -qm sources && rm README.md &&
    mkdir build && touch build/ignored untracked.txt)
  run bash -c "cd '$checkout' && source '$PWD/tools/common.sh' && copy_sources '$work/copied'"
  expect status "$status" 0
  expect "files copied" "$(cd "$work/copied" && find . -type f | sort)" \
    $'./.gitignore\n./src/main.cpp\n./untracked.txt'
  rm -rf "$checkout" "$work/copied"
}

# With --fail-fast the elf gate stops at the first build with a finding,
# and goes on through those without one: main.cpp compiled without the stack
# protector in every build is reported for the first alone, and in the None
# build alone, the last, it is found there, and nothing else in the others,
# in a path with a space. Each fault: the builds that have it (a CMake
# condition), then the builds made and those reported.
case_check_elf_fail_fast() {
  local dir="$work/fail fast" all=(build/hardened-MinSizeRel build/hardened-None build/hardened-RelWithDebInfo
    build/release build/release-clang build/release-make build/release-no-pie) fault when made reported
  for fault in "TRUE:build/release:build/release" \
    "CMAKE_BUILD_TYPE STREQUAL None:${all[*]}:build/hardened-None"; do
    IFS=: read -r when made reported <<<"$fault"
    copy_of_sources "$dir"
    printf 'if(%s)\n  target_compile_options(word-list PRIVATE -fno-stack-protector)\nendif()\n' "$when" \
      >>"$dir/CMakeLists.txt"
    run "$dir/tools/check" --fail-fast elf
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
  run "$dir/tools/check" elf
  expect "status with a build that cannot be built" "$status" 1
  expect "findings with a build that cannot be built" "$(grep '^elf: ' <<<"$err")" \
    "elf: cannot configure or build build/release-make"
  rm -rf "$dir"
  # An objdump that cannot read the first build has checked nothing.
  copy_of_sources "$dir"
  mkdir -p "$work/objdump"
  printf '%s\n' '#!/bin/sh' 'exit 1' >"$work/objdump/objdump"
  chmod +x "$work/objdump/objdump"
  run env PATH="$work/objdump:$PATH" "$dir/tools/check" --fail-fast elf
  expect "status with a failing objdump" "$status" 2
  expect "message with a failing objdump" "$(tail -n 1 <<<"$err")" \
    "objdump cannot read what it is given, or printed nothing: objdump -dr --disassemble=main build/release/CMakeFiles/word-list.dir/main.cpp.o"
  rm -rf "$dir"
}

# In a copy: a build configured with a PATH of this test's would name its
# tools, gone once the test ends.
case_bench_counted_needs_no_timer() {
  copy_of_sources "$work/bench"
  run env PATH="$(path_without hyperfine time)" "$work/bench/bench/startup.sh" --counted
  expect status "$status" 0
  expect_match targets "$out" "*met:    exactly 3 writes*"
  expect "errors of --counted" "$err" ""
  expect "builds of --counted" "$(ls "$work/bench/build")" release
  run "$work/bench/bench/startup.sh" --bogus
  expect "status of a usage error" "$status" 2
  expect "message of a usage error" "$err" "usage: bench/startup.sh [--check|--counted]"
  run env PATH="$(path_without hyperfine)" "$work/bench/bench/startup.sh" --check
  expect status "$status" 2
  expect message "$err" "bench/startup.sh: needs hyperfine, from Debian's package hyperfine"
  # A strace that fails or counts nothing, a hyperfine that fails: no
  # count, no timing, status 2, never a target met or missed.
  # Each stand-in in a directory of its own: the tools run with an
  # environment of their own.
  local bin=$work/bench-bin row mode
  mkdir -p "$bin/fails" "$bin/empty" "$bin/many" "$bin/untimed" "$bin/unbuilt"
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' 'exit 1' >"$bin/fails/strace"
    printf '%s\n' '#!/bin/sh' 'shift 3; : >"$1"; shift; "$@"' >"$bin/empty/strace"
    printf '%s\n' '#!/bin/sh' 'shift 3' 'printf "100.00 0.000001 0 4 write\n100.00 0.000001 0 18 1 total\n" >"$1"' \
      'shift; "$@"' >"$bin/many/strace"
    printf '%s\n' '#!/bin/sh' 'exit 1' >"$bin/unbuilt/cmake"
    printf '%s\n' '#!/bin/sh' 'exit 1' >"$bin/untimed/hyperfine"
  }
  chmod +x "$bin"/*/*
  for row in "--counted:fails:bench/startup.sh: strace cannot count the system calls of release" \
    "--counted:empty:bench/startup.sh: strace gives no count of the system calls of release" \
    "--check:untimed:bench/startup.sh: hyperfine cannot time the commands" \
    "--counted:unbuilt:bench/startup.sh: cannot build what it measures: cmake --preset release"; do
    IFS=: read -r flag mode expected <<<"$row"
    run env PATH="$bin/$mode:$PATH" "$work/bench/bench/startup.sh" "$flag"
    expect "status of $flag with strace [$mode]" "$status" 2
    expect "message of $flag with strace [$mode]" "$(tail -n 1 <<<"$err")" "$expected"
  done
  # A counted target missed is a finding, and the others are still shown;
  # a program that fails gives no count.
  run env PATH="$bin/many:$PATH" "$work/bench/bench/startup.sh" --counted
  expect "status with 4 writes" "$status" 1
  expect "lines with 4 writes" "$(grep '^MISSED\|^met:    at most' <<<"$out")" \
    $'MISSED: exactly 3 writes\nmet:    at most 19 system calls'
  cp /bin/false "$work/bench/build/release/word-list" 2>/dev/null || true
  run "$work/bench/bench/startup.sh" --counted
  expect "status with a program that fails" "$status" 2
  expect "message with a program that fails" "$err" \
    "bench/counts.sh: no instruction count for build/release/word-list (valgrind's status 1)"
  rm -rf "$work/bench"
}

# A usage error: no architecture, one with no toolchain file, one whose
# toolchain file names no emulator or no triple (in a copy), more than two
# arguments.
case_bench_cross_usage() {
  local copy=$work/cross-usage arguments
  copy_of_sources "$copy"
  grep -v '^set(word_list_qemu ' cmake/toolchains/s390x.cmake >"$copy/cmake/toolchains/no-qemu.cmake"
  grep -v '^set(word_list_triple ' cmake/toolchains/s390x.cmake >"$copy/cmake/toolchains/no-triple.cmake"
  for arguments in "" "sparc64" "no-qemu" "no-triple" "s390x build/cross-s390x extra"; do
    # shellcheck disable=SC2086 # each case's arguments, split into words on purpose
    run "$copy/bench/cross.sh" $arguments
    expect "status for [$arguments]" "$status" 2
    expect_match "message for [$arguments]" "$err" "usage: bench/cross.sh ARCH *s390x*"
  done
  rm -rf "$copy"
}

case_bench_cross_not_built() {
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs s390x-linux-gnu-gcc gcc-s390x-linux-gnu
  run bench/cross.sh s390x "$work/nothing-here"
  expect status "$status" 2
  expect message "$err" "bench/cross.sh: no $work/nothing-here/word-list; build it first: cmake --preset release -B $work/nothing-here --toolchain cmake/toolchains/s390x.cmake && cmake --build $work/nothing-here"
}

# bench/cross.sh on a release build for s390x: it passes as built; it
# finds, with status 1 and its message, a program that links the C++ runtime
# dynamically (a stand-in readelf adds the NEEDED entry) and one that does
# not print the three lines (one that prints nothing, in the program's
# place); and it cannot check, with status 2 and its message, when readelf
# cannot read the program, the cross C compiler cannot build a yardstick,
# or qemu-user fails while it counts, after some blocks (a yardstick made
# to crash by a stand-in for the compiler).
case_bench_cross_statuses() {
  local dir=$work/cross-s390x bin=$work/cross-bin row tool status_expected expected
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs s390x-linux-gnu-gcc gcc-s390x-linux-gnu
  cmake --preset release -B "$dir" --toolchain cmake/toolchains/s390x.cmake >"$work/cross-build.log" 2>&1 &&
    cmake --build "$dir" >>"$work/cross-build.log" 2>&1
  run bench/cross.sh s390x "$dir"
  expect "status as built" "$status" 0
  mkdir -p "$bin/linked" "$bin/unread" "$bin/unread-header" "$bin/no-gcc" "$bin/crash" "$bin/crash-echo"
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' '/usr/bin/readelf "$@"' \
      '[ "$1" != -dW ] || echo " 0x0000000000000001 (NEEDED) Shared library: [libstdc++.so.6]"' \
      >"$bin/linked/readelf"
    printf '%s\n' '#!/bin/sh' '[ "$1" != -dW ] || exit 1' 'exec /usr/bin/readelf "$@"' >"$bin/unread/readelf"
    printf '%s\n' '#!/bin/sh' '[ "$1" != -hW ] || exit 1' 'exec /usr/bin/readelf "$@"' >"$bin/unread-header/readelf"
    printf '%s\n' '#!/bin/sh' 'case "$*" in *echo.c*) exit 1 ;; esac' 'exec /usr/bin/s390x-linux-gnu-gcc "$@"' \
      >"$bin/no-gcc/s390x-linux-gnu-gcc"
    printf '%s\n' '#!/bin/sh' 'for a; do case $a in' \
      '  *true.c) echo "int main(void) { return *(volatile int *)0; }" >"$a" ;;' 'esac; done' \
      'exec /usr/bin/s390x-linux-gnu-gcc "$@"' >"$bin/crash/s390x-linux-gnu-gcc"
    sed 's/true\.c/echo.c/' "$bin/crash/s390x-linux-gnu-gcc" >"$bin/crash-echo/s390x-linux-gnu-gcc"
  }
  chmod +x "$bin"/*/*
  for row in \
    "linked:1:bench/cross.sh: $dir/word-list links the C++ runtime dynamically
bench/cross.sh: $dir/word-list is linked dynamic, not static C++ as it should be on s390x" \
    "unread:2:bench/cross.sh: readelf cannot read $dir/word-list" \
    "unread-header:2:readelf cannot read what it is given, or printed nothing: readelf -hW $dir/word-list" \
    "no-gcc:2:bench/cross.sh: s390x-linux-gnu-gcc cannot build the yardsticks in $dir/yardsticks" \
    "crash:2:bench/cross.sh: qemu-s390x counts no instructions for $dir/yardsticks/true" \
    "crash-echo:2:bench/cross.sh: qemu-s390x counts no instructions for $dir/yardsticks/echo"; do
    tool=${row%%:*} expected=${row#*:}
    status_expected=${expected%%:*} expected=${expected#*:}
    run env PATH="$bin/$tool:$PATH" bench/cross.sh s390x "$dir"
    expect "status with $tool" "$status" "$status_expected"
    # After the crashing yardstick's own, from qemu-user.
    [[ $tool != crash* ]] || err=${err##*$'\n'}
    expect "message with $tool" "$err" "$expected"
  done
  echo 'int main(void) { return 0; }' | s390x-linux-gnu-gcc -x c - -o "$dir/word-list"
  run bench/cross.sh s390x "$dir"
  expect "status when it prints nothing" "$status" 1
  expect "message when it prints nothing" "$err" \
    "bench/cross.sh: $dir/word-list does not print the three lines alone and exit 0, but: status 0"
  rm -rf "$dir" "$bin"
}

# Without the cross compilers, bench/cross.sh names both packages in one go,
# before it looks for a build.
case_bench_cross_names_every_missing_package() {
  needs qemu-riscv64 qemu-user
  run env PATH="$(path_without riscv64-linux-gnu-g++ riscv64-linux-gnu-gcc)" bench/cross.sh riscv64 \
    "$work/nothing-here"
  expect status "$status" 2
  expect message "$err" "bench/cross.sh: needs riscv64-linux-gnu-g++, from Debian's package g++-riscv64-linux-gnu
bench/cross.sh: needs riscv64-linux-gnu-gcc, from Debian's package gcc-riscv64-linux-gnu"
}

# A toolchain whose emulator or compiler is missing says which package has it.
case_cross_toolchain_names_missing_packages() {
  local missing
  needs qemu-s390x qemu-user
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  for missing in "qemu-s390x:qemu-user" "s390x-linux-gnu-g++:g++-s390x-linux-gnu"; do
    run env PATH="$(path_without "${missing%%:*}")" cmake --preset cross-s390x -B "$work/cross"
    expect "status without ${missing%%:*}" "$status" 1
    # CMake wraps its messages.
    expect_match "message without ${missing%%:*}" "$(tr -s ' \n' '  ' <<<"$err")" \
      "*No ${missing%%:*}*install Debian's package ${missing##*:}*"
    rm -rf "$work/cross"
  done
}

# Every shell script of the project but the scripts' tests has generated
# faults, as HACKING says: a new script is not left out unseen.
case_every_script_has_generated_faults() {
  local file scripts=''
  while IFS= read -r file; do
    [[ $file == *.sh || $(head -n 1 "$file") == '#!'*sh ]] && [[ $file != tests/tools_test.sh ]] &&
      scripts+=$file$'\n'
  done < <(source tools/common.sh && project_files)
  expect "scripts with generated faults" \
    "$(tools/generate-mutants | cut -f2 | grep -vx 'main.cpp\|cmake/Hardening.cmake' | sort -u)" \
    "$(sort <<<"${scripts%$'\n'}")"
}

# tools/generate-mutants on a small file of each kind, in place of main.cpp,
# cmake/Hardening.cmake and tools/install-missing in a copy: every operator
# where it applies, and nowhere else (comments, a message, a bracket
# argument, a string that continues a command, a || in quotes, a number in
# a string), a line that occurs twice named by which of the two it is and
# planted with the line before it, each file's checks, and a file missing,
# which is no set of faults.
case_generated_faults_by_operator() {
  local copy=$work/generated
  copy_of_sources "$copy"
  cat >"$copy/main.cpp" <<'FILE'
// 42 in a comment
int main() {
    int n = 42;
    if (n > 1) {
        puts("hi");
        return EXIT_FAILURE;
    }
    write(STDOUT_FILENO, "a\"b", errno);
    setvbuf(stdout, nullptr, _IOFBF, 0);
}
FILE
  cat >"$copy/cmake/Hardening.cmake" <<'FILE'
# -fno-comment
option(WORD_LIST_X "x"
  OFF)
message(STATUS "-fno-message")
set(flags -fstack-protector-strong LINKER:-z,now
  "-fquoted -fno-quoted")
function(word_list_harden target)
  if(WORD_LIST_X AND NOT y)
    target_compile_options(${target} PRIVATE -fPIE)
  elseif(z)
    set(x [[
-fbracket
]])
  endif()
endfunction()
FILE
  # shellcheck disable=SC2016 # a script's text, as it stands
  printf '%s\n' '#!/usr/bin/env bash' 'set -euo pipefail' '# exit 1 in a comment' 'need x a:b || exit 2' \
    'if [[ -n $a ]] && grep -q "a || b" f; then' '  return "$status"' 'elif ! true; then' '  exit 0' 'fi' \
    '  exit 0' '[[ "abc" == \" ]] || echo "\"" \" || exit 3' >"$copy/tools/install-missing"
  run "$copy/tools/generate-mutants"
  expect status "$status" 0
  # shellcheck disable=SC2016 # an awk program
  local files='$2 == "main.cpp" || $2 == "cmake/Hardening.cmake" || $2 == "tools/install-missing"'
  expect faults "$(awk -F'\t' "$files" <<<"$out" | cut -f1-4,6 | tr '\t' '|')" "$(cat <<'ROWS'
gen_main_3_delete|main.cpp|    int n = 42;{NL}|(nothing)|delete: int n = 42; => (deleted)
gen_main_3_zero|main.cpp|    int n = 42;{NL}|    int n = 0;{NL}|zero: int n = 42; => int n = 0;
gen_main_3_plus_one|main.cpp|    int n = 42;{NL}|    int n = 42+1;{NL}|plus_one: int n = 42; => int n = 42+1;
gen_main_4_negate|main.cpp|    if (n > 1) {{NL}|    if (!(n > 1)) {{NL}|negate: if (n > 1) { => if (!(n > 1)) {
gen_main_4_zero|main.cpp|    if (n > 1) {{NL}|    if (n > 0) {{NL}|zero: if (n > 1) { => if (n > 0) {
gen_main_4_plus_one|main.cpp|    if (n > 1) {{NL}|    if (n > 1+1) {{NL}|plus_one: if (n > 1) { => if (n > 1+1) {
gen_main_5_delete|main.cpp|        puts("hi");{NL}|(nothing)|delete: puts("hi"); => (deleted)
gen_main_5_string|main.cpp|        puts("hi");{NL}|        puts("i");{NL}|string: puts("hi"); => puts("i");
gen_main_6_delete|main.cpp|        return EXIT_FAILURE;{NL}|(nothing)|delete: return EXIT_FAILURE; => (deleted)
gen_main_6_status|main.cpp|        return EXIT_FAILURE;{NL}|        return EXIT_SUCCESS;{NL}|status: return EXIT_FAILURE; => return EXIT_SUCCESS;
gen_main_8_delete|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|(nothing)|delete: write(STDOUT_FILENO, "a\"b", errno); => (deleted)
gen_main_8_string|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDOUT_FILENO, "\"b", errno);{NL}|string: write(STDOUT_FILENO, "a\"b", errno); => write(STDOUT_FILENO, "\"b", errno);
gen_main_8_descriptor|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDERR_FILENO, "a\"b", errno);{NL}|descriptor: write(STDOUT_FILENO, "a\"b", errno); => write(STDERR_FILENO, "a\"b", errno);
gen_main_8_errno|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDOUT_FILENO, "a\"b", EIO);{NL}|errno: write(STDOUT_FILENO, "a\"b", errno); => write(STDOUT_FILENO, "a\"b", EIO);
gen_main_9_delete|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|(nothing)|delete: setvbuf(stdout, nullptr, _IOFBF, 0); => (deleted)
gen_main_9_plus_one|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|    setvbuf(stdout, nullptr, _IOFBF, 0+1);{NL}|plus_one: setvbuf(stdout, nullptr, _IOFBF, 0); => setvbuf(stdout, nullptr, _IOFBF, 0+1);
gen_main_9_buffering|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|    setvbuf(stdout, nullptr, _IOLBF, 0);{NL}|buffering: setvbuf(stdout, nullptr, _IOFBF, 0); => setvbuf(stdout, nullptr, _IOLBF, 0);
gen_install_missing_2_drop_option|tools/install-missing|set -euo pipefail{NL}|set -uo pipefail{NL}|drop_option: set -euo pipefail => set -uo pipefail
gen_install_missing_2_drop_option_2|tools/install-missing|set -euo pipefail{NL}|set -eo pipefail{NL}|drop_option: set -euo pipefail => set -eo pipefail
gen_install_missing_2_drop_option_3|tools/install-missing|set -euo pipefail{NL}|set -eu{NL}|drop_option: set -euo pipefail => set -eu
gen_install_missing_4_status|tools/install-missing|need x a:b || exit 2{NL}|need x a:b || exit 1{NL}|status: need x a:b || exit 2 => need x a:b || exit 1
gen_install_missing_4_swap_or|tools/install-missing|need x a:b || exit 2{NL}|need x a:b && exit 2{NL}|swap_or: need x a:b || exit 2 => need x a:b && exit 2
gen_install_missing_4_delete|tools/install-missing|need x a:b || exit 2{NL}|(nothing)|delete: need x a:b || exit 2 => (deleted)
gen_install_missing_5_negate|tools/install-missing|if [[ -n $a ]] && grep -q "a || b" f; then{NL}|if ! [[ -n $a ]] && grep -q "a || b" f; then{NL}|negate: if [[ -n $a ]] && grep -q "a || b" f; then => if ! [[ -n $a ]] && grep -q "a || b" f; then
gen_install_missing_5_swap_and|tools/install-missing|if [[ -n $a ]] && grep -q "a || b" f; then{NL}|if [[ -n $a ]] || grep -q "a || b" f; then{NL}|swap_and: if [[ -n $a ]] && grep -q "a || b" f; then => if [[ -n $a ]] || grep -q "a || b" f; then
gen_install_missing_6_status|tools/install-missing|  return "$status"{NL}|  return 0{NL}|status: return "$status" => return 0
gen_install_missing_7_negate|tools/install-missing|elif ! true; then{NL}|elif true; then{NL}|negate: elif ! true; then => elif true; then
gen_install_missing_8_status|tools/install-missing|elif ! true; then{NL}  exit 0{NL}|elif ! true; then{NL}  exit 1{NL}|status: exit 0 (1 of 2) => exit 1
gen_install_missing_10_status|tools/install-missing|fi{NL}  exit 0{NL}|fi{NL}  exit 1{NL}|status: exit 0 (2 of 2) => exit 1
gen_install_missing_11_status|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] || echo "\"" \" || exit 1{NL}|status: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] || echo "\"" \" || exit 1
gen_install_missing_11_swap_or|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] && echo "\"" \" || exit 3{NL}|swap_or: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] && echo "\"" \" || exit 3
gen_install_missing_11_swap_or_2|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] || echo "\"" \" && exit 3{NL}|swap_or: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] || echo "\"" \" && exit 3
gen_Hardening_3_flip_default|cmake/Hardening.cmake|  OFF){NL}|  ON){NL}|flip_default: OFF) => ON)
gen_Hardening_5_drop_flag|cmake/Hardening.cmake|set(flags -fstack-protector-strong LINKER:-z,now{NL}|set(flags LINKER:-z,now{NL}|drop_flag: set(flags -fstack-protector-strong LINKER:-z,now => set(flags LINKER:-z,now
gen_Hardening_5_drop_flag_2|cmake/Hardening.cmake|set(flags -fstack-protector-strong LINKER:-z,now{NL}|set(flags -fstack-protector-strong{NL}|drop_flag: set(flags -fstack-protector-strong LINKER:-z,now => set(flags -fstack-protector-strong
gen_Hardening_8_negate|cmake/Hardening.cmake|  if(WORD_LIST_X AND NOT y){NL}|  if(NOT (WORD_LIST_X AND NOT y)){NL}|negate: if(WORD_LIST_X AND NOT y) => if(NOT (WORD_LIST_X AND NOT y))
gen_Hardening_9_drop_flag|cmake/Hardening.cmake|    target_compile_options(${target} PRIVATE -fPIE){NL}|    target_compile_options(${target} PRIVATE){NL}|drop_flag: target_compile_options(${target} PRIVATE -fPIE) => target_compile_options(${target} PRIVATE)
gen_Hardening_9_delete|cmake/Hardening.cmake|    target_compile_options(${target} PRIVATE -fPIE){NL}|(nothing)|delete: target_compile_options(${target} PRIVATE -fPIE) => (deleted)
gen_Hardening_10_negate|cmake/Hardening.cmake|  elseif(z){NL}|  elseif(NOT (z)){NL}|negate: elseif(z) => elseif(NOT (z))
ROWS
)"
  expect checks "$(awk -F'\t' "$files" <<<"$out" | cut -f2,5 | sort -u | tr '\t' '|')" "$(cat <<'ROWS'
cmake/Hardening.cmake|script hardened_refuses_unoptimised_builds | check plain | check elf | check relink | bench | cross s390x | cross ppc64el
main.cpp|suite dev .
tools/install-missing|script install_nothing_missing | script install_missing_with_candidate | script install_missing_without_candidate | script install_missing_update_fails | script install_missing_not_root
ROWS
)"
  rm "$copy/tools/install-missing"
  run "$copy/tools/generate-mutants"
  expect "status with a file missing" "$status" 2
  rm -rf "$copy"
}

# tools/mutants on a table of its own, in a copy of the sources: a kill
# counts only when the named check passes unchanged and fails as a check
# fails on the mutant; every other outcome is an error of the harness.
case_mutants_verdicts() {
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs qemu-s390x qemu-user
  local copy=$work/mutants
  copy_of_sources "$copy"
  # name, file, text, replacement, check: a fault only another test sees, a
  # fault the named test sees, a typo in a gate's name, a pattern that
  # names no test, a mutant that does not build, a text not in its file,
  # a new failing test the pattern did not name, a benchmark that ends
  # with a status that is no finding, a mutant that does not build for a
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
    absent main.cpp 'no such text' 'x' 'suite dev ListShape' \
    stray tests/docs_test.cpp '}  // namespace' 'TEST(Docs, Extra) { FAIL(); }{NL}}  // namespace' 'suite dev Docs' \
    odd_status bench/startup.sh '! $check || exit "$missed"' 'exit 3' bench \
    page doc/word-list.1.in '"word-list @PROJECT_VERSION@"' '"word-list 1.0"' 'suite dev Install' \
    unconfigured CMakeLists.txt 'WILL_FAIL TRUE){NL}endif()' 'WILL_FAIL TRUE){NL}endif(){NL}message(FATAL_ERROR planted)' \
    'suite dev Install' \
    cached tests/CMakeLists.txt 'WORD_LIST_GTEST_SOURCE ""' 'WORD_LIST_GTEST_SOURCE "/nonexistent"' \
    'suite dev Install' >"$work/table.tsv"
  run "$copy/tools/mutants" --table "$work/table.tsv" --jobs 1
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
    'ERROR        absent: its text is not in main.cpp exactly once' \
    "ERROR        stray: tests failed that \"Docs\" did not name: Docs.Extra (log: $logs/stray.log)" \
    "ERROR        odd_status: bench ended with status 3, not a finding (log: $logs/odd_status.log)" \
    'killed       page: by suite dev Install (1 failed)' \
    "ERROR        unconfigured: does not build (log: $logs/unconfigured.log)" \
    "ERROR        cached: does not build (log: $logs/cached.log)"; do
    expect "lines of the result that are: $line" "$(grep -cxF -- "$line" <<<"$out")" 1
  done
  expect "lines of the result" "$(wc -l <<<"$out")" 16
  rm -rf "$copy"
}

# A check that configures a build itself, as the scripts' tests do, leaves
# nothing for the next mutant: here a scripts' test planted to configure
# the release build with a make program that is not there (as a case's
# PATH gone with its work directory would), in a mutant that builds the
# release program, before a mutant of the manual page that builds it too.
case_mutants_builds_left_clean() {
  local copy=$work/left-clean
  copy_of_sources "$copy"
  # shellcheck disable=SC2016 # the table's texts, planted in files as they stand
  printf '%s\t%s\t%s\t%s\t%s\n' \
    leak tests/tools_test.sh 'case_matrix_counts_passed_tests() {{NL}  printf' \
    'case_matrix_counts_passed_tests() {{NL}  cmake --preset release -D CMAKE_MAKE_PROGRAM=/nonexistent/ninja >/dev/null 2>&1 || true{NL}  expect leak 1 0{NL}  printf' \
    'script matrix_counts_passed_tests | bench' \
    seen doc/word-list.1.in '.SH BUGS{NL}' '.SH BUGS{NL}.XX{NL}' 'check man' >"$work/table.tsv"
  run "$copy/tools/mutants" --table "$work/table.tsv" --jobs 1
  expect status "$status" 0
  expect result "$(grep -v '^tools/mutants' <<<"$out")" \
    $'killed       leak: by script matrix_counts_passed_tests\nkilled       seen: by check man'
  expect "what it says of its own" "$err" ""
  rm -rf "$copy"
}

# tools/mutants' status: 0 when every row is killed or equivalent, 1 when
# one survives, 2 for a table it cannot read, before it builds anything.
# The rows name a scripts' test, which needs no build.
case_mutants_statuses() {
  local copy=$work/statuses row
  copy_of_sources "$copy"
  local killer='script matrix_counts_passed_tests'
  printf '%s\t%s\t%s\t%s\t%s\n' \
    seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' "$killer" \
    alike tools/common.sh 'Passed' 'Passed' 'equivalent: the same text' >"$work/killed.tsv"
  run "$copy/tools/mutants" --table "$work/killed.tsv" --jobs 1
  expect "status when all are killed" "$status" 0
  expect "last line when all are killed" "${out##*$'\n'}" "tools/mutants: 1 killed, 0 stillborn, 1 equivalent"
  grep equivalent "$work/killed.tsv" >"$work/equivalent.tsv"
  run "$copy/tools/mutants" --table "$work/equivalent.tsv" --jobs 1
  expect "status with nothing to run" "$status" 0
  expect "result with nothing to run" "$out" $'equivalent   alike: the same text\ntools/mutants: 0 killed, 0 stillborn, 1 equivalent'
  expect "errors with nothing to run" "$err" ""
  printf '%s\t%s\t%s\t%s\t%s\n' \
    seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' "$killer" \
    unseen README.md '# word-list' '# word list' "$killer" >"$work/survivor.tsv"
  run "$copy/tools/mutants" --table "$work/survivor.tsv" --jobs 1
  expect "status with a survivor" "$status" 1
  expect "survivor's line" "$(grep '^SURVIVED' <<<"$out")" \
    "SURVIVED     unseen: $killer passes"
  # Each row, then what is said of it.
  for row in $'short\tmain.cpp\tx\ty|not five fields' $'odd\tmain.cpp\tx\ty\tpray|no such check: pray' \
    $'two\tmain.cpp\tx\ty\tcheck elf tidy|check takes one word: check elf tidy' \
    $'none\tmain.cpp\tx\ty\tscript |script takes one word: script '; do
    printf '%s\n' "${row%|*}" >"$work/bad.tsv"
    rm -rf "$copy/build"
    run "$copy/tools/mutants" --table "$work/bad.tsv" --jobs 1
    expect "status for the row ${row%%$'\t'*}" "$status" 2
    expect "message for the row ${row%%$'\t'*}" "$err" "$work/bad.tsv: ${row%%$'\t'*}: ${row##*|}"
    expect "builds for the row ${row%%$'\t'*}" "$(ls "$copy/build" 2>/dev/null)" ""
  done
  rm -rf "$copy"
}

# tools/mutants' own errors, each status 2 with its message before it
# builds anything, in a copy: a table that is not there, a generator that
# fails, a listing that is not there or short of a field, a mutant named
# that no row has, lines changed that git cannot tell, and what a row's
# checks need missing (cmake, clang++ for a Clang suite, an architecture's
# toolchain file, its cross compiler). Each row: what is done to the copy,
# the arguments, the PATH (- as it is, failing-git with a git that fails to
# diff, or else without the tool named), and the message.
case_mutants_usage_errors() {
  local copy=$work/errors bin=$work/errors-bin row setup args without message path argv
  needs qemu-s390x qemu-user
  copy_of_sources "$copy"
  mkdir -p "$bin"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'case "$1" in rev-parse) exit 0 ;; esac' 'exit 128' >"$bin/git"
  chmod +x "$bin/git"
  printf '%s\t%s\t%s\t%s\t%s\n' clang main.cpp 'new Word("three")' 'new Word("thre")' 'suite dev-clang ListShape' \
    >"$work/clang.tsv"
  printf '%s\t%s\t%s\t%s\t%s\n' far main.cpp 'new Word("three")' 'new Word("thre")' 'cross sparc64' >"$work/far.tsv"
  printf '%s\t%s\t%s\t%s\t%s\n' near main.cpp 'new Word("three")' 'new Word("thre")' 'cross s390x' >"$work/near.tsv"
  cp "$copy/tests/mutants-equivalent.tsv" "$work/equivalent.tsv"
  for row in \
    "-|--table $work/none.tsv|-|tools/mutants: no table $work/none.tsv" \
    "printf '#!/bin/sh\nexit 1\n' >tools/generate-mutants|-|-|tools/mutants: tools/generate-mutants failed" \
    "rm tests/mutants-equivalent.tsv|-|-|tools/mutants: no tests/mutants-equivalent.tsv" \
    "printf 'main.cpp\tsome key\n' >>tests/mutants-equivalent.tsv|-|-|tests/mutants-equivalent.tsv: some key: no reason given" \
    "-|--table $work/clang.tsv nosuch|-|tools/mutants: no mutant nosuch" \
    "-|--table $work/clang.tsv --changed|failing-git|tools/mutants: cannot tell the lines changed since *" \
    "-|--table $work/clang.tsv|cmake|tools/mutants: needs cmake, from Debian's package cmake" \
    "-|--table $work/clang.tsv|clang++|tools/mutants: needs clang++, from Debian's package clang" \
    "-|--table $work/far.tsv|-|tools/mutants: no cmake/toolchains/sparc64.cmake for cross sparc64" \
    "-|--table $work/near.tsv|s390x-linux-gnu-g++|tools/mutants: needs s390x-linux-gnu-g++, from Debian's package g++-s390x-linux-gnu"; do
    IFS='|' read -r setup args without message <<<"$row"
    [[ $setup == - ]] || (cd "$copy" && eval "$setup")
    case $without in
      -) path=$PATH ;;
      failing-git) path=$bin:$PATH ;;
      *) path=$(path_without "$without") ;;
    esac
    argv=()
    [[ $args == - ]] || read -ra argv <<<"$args"
    run env PATH="$path" "$copy/tools/mutants" "${argv[@]}"
    expect "status: $message" "$status" 2
    expect_match "message: $message" "${err##*$'\n'}" "$message"
    expect "builds: $message" "$(ls "$copy/build" 2>/dev/null)" ""
    cp tools/generate-mutants "$copy/tools/generate-mutants"
    cp "$work/equivalent.tsv" "$copy/tests/mutants-equivalent.tsv"
  done
  rm -rf "$copy"
}

# limited COMMAND...: runs it with files limited to 256 KiB, and a write
# past that failing (EFBIG) rather than ending the writer (SIGXFSZ).
limited() {
  # shellcheck disable=SC2016 # the inner shell's own words
  bash -c 'ulimit -f 256 && trap "" XFSZ && exec "$@"' limited "$@"
}
# tools/mutants where a write fails, whoever runs it: with files limited to
# 256 KiB (ulimit -f) and a file of the sources past that, which it cannot
# copy, or one at that size whose fault would make it larger, which it
# cannot plant. Each is an error (2), never a verdict on the row.
case_mutants_cannot_write() {
  local copy=$work/unwritable
  copy_of_sources "$copy"
  printf '%s\t%s\t%s\t%s\t%s\n' grow grown.txt start started 'script matrix_counts_passed_tests' \
    >"$work/grow.tsv"
  { echo start; head -c $((256 * 1024 - 6)) /dev/zero | tr '\0' .; } >"$copy/grown.txt"
  run limited "$copy/tools/mutants" --table "$work/grow.tsv" --jobs 1
  expect "status when it cannot plant" "$status" 2
  expect "result when it cannot plant" "$(grep -v '^tools/mutants' <<<"$out")" \
    "ERROR        grow: cannot plant its fault in grown.txt"
  echo >>"$copy/grown.txt"
  run limited "$copy/tools/mutants" --table "$work/grow.tsv" --jobs 1
  expect "status when it cannot copy" "$status" 2
  expect_match "result when it cannot copy" "$(grep -v '^tools/mutants' <<<"$out")" \
    "ERROR        cannot copy the sources to /*/copy0"
  rm -rf "$copy"
}

# A listed equivalent fault that the generator no longer makes is a
# finding, whichever mutants run; a generated fault listed is not run.
case_mutants_stale_listing() {
  local copy=$work/stale name
  copy_of_sources "$copy"
  # A fault whose checks need no root, so that a user can run it.
  name=$(tools/generate-mutants | awk -F'\t' '$2 == "tests/run_gtest.sh" && !n++ { print $1 }')
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with the list as it is" "$status" 0
  printf '%s\t%s\t%s\n' tools/install-missing 'delete: no such line => (deleted)' 'a reason' \
    >>"$copy/tests/mutants-equivalent.tsv"
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with a stale listing" "$status" 1
  expect "stale line" "$(grep '^STALE' <<<"$out")" \
    "STALE        tools/install-missing: delete: no such line => (deleted) is listed as equivalent, but no fault is generated so"
  rm -rf "$copy"
}

# The listed killer of a generated fault runs before the other checks of
# its row, and each run lists the killers anew; a listed killer that its
# row does not name is an error, one of a fault no longer generated a
# finding.
case_mutants_killers_first() {
  local copy=$work/killers list=tests/mutants-killers.tsv entry name log
  copy_of_sources "$copy"
  entry=$(awk -F'\t' '$1 == "tools/common.sh" && $3 == "script flags_of_commands" && !n++' "$list")
  # The key through the environment: GNU awk reads the escapes of an -v
  # assignment, and the key holds a backslash.
  name=$(tools/generate-mutants | key=$(cut -f2 <<<"$entry") awk -F'\t' \
    '$2 == "tools/common.sh" && $6 == ENVIRON["key"] { print $1 }')
  log=$copy/build/mutants/$name.log
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with its killer listed" "$status" 0
  expect "line with its killer listed" "$(grep '^killed' <<<"$out")" "killed       $name: by script flags_of_commands"
  expect "checks before its listed killer" "$(grep -c '^1 passed, 0 failed$' "$log")" 0
  expect "killers written as listed" "$(cmp "$list" "$copy/build/mutants/killers.tsv" && echo same)" same
  grep -vxF "$entry" "$list" >"$copy/$list"
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with no killer listed" "$status" 0
  expect "checks before its killer, none listed" "$(grep -c '^1 passed, 0 failed$' "$log")" 2
  expect "note of a kill not listed" "$err" "tools/mutants: the faults were decided otherwise than $list lists;\
 $copy/build/mutants/killers.tsv lists them as they were"
  expect "killers written with its kill" "$(cmp "$list" "$copy/build/mutants/killers.tsv" && echo same)" same
  # A listed killer that kills it no more goes first, and the others follow.
  printf '%s\t%s\n' "${entry%$'\t'*}" 'script matrix_counts_passed_tests' >>"$copy/$list"
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with a killer that kills no more" "$status" 0
  expect "line with a killer that kills no more" "$(grep '^killed' <<<"$out")" \
    "killed       $name: by script flags_of_commands"
  grep -vxF "$entry" "$list" >"$copy/$list"
  printf '%s\t%s\n' "${entry%$'\t'*}" 'script no_such_case' >>"$copy/$list"
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with a killer its row does not name" "$status" 2
  expect "message of a killer its row does not name" "$err" "$list: $name names no check \"script no_such_case\""
  cp "$list" "$copy/$list"
  printf '%s\t%s\t%s\n' tools/common.sh 'negate: no such line => x' 'script flags_of_commands' >>"$copy/$list"
  run "$copy/tools/mutants" --jobs 1 "$name"
  expect "status with a stale killer" "$status" 1
  expect "stale line" "$(grep '^STALE' <<<"$out")" \
    "STALE        tools/common.sh: negate: no such line => x has a check listed to run first, but no fault is generated so"
  rm -rf "$copy"
}

# With --passed KIND,... the checks of those kinds get no baseline run, as
# the caller ran them on the same sources; the others' baselines run and
# decide. Stand-ins for tools/check, tests/tools_test.sh and
# tools/fresh-machine always find something, and count their runs.
case_mutants_passed() {
  local copy=$work/passed calls=$work/passed-calls kind passed
  local -A scripts=([check]=tools/check [script]=tests/tools_test.sh [fresh]=tools/fresh-machine)
  copy_of_sources "$copy"
  for kind in "${!scripts[@]}"; do
    printf '%s\n' '#!/bin/sh' "echo ${scripts[$kind]} >>'$calls'" 'exit 1' >"$copy/${scripts[$kind]}"
  done
  printf '%s\t%s\t%s\t%s\t%s\n' \
    a_check README.md '# word-list' '# word list' 'check man' \
    a_script README.md '# word-list' '# word list' 'script some_case' \
    a_fresh README.md '# word-list' '# word list' fresh >"$work/passed.tsv"
  for passed in '' check,fresh script check,script,fresh; do
    : >"$calls"
    run "$copy/tools/mutants" --table "$work/passed.tsv" --jobs 1 ${passed:+--passed "$passed"}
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
  run "$copy/tools/mutants" --table "$work/passed.tsv" --passed check,bench
  expect "status with --passed check,bench" "$status" 2
  expect_match "message with --passed check,bench" "$err" "usage: tools/mutants *"
  rm -rf "$copy"
}

# tools/fresh-machine's steps with stand-ins for what makes and enters the
# machine (debootstrap, mount, umount, findmnt, chroot and the commands run
# in it) and for apt on this one (dpkg-query, apt-cache, apt-get), each
# step failing in turn as STANDIN_FAIL says: what the machine cannot be
# made or set up for is 2, a quick-start command or the install in it that
# fails is 1. Each row: the failure, the status and the last line it says.
# A run installs README's quick-start packages and runs its commands, in
# order, and leaves nothing behind, unless something stays mounted.
case_fresh_machine_steps() {
  local copy=$work/fresh bin=$work/fresh-bin log=$work/fresh.log row fail expected message said
  copy_of_sources "$copy"
  mkdir -p "$bin" "$work/tmp"
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_FAIL" != no-debootstrap ] || exit 1' "printf 'install ok installed'" \
      >"$bin/dpkg-query"
    printf '%s\n' '#!/bin/sh' 'echo "E: the registry cannot be reached" >&2' 'exit 100' >"$bin/apt-get"
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_FAIL" != mktemp ] || exit 1' "exec $(type -P mktemp) \"\$@\"" >"$bin/mktemp"
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_FAIL" = no-mirror ] ||' \
      'echo " 500 http://deb.debian.org/debian bookworm/main amd64 Packages"' >"$bin/apt-cache"
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_FAIL" != debootstrap ] || { echo "E: no"; exit 1; }' \
      'mkdir -p "$3/etc/apt/sources.list.d" "$3/proc" "$3/dev/pts" "$3/home"' >"$bin/debootstrap"
    printf '%s\n' '#!/bin/sh' 'echo "mount $*" >>"$STANDIN_LOG"' '[ "$STANDIN_FAIL" != mount ]' >"$bin/mount"
    # umount fails, as the real one does, for what was never mounted.
    printf '%s\n' '#!/bin/sh' 'echo "umount $*" >>"$STANDIN_LOG"' 'grep -q "^mount " "$STANDIN_LOG"' >"$bin/umount"
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_FAIL" != mounted ] || echo "$TMPDIR"/tmp.*/root/proc' >"$bin/findmnt"
    # chroot ROOT env -i PATH=... LC_ALL=C COMMAND...: the command, logged.
    # The machine's apt sources and resolver, as apt finds them there.
    printf '%s\n' '#!/bin/sh' 'root=$1; shift 5' 'echo "in root: $*" >>"$STANDIN_LOG"' 'case "$1 $2" in' \
      '  "apt-get update") (cd "$root/etc" && ls apt/sources.list apt/sources.list.d/* resolv.conf) >>"$STANDIN_LOG" 2>&1' \
      '    [ "$STANDIN_FAIL" != apt ] ;;' \
      '  "env DEBIAN_FRONTEND=noninteractive") [ "$STANDIN_FAIL" != apt ] ;;' \
      '  "useradd --create-home") [ "$STANDIN_FAIL" != useradd ] && mkdir -p "$root/home/newcomer" ;;' \
      '  "chown -R") ;;' \
      '  setpriv*) case "$*" in *"$STANDIN_FAIL"*) exit 1 ;; esac ;;' \
      '  "/home/newcomer/word-list/tools/install-missing hello") [ "$STANDIN_FAIL" != install ] ;;' \
      '  "dpkg-query -W") [ "$STANDIN_FAIL" = not-installed ] || printf "install ok installed" ;;' \
      '  *) exit 99 ;;' 'esac' >"$bin/chroot"
  }
  chmod +x "$bin"/*
  local packages="g++ cmake ninja-build libgtest-dev libc-l10n"
  for row in \
    "none:0:tools/fresh-machine: the quick start passes on a fresh Debian 12 with $packages" \
    "no-debootstrap:2:E: the registry cannot be reached" \
    "no-mirror:2:tools/fresh-machine: apt's sources here have no bookworm/main to start from" \
    "mktemp:2:tools/fresh-machine: cannot make a directory for the machine" \
    "debootstrap:2:tools/fresh-machine: debootstrap failed" \
    "mount:2:tools/fresh-machine: cannot set up the machine in $work/tmp/*/root" \
    "apt:2:tools/fresh-machine: cannot install README's quick-start packages: $packages" \
    "useradd:2:tools/fresh-machine: cannot make the newcomer's account and copy of the sources" \
    "--workflow:1:*failed on a fresh Debian 12 with only $packages installed: cmake --workflow --preset dev" \
    "install:1:tools/fresh-machine: tools/install-missing did not install a missing package on a fresh Debian 12" \
    "not-installed:1:tools/fresh-machine: tools/install-missing did not install a missing package on a fresh Debian 12" \
    "mounted:0:tools/fresh-machine: still mounted, so $work/tmp/tmp.* is left in place: $work/tmp/tmp.*/root/proc"; do
    fail=${row%%:*} expected=${row#*:} message=${expected#*:} expected=${expected%%:*}
    : >"$log"
    run env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" STANDIN_FAIL="$fail" "$copy/tools/fresh-machine"
    expect "status when $fail fails" "$status" "$expected"
    # What it says last: on standard error, or when it passes, on standard output.
    [[ $fail == none ]] && said=$out || said=$err
    expect_match "message when $fail fails" "${said##*$'\n'}" "$message"
    if [[ $fail != mounted ]]; then
      expect "left behind when $fail fails" "$(ls "$work/tmp")" ""
    fi
    rm -rf "${work:?}/tmp/"*
  done
  # The last run, as the first: README's packages and commands, in order.
  local commands
  # shellcheck disable=SC2016 # backquotes to match, not a command
  commands=$(awk '/^## Quick start/ { on = 1; next } on && /^## / { exit } on && /^```sh$/ { block = 1; next }
    block && /^```$/ { exit } block { print "as the newcomer: cd ~/word-list && " $0 }' README.md)
  : >"$log"
  run env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" STANDIN_FAIL=none "$copy/tools/fresh-machine"
  expect "steps in the machine" "$(sed -n 's/^in root: //p' "$log" | sed 's/setpriv .* bash -c /as the newcomer: /')" \
    "apt-get update
env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
useradd --create-home newcomer
chown -R newcomer:newcomer /home/newcomer/word-list
$commands
/home/newcomer/word-list/tools/install-missing hello
dpkg-query -W -f=\${Status} hello"
  expect "mounted and unmounted" "$(grep -o '^u\{0,1\}mount [^ ]*' "$log" | tr '\n' ' ')" "mount -t mount -t umount -R "
  expect "apt's sources and resolver in the machine" "$(grep -v '^in root: \|mount ' "$log")" \
    "$(cd /etc && ls apt/sources.list apt/sources.list.d/* resolv.conf 2>&1)"
  # No README, one without the quick start's packages, or without its
  # block.
  mv "$copy/README.md" "$work/README.md"
  run env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
  expect "status without README" "$status" 2
  expect "message without README" "${err##*$'\n'}" "tools/fresh-machine: cannot read README.md"
  mv "$work/README.md" "$copy/README.md"
  sed -i 's/^- For both quick-start commands:/- For the quick start:/' "$copy/README.md"
  run env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
  expect "status without the packages" "$status" 2
  expect "message without the packages" "$err" "tools/fresh-machine: README.md lists no packages for the quick start"
  cp README.md "$copy/README.md"
  # shellcheck disable=SC2016 # backquotes to match, not a command
  sed -i '/^## Quick start/,/^## Prerequisites/s/^```sh$/```console/' "$copy/README.md"
  run env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
  expect "status without the block" "$status" 2
  expect "message without the block" "$err" "tools/fresh-machine: README.md has no quick-start block"
  rm -rf "$copy" "$work/tmp"
}

# As a user, a case that needs root stops the run before any case runs,
# and a gate that needs root says so before it builds anything.
case_root_checked_first() {
  local copy=$work/as-user
  copy_of_sources "$copy"
  chmod -R a+rX "$work"
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp)
  run "${user[@]}" "$copy/tests/tools_test.sh" flags_of_commands install_missing_not_root
  expect "status of the scripts' tests" "$status" 2
  expect "message of the scripts' tests" "$err" "tests/tools_test.sh: skipped, as they need root: install_missing_not_root"
  expect "cases run" "$out" $'ok flags_of_commands\nskipped install_missing_not_root: needs root\n1 passed, 0 failed, 1 skipped'
  printf '%s\t%s\t%s\t%s\t%s\n' row README.md '# word-list' '# word list' fresh >"$work/fresh.tsv"
  chmod a+r "$work/fresh.tsv"
  run "${user[@]}" "$copy/tools/mutants" --table "$work/fresh.tsv" --jobs 1
  expect "status of tools/mutants" "$status" 2
  expect "message of tools/mutants" "$err" "tools/mutants: fresh needs root, for debootstrap"
  run "${user[@]}" "$copy/tools/fresh-machine"
  expect "status of tools/fresh-machine" "$status" 2
  expect "message of tools/fresh-machine" "$err" "tools/fresh-machine: needs root, for debootstrap and chroot"
  rm -rf "$copy"
}

# flags_of keeps a command's flags: not the compiler, its input and output
# files, the dependency flags or the generator's "&&" and ":".
case_flags_of_commands() {
  run bash -c 'source tools/common.sh &&
    flags_of ": && /usr/bin/c++ -O2 -MD -MT a.o -MF a.o.d -o a.o -c /s/a.cpp -D\"X=1 2\" && :"'
  expect "compile flags" "$out" $'-O2\n-DX=1 2'
  run bash -c 'source tools/common.sh && flags_of "/usr/bin/c++ -O2 -pie main.o lib.o -o word-list -lm"'
  expect "link flags" "$out" $'-O2\n-pie\n-lm'
}

# problems_of FUNCTION DIR [VARIABLE=VALUE...]: in out, a line each, what
# FUNCTION of tools/common.sh adds to problems for DIR, with the stand-ins
# of $bin ahead on PATH and the variables given.
problems_of() {
  run env PATH="$bin:$PATH" "${@:3}" bash -c \
    "source tools/common.sh && problems=() && $1 '$2' && printf '%s\n' \"\${problems[@]}\""
}

# hardening_problems' decisions, one claim broken at a time, on a build
# directory of fixtures read by stand-ins for cmake, readelf, objdump and
# nm, which answer as STANDIN_BAD says: each broken claim gives exactly its
# own problem, and what does not apply (the interpreter of a fallback
# build, snprintf with Clang, stack-clash protection on RISC-V) none.
case_hardening_problems_decisions() {
  local fix=$work/hardening bin=$work/hardening-bin row bad setting expected
  mkdir -p "$fix/CMakeFiles/3.25.1" "$bin"
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_BAD" != build ]' >"$bin/cmake"
    printf '%s\n' '#!/bin/sh' 'case "${0##*/} $*" in $STANDIN_FAILS) echo partial; exit 1 ;; $STANDIN_EMPTY) exit ;; esac' 'case $1 in' \
      '  -hW) [ "$STANDIN_BAD" = pie ] && echo "  Type: EXEC (Executable file)" ||' \
      '         echo "  Type: DYN (Position-Independent Executable file)"' \
      '       [ "$STANDIN_MACHINE" = riscv ] && echo "  Machine: RISC-V" || echo "  Machine: X86-64" ;;' \
      '  -dW) [ "$STANDIN_BAD" = bind_now ] && echo " 0x1e (FLAGS) ORIGIN" ||' \
      '         echo " 0x000000000000001e (FLAGS)              BIND_NOW" ;;' \
      '  -lW) [ "$STANDIN_BAD" != interpreter ] || echo "  INTERP         0x000318 0x318 0x318 0x1c 0x1c R   0x1"' \
      '       [ "$STANDIN_BAD" = relro ] || echo "  GNU_RELRO      0x2d5c 0x2d5c 0x2d5c 0x2a4 0x2a4 R   0x1"' \
      '       [ "$STANDIN_BAD" = stack ] && m=RWE || m="RW "' \
      '       echo "  GNU_STACK      0x000000 0x0 0x0 0x000000 0x000000 $m 0x10" ;;' 'esac' >"$bin/readelf"
    printf '%s\n' '#!/bin/sh' 'case ${0##*/} in "$STANDIN_PREFIX"objdump) ;; *) exit 1 ;; esac' \
      'case "${0##*/} $*" in $STANDIN_FAILS) echo partial; exit 1 ;; $STANDIN_EMPTY) exit ;; esac' 'echo "file format"' 'case "$*" in' \
      '  *--disassemble=main\ *) [ "$STANDIN_BAD" = canary ] || echo "call __stack_chk_fail" ;;' \
      '  *--disassemble=_Z11escapingIntv*) [ "$STANDIN_BAD" = strong ] || echo "call __stack_chk_fail" ;;' \
      '  *--disassemble=_Z10printsList*) [ "$STANDIN_BAD" = fortify ] || echo "jmp __vprintf_chk" ;;' \
      '  *_Z10largeFramev*without-clash*) printf "h\nh\nh\nsub \$0x10000,%%rsp\n" ;;' \
      '  *_Z10largeFramev*) [ "$STANDIN_BAD" = clash ] && printf "h\nh\nh\nsub \$0x10000,%%rsp\n" ||' \
      '      printf "h\nh\nh\norq \$0x0,(%%rsp)\n" ;;' \
      '  -dr\ *) [ "$STANDIN_BAD" = snprintf ] || echo "call __snprintf_chk" ;;' 'esac' >"$bin/objdump"
    printf '%s\n' '#!/bin/sh' 'case ${0##*/} in "$STANDIN_PREFIX"nm) ;; *) exit 1 ;; esac' \
      'case "${0##*/} $*" in $STANDIN_FAILS) echo partial; exit 1 ;; $STANDIN_EMPTY) exit ;; esac' \
      'echo "0000000000000000 T _Z10printsListPKcP13__va_list_tag"' >"$bin/nm"
  }
  chmod +x "$bin"/*
  ln -s objdump "$bin/s390x-linux-gnu-objdump"
  ln -s nm "$bin/s390x-linux-gnu-nm"
  # fixture SETTING: the build directory, as a static-pie GCC build unless
  # SETTING says fallback, clang, cross, main_flags, no_commands or
  # no_probe_command.
  fixture() {
    local compiler=/usr/bin/c++ id=GNU main=-fstack-protector-strong
    local probe=CMakeFiles/word-list-hardening-probe.dir/cmake/hardening_probe.cpp.o
    [[ $1 != clang ]] || id=Clang
    # The cross compiler's own binutils are named after it, here the stand-ins.
    [[ $1 != cross ]] || compiler=$bin/s390x-linux-gnu-g++
    [[ $1 != main_flags ]] || main="-fstack-protector-strong -fno-stack-clash-protection"
    [[ $1 != no_probe_command ]] || probe=elsewhere.o
    printf '%s\n' "set(CMAKE_CXX_COMPILER \"$compiler\")" "set(CMAKE_CXX_COMPILER_ID \"$id\")" \
      >"$fix/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake"
    [[ $1 == fallback ]] && : >"$fix/CMakeCache.txt" ||
      echo 'WORD_LIST_STATIC_PIE_RUNS:INTERNAL=1' >"$fix/CMakeCache.txt"
    if [[ $1 == no_commands ]]; then
      echo '[]' >"$fix/compile_commands.json"
    else
      printf '%s\n' '[' '{' \
        "  \"command\": \"$compiler -O3 $main -fPIE -o CMakeFiles/word-list.dir/main.cpp.o -c /s/main.cpp\"," \
        '},' '{' \
        "  \"command\": \"$compiler -O3 -fstack-protector-strong -fPIC -o $probe -c /s/cmake/hardening_probe.cpp\"" \
        '}' ']' >"$fix/compile_commands.json"
    fi
  }
  local flags='-O3 -fstack-protector-strong -fno-stack-clash-protection -fPIC '
  for row in \
    ":" "build:cannot be built with its hardening probes" "pie:is not position-independent" \
    "bind_now:is not BIND_NOW" "interpreter:has a program interpreter" "interpreter/fallback:" \
    "relro:has no RELRO segment" "stack:has no non-executable stack" \
    "canary:has a main that checks no stack canary (-fstack-protector-strong)" \
    "snprintf:has a snprintf that is not fortified (-D_FORTIFY_SOURCE=2)" "snprintf/clang:" \
    "strong:is compiled without the strong stack protector (-fstack-protector-strong)" \
    "fortify:is compiled without _FORTIFY_SOURCE at level 2 (-D_FORTIFY_SOURCE=2)" \
    "clash:is compiled without stack-clash protection (-fstack-clash-protection)" "clash/riscv:" \
    "/cross:" "/main_flags:compiles main.cpp with \"$flags\", not as its hardening probe is: \"-O3 -fstack-protector-strong -fPIC \"" \
    "/no_commands:has no compile command for main.cpp or its hardening probe in compile_commands.json" \
    "/no_probe_command:has no compile command for main.cpp or its hardening probe in compile_commands.json"; do
    bad=${row%%:*} expected=${row#*:} setting=
    [[ $bad != */* ]] || { setting=${bad#*/} bad=${bad%/*}; }
    fixture "$setting"
    problems_of hardening_problems "$fix" STANDIN_BAD="$bad" STANDIN_MACHINE="$setting" \
      STANDIN_PREFIX="$([[ $setting != cross ]] || echo s390x-linux-gnu-)"
    expect "problems for [${row%%:*}]" "$out" "$expected"
    expect "status for [${row%%:*}]" "$status" 0
  done
  # A tool that fails (after some output) or prints nothing on any one of
  # its reads has checked nothing: status 2, naming the tool, whatever the
  # other reads would show.
  local call how
  fixture ""
  for call in "readelf -hW *" "readelf -dW *" "readelf -lW *" "objdump -dr --disassemble=main *" \
    "objdump -dr /*" "objdump -dr --disassemble=_Z11escapingIntv *" "nm *" \
    "objdump -dr --disassemble=_Z10printsList*" "objdump -d --disassemble=_Z10largeFramev *-probe.dir/*" \
    "objdump -d --disassemble=_Z10largeFramev *without-clash*"; do
    for how in FAILS EMPTY; do
      problems_of hardening_problems "$fix" STANDIN_BAD= "STANDIN_$how=$call"
      expect "status when [$call] $how" "$status" 2
      expect "problems when [$call] $how" "$out" ""
      expect_match "message when [$call] $how" "$err" \
        "${call%% *} cannot read what it is given, or printed nothing: ${call%% *} *"
    done
  done
}

# relink_problems' and stamp_problems' decisions, with stand-ins for cmake
# (which relinks as STANDIN_RELINK says), ninja (whose link command is
# STANDIN_LINK's) and the linker (which lists what it reads).
case_relink_and_stamp_decisions() {
  local dir=$work/relink bin=$work/relink-bin lib=$work/relink-lib row mode expected
  mkdir -p "$dir" "$bin" "$lib"
  touch "$lib/a.a" "$lib/b.o" "$lib/c.a" "$dir/own.o"
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' 'case $STANDIN_RELINK in' \
      '  fails) exit 1 ;;' '  always) echo "[1/1] Linking CXX executable word-list" ;;' \
      '  on_change) ! grep -q replaced "$2/runtime-files.stamp" || echo "[1/1] Linking CXX executable word-list" ;;' \
      'esac' >"$bin/cmake"
    printf '%s\n' '#!/bin/sh' 'echo "fake-cc -c main.cpp -o main.o"' \
      '[ "$STANDIN_LINK" != ninja_fails ] || exit 1' \
      '[ "$STANDIN_LINK" = none ] && echo "fake-cc main.o -o other" || echo "fake-cc main.o -o word-list -lx"' \
      >"$bin/ninja"
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN_LINK" != fails ] || exit 1' \
      "printf '%s\n' '$lib/a.a' '$lib/b.o' '$dir/own.o' '-lx (libx.so)'" >"$bin/fake-cc"
  }
  chmod +x "$bin"/*
  for row in "on_change:" "fails:relinks with nothing changed, or cannot be built: " \
    "always:relinks with nothing changed, or cannot be built: [1/1] Linking CXX executable word-list" \
    "never:does not relink after a runtime file changed: "; do
    mode=${row%%:*} expected=${row#*:}
    : >"$dir/runtime-files.stamp"
    problems_of relink_problems "$dir" STANDIN_RELINK="$mode"
    expect "relink problems when the build [$mode]" "$out" "$expected"
  done
  local stamp
  for row in "$lib/a.a $lib/b.o::" "$lib/a.a::has a relink stamp that watches but not $lib/b.o , which its link reads" \
    "$lib/a.a $lib/b.o $lib/c.a::has a relink stamp that watches $lib/c.a but not , which its link reads" \
    "$lib/a.a $lib/b.o:none:has no link command for word-list" \
    "$lib/a.a $lib/b.o:fails:cannot be linked once more with --trace" "::has no relink stamp $dir/runtime-files.stamp"; do
    stamp=${row%%:*} mode=${row#*:} mode=${mode%%:*} expected=${row#*:*:}
    rm -f "$dir/runtime-files.stamp"
    # shellcheck disable=SC2086 # the files watched, split into words on purpose
    [[ -z $stamp ]] || printf '%s 1 1\n' $stamp >"$dir/runtime-files.stamp"
    problems_of stamp_problems "$dir" STANDIN_LINK="$mode"
    expect "stamp problems for [$stamp] with the link [$mode]" "$out" "$expected"
    expect "status for [$stamp] with the link [$mode]" "$status" 0
  done
  # A ninja that cannot list the commands has checked nothing.
  printf '%s 1 1\n' "$lib/a.a" "$lib/b.o" >"$dir/runtime-files.stamp"
  problems_of stamp_problems "$dir" STANDIN_LINK=ninja_fails
  expect "status when ninja fails" "$status" 1
  expect "problems when ninja fails" "$out" ""
  expect_match "message when ninja fails" "$err" "ninja cannot read what it is given, or printed nothing: ninja -C *"
}

# --changed: a generated fault in a script runs only on a line changed since
# the commit tests/mutants-whole-set records; the table's rows and main.cpp's
# faults run whatever changed; with no such commit, every fault runs. In a
# checkout of its own, whose one change since is a comment added to
# run_gtest.sh's line 18.
case_mutants_changed_lines() {
  local copy=$work/changed name
  needs git git
  local git=(git -C "$copy" -c user.name=t -c user.email=t@example.org)
  local names=(gen_main_27_status gen_run_gtest_18_status gen_run_gtest_21_swap_or matrix_compiler_dropped)
  copy_of_sources "$copy"
  "${git[@]}" init -q && "${git[@]}" add -A && "${git[@]}" commit -qm base
  "${git[@]}" rev-parse HEAD >"$copy/tests/mutants-whole-set"
  sed -i '18s/$/ # no temporary file, no check/' "$copy/tests/run_gtest.sh"
  run "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]}"
  expect "status of the changed lines' faults" "$status" 0
  expect "faults run on the changed lines" "$(awk '$1 == "killed" { print $2 }' <<<"$out" | tr '\n' ' ')" \
    "gen_main_27_status: gen_run_gtest_18_status: matrix_compiler_dropped: "
  echo 0123456789012345678901234567890123456789 >"$copy/tests/mutants-whole-set"
  run "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:2}"
  expect "status with no commit to compare with" "$status" 0
  expect "faults run with no commit to compare with" "$(awk '$1 == "killed" { print $2 }' <<<"$out" | tr '\n' ' ')" \
    "gen_run_gtest_18_status: gen_run_gtest_21_swap_or: "
  expect "message with no commit to compare with" "$err" \
    "tools/mutants: no commit of the whole set's last pass to compare with, so every fault runs"
  rm "$copy/tests/mutants-whole-set"
  run "$copy/tools/mutants" --jobs 2 --passed script --changed "${names[@]:1:1}"
  expect "status with no record" "$status" 0
  expect "message with no record" "$err" \
    "tools/mutants: no commit of the whole set's last pass to compare with, so every fault runs"
  rm -rf "$copy"
}

# Without git, the cases that make a checkout say which package to install,
# and so do HACKING's personal preset without its compiler, README's
# install blocks without man (as a user, that case is skipped before it
# looks) and tools/mutants' verdicts, which plant a fault in an s390x
# build, without the cross compiler or the emulator.
case_cases_name_what_they_need() {
  local row case tool package expected
  # Each row's tool alone missing.
  needs s390x-linux-gnu-g++ g++-s390x-linux-gnu
  needs qemu-s390x qemu-user
  for row in copy_sources_after_a_deletion:git:git mutants_changed_lines:git:git personal_preset:g++-11:g++-11 \
    readme_install_blocks:man:man-db mutants_verdicts:s390x-linux-gnu-g++:g++-s390x-linux-gnu \
    mutants_verdicts:qemu-s390x:qemu-user; do
    IFS=: read -r case tool package <<<"$row"
    expected="$case: needs $tool, from Debian's package $package"
    ((EUID == 0)) || [[ $root_cases != *[[:space:]]"$case"[[:space:]]* ]] || expected="skipped $case: needs root"
    run env PATH="$(path_without "$tool")" tests/tools_test.sh "$case"
    expect "status of $case without $tool" "$status" 2
    expect "report of $case without $tool" "$(head -n 1 <<<"$out")" "$expected"
  done
}

# As a user, in a copy of the user's own: the cases that read the list of
# root cases, or run a fault whose checks are cases, pass, skipping only
# what needs root.
case_cases_pass_as_a_user() {
  local copy=$work/as-user
  copy_of_sources "$copy"
  chown -R 65534:65534 "$copy"
  chmod a+x "$work"
  run setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/tests/tools_test.sh" cases_name_what_they_need \
    mutants_stale_listing
  expect status "$status" 0
  expect report "$out" $'ok cases_name_what_they_need\nok mutants_stale_listing\n2 passed, 0 failed'
  rm -rf "$copy"
}

# Logs it cannot make afresh (another user's, left by a run as root) are
# status 2, before anything is built: a stand-in rm that cannot remove them.
case_mutants_logs_not_removable() {
  local copy=$work/logs bin=$work/rm-bin
  copy_of_sources "$copy"
  mkdir -p "$bin"
  printf '%s\n' '#!/bin/sh' \
    'case "$*" in *build/mutants*) echo "rm: Permission denied" >&2; exit 1 ;; esac' \
    "exec $(command -v rm) \"\$@\"" >"$bin/rm"
  chmod +x "$bin/rm"
  printf '%s\t%s\t%s\t%s\t%s\n' seen tools/common.sh 'Passed +[0-9.]+ sec' 'Failed +[0-9.]+ sec' \
    'script matrix_counts_passed_tests' >"$work/logs.tsv"
  run env PATH="$bin:$PATH" "$copy/tools/mutants" --table "$work/logs.tsv" --jobs 1
  expect status "$status" 2
  expect message "$err" "tools/mutants: cannot make $copy/build/mutants afresh (left by another user?)"
  rm -rf "$copy"
}

# The harness's own verdict: a failed assertion fails the run with status
# 1 and names it; a run whose assertions hold passes. Checked without the
# helpers under test.
case_harness_verdicts() {
  local self=$work/self
  mkdir -p "$self/tests" "$self/tools"
  cp tools/install-missing "$self/tools"
  awk '/^# --case NAME runs that one case/ {
      print "case_fails() { expect \"a value\" 1 2; }"
      print "case_holds() { expect \"a value\" 1 1; expect_match \"a pattern\" abc \"a*\"; }"
      print "case_breaks() { false; }"
      print "case_hangs() { sleep 600 & setsid -f sleep 600; timeout 900 sleep 600; }"
    } { sub(/ case_limit=900$/, " case_limit=1") } { print }' tests/tools_test.sh >"$self/tests/tools_test.sh"
  run bash "$self/tests/tools_test.sh" fails
  [[ $status == 1 && $(head -n 1 <<<"$out") == "FAIL fails: a value" &&
    $(tail -n 2 <<<"$out") == $'not ok fails\n0 passed, 1 failed' ]] ||
    { echo "FAIL $current: a failing case gave status $status and: $out"; failed+=("$current"); }
  run bash "$self/tests/tools_test.sh" holds
  [[ $status == 0 && $out == $'ok holds\n1 passed, 0 failed' ]] ||
    { echo "FAIL $current: a passing case gave status $status and: $out"; failed+=("$current"); }
  # Each case in a process of its own: one verdict for them all, and a case
  # that could not check leaves none but 2, whatever the others found.
  run bash "$self/tests/tools_test.sh" holds holds
  expect "status of two passing cases" "$status" 0
  expect "report of two passing cases" "$out" $'ok holds\nok holds\n2 passed, 0 failed'
  run bash "$self/tests/tools_test.sh" holds breaks
  expect "status when a case's harness fails" "$status" 2
  expect "report when a case's harness fails" "$(grep -v '^tests/tools_test.sh: ' <<<"$out")" \
    $'ok holds\nnot ok breaks: a step of its harness failed\n1 passed, 1 failed'
  expect "message when a case's harness fails" "$err" "tests/tools_test.sh: the harness failed in: breaks"
  run bash "$self/tests/tools_test.sh" breaks fails holds
  expect "status when one fails and one breaks" "$status" 2
  expect "reports when one fails and one breaks" "$(grep -c '^FAIL fails: a value$\|^tests/tools_test.sh: breaks: a step of the harness failed, status 1$' <<<"$out")" 2
  expect "summary when one fails and one breaks" "$(tail -n 1 <<<"$out")" "1 passed, 2 failed"
  # HACKING gives the limit in minutes; the copy has a limit of 1 s.
  # shellcheck disable=SC2016 # backquotes to match, not a command
  expect "the limit HACKING gives" "$(grep -o 'after [0-9]* minutes (`case_limit`)' HACKING.md)" \
    "after $((case_limit / 60)) minutes (\`case_limit\`)"
  expect "the copy's limit" "$(grep -c ' case_limit=1$' "$self/tests/tools_test.sh")" 1
  # A case that does not end fails, and takes the processes it started along,
  # in its own process group (a timeout) or session too.
  run bash "$self/tests/tools_test.sh" hangs holds
  expect "status when a case hangs" "$status" 1
  expect "report when a case hangs" "$(tail -n 3 <<<"$out")" $'not ok hangs: did not end within 1 s\nok holds\n1 passed, 1 failed'
  # Its processes work in the copy; none is left there.
  local left=0 cwd
  for cwd in /proc/[0-9]*/cwd; do [[ ! $cwd -ef $self ]] || left=$((left + 1)); done
  expect "processes left" "$left" 0
}

# tools/matrix's status from its test runs: 0 when they pass, 1 when a test
# fails, 2 when ctest fails with no failed test; 2 when it cannot install
# what it needs; 1 for an architecture with no preset or targets; 2 for an
# argument it does not know, before it installs or builds anything.
# Stand-ins answer for dpkg-query (every package installed, or none),
# apt-get (which fails), cmake (which only lists the presets for real) and
# ctest (as STANDIN_CTEST says), in a copy.
case_matrix_statuses() {
  local copy=$work/matrix bin=$work/matrix-bin outcome
  copy_of_sources "$copy"
  mkdir -p "$bin"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' '[ -z "$STANDIN_NOTHING_INSTALLED" ] || exit 1' "printf 'install ok installed'" \
    >"$bin/dpkg-query"
  printf '%s\n' '#!/bin/sh' 'exit 100' >"$bin/apt-get"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'case "$*" in *--list-presets*) exec '"$(command -v cmake)"' "$@" ;; esac' \
    '[ "$1" != --preset ] || mkdir -p "build/$2"' >"$bin/cmake"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'case "$*" in *dev-clang*) STANDIN_CTEST=${STANDIN_CLANG_CTEST:-$STANDIN_CTEST} ;; esac' \
    'case $STANDIN_CTEST in' \
    "  pass) echo '1/1 Test #1: A.passes ....   Passed    0.01 sec'" \
    "    echo '100% tests passed, 0 tests failed out of 1' ;;" \
    "  fail) echo '1/1 Test #1: A.fails ....***Failed    0.01 sec'" \
    "    echo '0% tests passed, 1 tests failed out of 1'; exit 8 ;;" \
    "  none) echo 'No tests were found!!!'; exit 8 ;;" \
    '  crash) kill -ABRT $$ ;;' 'esac' >"$bin/ctest"
  chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/cmake" "$bin/ctest"
  for outcome in fail:1 crash:2 none:2 pass:0; do
    run env PATH="$bin:$PATH" STANDIN_CTEST="${outcome%:*}" "$copy/tools/matrix" preset:dev
    expect "status when the tests ${outcome%:*}" "$status" "${outcome#*:}"
  done
  expect "table row when they pass" "$(grep -c '^| preset dev  *| dynamic  *|  *1 |' <<<"$out")" 1
  # Runs side by side: one that could not check leaves no verdict but 2,
  # whatever another found.
  for outcome in crash:pass:2 pass:crash:2 fail:pass:1 pass:fail:1 crash:fail:2 fail:crash:2; do
    run env PATH="$bin:$PATH" STANDIN_CTEST="${outcome%%:*}" STANDIN_CLANG_CTEST="$(cut -d: -f2 <<<"$outcome")" \
      "$copy/tools/matrix" preset:dev preset:dev-clang
    expect "status when dev's tests ${outcome%%:*} and dev-clang's $(cut -d: -f2 <<<"$outcome")" \
      "$status" "${outcome##*:}"
    expect "runs shown" "$(grep -c '^== preset dev\(-clang\)\{0,1\}, status [0-9]* in [0-9]* s$' <<<"$out")" 2
  done
  expect "message when one has a finding and one could not check" \
    "$(grep '^tools/matrix: [fc]' <<<"$err")" \
    $'tools/matrix: findings in: preset dev\ntools/matrix: could not check: preset dev-clang (status 2)'
  run env PATH="$bin:$PATH" STANDIN_CTEST=pass STANDIN_CLANG_CTEST=crash "$copy/tools/matrix" preset:dev preset:dev-clang
  expect "message when one could not check" "${err##*$'\n'}" "tools/matrix: could not check: preset dev-clang (status 2)"
  # Packages it cannot install leave it unchecked.
  run env PATH="$bin:$PATH" STANDIN_NOTHING_INSTALLED=1 STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status when it cannot install" "$status" 2
  # An architecture without its preset and targets is a finding.
  printf '%s\n' 'set(word_list_triple sparc64-linux-gnu)' >"$copy/cmake/toolchains/sparc64.cmake"
  run env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with a toolchain of its own" "$status" 1
  expect "message with a toolchain of its own" "$err" "tools/matrix: cmake/toolchains/sparc64.cmake has no workflow preset cross-sparc64, or no target in bench/counts.sh"
  rm "$copy/cmake/toolchains/sparc64.cmake"
  # So is one whose architecture has no target, or no way of linking, there.
  cp "$copy/bench/counts.sh" "$work/counts.sh"
  local table
  for table in cross_targets cross_linked; do
    sed -i "/^declare -A $table=/s/(\[aarch64\]=[^ ]* /(/" "$copy/bench/counts.sh"
    run env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
    expect "status without aarch64 in $table" "$status" 1
    expect "message without aarch64 in $table" "$err" "tools/matrix: cmake/toolchains/aarch64.cmake has no workflow preset cross-aarch64, or no target in bench/counts.sh"
    cp "$work/counts.sh" "$copy/bench/counts.sh"
  done
  # So is a configure preset that no workflow runs; a workflow preset named
  # that is not there could not be checked.
  cp "$copy/CMakePresets.json" "$work/presets.json"
  sed -i 's|^    {"name": "clang", "hidden": true,|    {"name": "orphan", "inherits": "base"},\n&|' "$copy/CMakePresets.json"
  run env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with a configure preset of its own" "$status" 1
  expect "message with a configure preset of its own" "$err" "tools/matrix: configure preset orphan has no workflow preset"
  # Presets that cmake cannot list leave nothing to check.
  echo '{' >"$copy/CMakePresets.json"
  run env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:dev
  expect "status with presets cmake cannot list" "$status" 2
  expect "message with presets cmake cannot list" "$(grep '^tools/matrix' <<<"$err")" \
    "tools/matrix: cmake cannot list the presets of CMakePresets.json"
  cp "$work/presets.json" "$copy/CMakePresets.json"
  run env PATH="$bin:$PATH" STANDIN_CTEST=pass "$copy/tools/matrix" preset:nosuch
  expect "status for a workflow preset not there" "$status" 2
  expect "message for a workflow preset not there" "$err" "tools/matrix: no workflow preset nosuch"
  rm -rf "$copy/build"
  run env PATH="$bin:$PATH" "$copy/tools/matrix" bogus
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
# command line that holds the text in $work/valgrind-fails (valgrind runs
# in an environment of its own) or STANDIN_OBJDUMP_FAILS. The builds are
# real: the release build, and a hardened one linked dynamically, which
# misses the static-pie claim, or, where its cache says so, is past the
# targets. Each compiler builds each configuration once: in a run of its
# own, or, as the very binary of a preset's build, in that build, or after
# the presets when no preset's build was made with it. A failed test, a
# hardening claim missed and a count past the targets are each a finding; a
# count or a disassembly that cannot be made leaves its run, or for a
# yardstick the whole matrix, unchecked.
case_matrix_compilers() {
  local copy=$work/compilers bin=$work/compilers-bin builds=$work/builds name from
  copy_of_sources "$copy"
  mkdir -p "$bin"
  local targets=(--target word-list word-list-hardening-probe word-list-hardening-probe-without-clash-protection)
  (cd "$copy" && cmake --preset release >/dev/null && cmake --build --preset release "${targets[@]}" >/dev/null &&
    cmake -S . -B build/dynamic -G Ninja -D CMAKE_BUILD_TYPE=Release -D WORD_LIST_HARDENED=ON \
      -D CMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null &&
    cmake --build build/dynamic "${targets[@]}" >/dev/null)
  # What the matrix reads of a build: the program, its compile commands and
  # the objects of it and of its hardening probes.
  for from in release:builds/default dynamic:faulty/clang++-13-release-tests dynamic:faulty/clang++-15-release-tests; do
    mkdir -p "$work/${from#*:}/CMakeFiles"
    cp "$copy/build/${from%:*}"/{word-list,compile_commands.json} "$work/${from#*:}"
    cp -R "$copy/build/${from%:*}"/CMakeFiles/word-list{,-hardening-probe,-hardening-probe-without-clash-protection}.dir \
      "$work/${from#*:}/CMakeFiles"
  done
  echo 'WORD_LIST_STATIC_PIE:BOOL=ON' >"$work/faulty/clang++-15-release-tests/CMakeCache.txt"
  rm -rf "$copy/build"
  printf '%s\n' '#!/bin/sh' "printf 'install ok installed'" >"$bin/dpkg-query"
  for name in g++ clang++ g++-11 clang++-13 clang++-15 clang++-16 clang++-19; do
    printf '%s\n' '#!/bin/sh' >"$bin/$name"
  done
  ln -s g++ "$bin/g++-12" && ln -s clang++ "$bin/clang++-14"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' "case \"\$*\" in *\"\$(cat '$work/valgrind-fails')\"*) exit 1 ;; esac" \
    "exec $(type -P valgrind) \"\$@\"" >"$bin/valgrind"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'case "$*" in *"${STANDIN_OBJDUMP_FAILS:-no such text}"*) exit 1 ;; esac' \
    "exec $(type -P objdump) \"\$@\"" >"$bin/objdump"
  echo 'no such text' >"$work/valgrind-fails"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'case "$*" in *--list-presets*) exec '"$(command -v cmake)"' "$@" ;; esac' \
    'if [ "$1" = --preset ]; then' \
    '  preset=$2 dir=build/$2 compiler=g++' \
    '  case $2 in *-clang) compiler=clang++ ;; esac' \
    '  while [ $# -gt 0 ]; do' \
    '    case $1 in -B) dir=$2 ;; CMAKE_CXX_COMPILER=*) compiler=${1#*=} ;; esac' \
    '    shift' \
    '  done' \
    '  mkdir -p "$dir/CMakeFiles/3.25.1"' \
    '  echo "set(CMAKE_CXX_COMPILER \"$(command -v "$compiler")\")" >"$dir/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake"' \
    '  id=Clang' \
    '  case $compiler in g++*) id=GNU ;; esac' \
    '  echo "set(CMAKE_CXX_COMPILER_ID \"$id\")" >>"$dir/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake"' \
    '  : >"$dir/CMakeCache.txt"' \
    '  [ "$preset" != release-tests ] || printf "%s\n" WORD_LIST_STATIC_PIE:BOOL=ON WORD_LIST_STATIC_PIE_RUNS:INTERNAL=1 >"$dir/CMakeCache.txt"' \
    '  exit 0' \
    'fi' \
    'if [ "$2" = --preset ]; then dir=build/$3; else dir=$2; fi' \
    'build=$STANDIN_BUILDS/$(basename "$dir")' \
    '[ -d "$build" ] || build=$STANDIN_BUILDS/default' \
    'cp -R "$build/." "$dir"' >"$bin/cmake"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' 'if [ "$1" = --preset ]; then build=$2; else build=$(basename "$2"); fi' \
    'if [ "$build" = "$STANDIN_FAIL" ]; then' \
    "  echo '1/2 Test #1: A.passes ....   Passed    0.01 sec'; echo '2/2 Test #2: A.fails ....***Failed    0.01 sec'" \
    "  echo '50% tests passed, 1 tests failed out of 2'; exit 8" \
    'fi' \
    "echo '1/2 Test #1: A.passes ....   Passed    0.01 sec'; echo '2/2 Test #2: B.passes ....   Passed    0.01 sec'" \
    "echo '100% tests passed, 0 tests failed out of 2'" >"$bin/ctest"
  chmod +x "$bin"/*
  local presets=(preset:dev preset:dev-clang preset:release-tests preset:asan) path
  path=$bin:$(path_without c++ clang++-22)
  run env PATH="$path" STANDIN_BUILDS="$builds" "$copy/tools/matrix" "${presets[@]}" compilers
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
  echo 'clang++-19-release-tests/word-list' >"$work/valgrind-fails"
  run env PATH="$path" STANDIN_BUILDS="$builds" STANDIN_FAIL=g++-11-asan \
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
    echo "$name" >"$work/valgrind-fails"
    run env PATH="$path" STANDIN_BUILDS="$builds" "$copy/tools/matrix" "${presets[@]}" compilers
    expect "status without a count of $name" "$status" 2
    expect_match "message without a count of $name" "$err" "bench/counts.sh: no instruction count for $name*\(valgrind's status 1\)"
    expect "builds without a count of $name" "$(ls "$copy/build" 2>/dev/null)" ""
  done
  rm -rf "$copy" "$builds" "$work/faulty"
}

# No instruction count is not a count: a command callgrind cannot count
# gives none and status 2, one that fails likewise, and an empty count, the
# program's or a yardstick's, meets no target. The ratios of the tables.
case_counts_need_a_count() {
  run bash -c 'source bench/counts.sh && instructions /nonexistent'
  expect "status without a count" "$status" 2
  expect "count without one" "$out" ""
  expect_match "message without a count" "$err" "*bench/counts.sh: no instruction count for /nonexistent*"
  run bash -c 'source bench/counts.sh && instructions /bin/false'
  expect "status for a command that fails" "$status" 2
  expect_match "message for a command that fails" "$err" "*for /bin/false (valgrind's status 1)*"
  run bash -c 'source bench/counts.sh && instructions /bin/true'
  expect "status for a command that runs" "$status" 0
  expect_match "count of a command that runs" "$out" "[1-9]*[0-9]"
  local counts
  for counts in '"" 126096 109645' '96776 "" 109645' '96776 126096 ""'; do
    run bash -c "source bench/counts.sh && instruction_targets_met $counts"
    expect "status for the counts $counts" "$status" 2
  done
  run bash -c 'source bench/counts.sh && ratio 1 4 && echo && ratio - 4'
  expect ratios "$out" $'0.25\n-'
  run bash -c 'source bench/counts.sh && instruction_targets_met 96776 126096 109645'
  expect "status for counts within the targets" "$status" 0
  run bash -c 'source bench/counts.sh && instruction_targets_met 126096 126096 109645'
  expect "status for counts past the targets" "$status" 1
}

# With nothing to check a gate has not checked: tools/ alone, in a
# directory with no C++ file.
case_check_nothing_to_check() {
  mkdir -p "$work/empty"
  cp -r tools "$work/empty"
  run "$work/empty/tools/check" format
  expect status "$status" 2
  expect message "$err" "format: no C++ files found to check"
  rm -rf "$work/empty/tools"
  mkdir -p "$work/empty/tools"
  cp tools/check "$work/empty/tools"
  printf '%s\n' '# shellcheck shell=bash' 'need() { :; }' 'project_files() { :; }' \
    'work_directory() { mktemp -d; }' \
    >"$work/empty/tools/common.sh"
  run "$work/empty/tools/check" shellcheck
  expect "status with no shell script" "$status" 2
  expect "message with no shell script" "$err" "shellcheck: no shell scripts found to check"
  # Alone, it runs the quality gates, memcheck first, and none of the other
  # entry points; here it stops at once, as the dev build cannot be made.
  run "$work/empty/tools/check"
  expect "status of the quality gates with nothing to build" "$status" 2
  expect "first of the quality gates" "$out" "== memcheck"
  rm -rf "$work/empty"
}

# A build that cannot be configured (a library missing, say) leaves the
# gates that need it unchecked: a stand-in cmake that fails to configure.
case_check_cannot_configure() {
  local bin=$work/failing-cmake gate
  mkdir -p "$bin"
  printf '%s\n' '#!/bin/sh' 'echo "Could NOT find GTest" >&2' 'exit 1' >"$bin/cmake"
  chmod +x "$bin/cmake"
  for gate in memcheck:dev tidy:dev-clang cppcheck:dev; do
    run env PATH="$bin:$PATH" tools/check "${gate%:*}"
    expect "status of ${gate%:*}" "$status" 2
    expect "message of ${gate%:*}" "$(tail -n 1 <<<"$err")" \
      "${gate%:*}: cannot configure the ${gate#*:} build, so nothing was checked"
  done
}

# Without GoogleTest, README's test command and the gates that build the
# suite say which package to install. CMake, told through the environment
# to find no GoogleTest, as on a machine without it.
case_suite_without_gtest() {
  local copy=$work/no-gtest
  copy_of_sources "$copy"
  echo 'set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)' >"$work/no-gtest.cmake"
  run bash -c "cd '$copy' && CMAKE_TOOLCHAIN_FILE='$work/no-gtest.cmake' cmake --workflow --preset dev"
  expect status "$status" 1
  expect_match message "$(tr -s ' \n' '  ' <<<"$err")" \
    "*The tests need GoogleTest: install Debian's package libgtest-dev, or set WORD_LIST_GTEST_SOURCE to GoogleTest's source.*"
  rm -rf "$copy/build"
  run env CMAKE_TOOLCHAIN_FILE="$work/no-gtest.cmake" "$copy/tools/check" memcheck
  expect "status of memcheck" "$status" 2
  expect_match "message of memcheck" "$err" "*install Debian's package libgtest-dev*memcheck: cannot configure the dev build, so nothing was checked"
  rm -rf "$copy"
}

# tests/run_gtest.sh, ctest's command for each GoogleTest case: it passes
# only on status 0 with GoogleTest's summary of one passed test, fails a
# skipped test with GoogleTest's marker blunted, keeps any other status,
# and lets a listing of the tests pass on its status alone.
case_run_gtest_verdicts() {
  local programs=$work/programs outcome
  mkdir -p "$programs"
  printf '%s\n' '#!/bin/sh' 'echo "[  PASSED  ] 1 test."' >"$programs/passes"
  printf '%s\n' '#!/bin/sh' 'echo "[ RUN      ] A.b"' >"$programs/ends-early"
  printf '%s\n' '#!/bin/sh' 'echo "[  SKIPPED ] 1 test, listed below:"' 'echo "[  PASSED  ] 0 tests."' \
    >"$programs/skipped"
  printf '%s\n' '#!/bin/sh' 'echo "[  FAILED  ] 1 test"' 'exit 3' >"$programs/fails"
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' '[ "$1" = --gtest_list_tests ] && echo "A." && exit 0' 'exit 4' \
    >"$programs/lists"
  printf '%s\n' '#!/bin/sh' 'exec "$@"' >"$programs/emulator"
  chmod +x "$programs"/*
  for outcome in passes:0 ends-early:1 skipped:1 fails:3; do
    run tests/run_gtest.sh "$programs/${outcome%:*}"
    expect "status when the test ${outcome%:*}" "$status" "${outcome#*:}"
    run tests/run_gtest.sh "$programs/emulator" "$programs/${outcome%:*}"
    expect "status through an emulator when the test ${outcome%:*}" "$status" "${outcome#*:}"
  done
  run tests/run_gtest.sh "$programs/skipped"
  expect "skipped test's output" "$out" $'[ SKIPPED ] 1 test, listed below:\n[  PASSED  ] 0 tests.'
  expect "skipped test's message" "$err" "run_gtest.sh: the test was skipped, and none here may be"
  run tests/run_gtest.sh "$programs/ends-early"
  expect_match "message when the test ends early" "$err" "*summary*is missing*"
  run tests/run_gtest.sh "$programs/lists" --gtest_list_tests
  expect "status of a listing" "$status" 0
  expect "output of a listing" "$out" "A."
  run tests/run_gtest.sh "$programs/lists"
  expect "status of a failed listing" "$status" 4
  printf '%s\n' '#!/bin/sh' 'exit 1' >"$programs/mktemp"
  chmod +x "$programs/mktemp"
  run env PATH="$programs:$PATH" tests/run_gtest.sh "$programs/passes"
  expect "status without a temporary file" "$status" 2
}

# Every package a gate names for a tool it needs, those the mutants' cross
# builds need and the compiler of HACKING's personal preset are among
# README's prerequisites.
case_readme_lists_what_the_gates_need() {
  local listed needed package arch triple
  # shellcheck disable=SC2016 # backquotes to match, not a command
  listed=$(awk '/^## Prerequisites/ { on = 1; next } on && /^## / { exit } on' README.md |
    grep -o '`[^`]*`' | tr -d '`' | sort -u)
  needed=$(grep -h 'need ' tools/check tools/mutants bench/startup.sh bench/cross.sh |
    grep -oE '[A-Za-z0-9_/.+$-]+:[a-z0-9][a-z0-9.+-]*' | grep -v -- '-$' | sed 's/.*://')
  # shellcheck disable=SC2013 # architecture names are single words
  for arch in $(awk -F'\t' '$5 ~ /^cross / { sub(/^cross /, "", $5); print $5 }' tests/mutants.tsv); do
    triple=$(source tools/common.sh && toolchain_setting triple "cmake/toolchains/$arch.cmake")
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

# A build without the test suite says how to get it when ctest runs there,
# with its output shown or not.
case_ctest_without_the_suite() {
  cmake -S . -B "$work/plain" -G Ninja >/dev/null
  run ctest --test-dir "$work/plain" --output-on-failure
  expect status "$status" 8
  expect_match message "$out" "*configure it with -D WORD_LIST_DEVELOPER=ON*"
  run ctest --test-dir "$work/plain"
  expect "status without the output" "$status" 8
  expect_match "message without the output" "$out" "*no-test-suite:configure-with:-D_WORD_LIST_DEVELOPER=ON*Failed*"
  rm -rf "$work/plain"
}

# Every block of commands or configuration in README.md and HACKING.md is
# one that a test runs, found by its section: README's quick start
# (tools/fresh-machine), its install and uninstall (readme_install_blocks)
# and HACKING's personal preset (personal_preset). A new one fails here
# until a test runs it. Blocks without a language are output, compared by
# the docs tests, or pictures.
case_docs_blocks_each_run() {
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
case_readme_install_blocks() {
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
  run bash -c "cd '$copy' && $(printf '%q ' "${user[@]}") bash -e -c $(printf '%q' "${blocks[0]}")"
  expect "status of the install block" "$status" 0
  expect "the manual page shown" "$(grep -cx 'WORD-LIST(1) .* WORD-LIST(1)' <<<"$out")" 1
  expect "files installed" "$(cd "$home" && find . -type f -printf '%m %p\n' | sort)" \
    $'644 ./.local/share/man/man1/word-list.1\n755 ./.local/bin/word-list'
  run bash -c "cd '$copy' && $(printf '%q ' "${user[@]}") bash -e -c $(printf '%q' "${blocks[1]}")"
  expect "status of the uninstall block" "$status" 0
  expect "files left" "$(cd "$home" && find . -type f)" ""
  rm -rf "$copy" "$home"
}

# The check HACKING.md says stays on is one that clang-tidy runs, with the
# project's configuration, on the program and on the tests.
case_hacking_check_left_on() {
  local check file
  # shellcheck disable=SC2016 # backquotes to match, not a command
  check=$(tr '\n' ' ' <HACKING.md | sed -n 's/.*The check against public members (`\([a-z-]*\)`) stays on.*/\1/p')
  expect_match "the check HACKING.md names" "$check" "cppcoreguidelines-*"
  for file in main.cpp tests/word_list_test.cpp; do
    run clang-tidy --list-checks "$file" --
    expect "$check on for $file" "$(grep -cx " *$check" <<<"$out")" 1
  done
}

# HACKING.md's example of a personal preset, in a copy, as it says to use it.
case_personal_preset() {
  local compiler
  compiler=$(personal_compiler)
  needs "$compiler" "$compiler"
  copy_of_sources "$work/personal"
  awk '/^## Personal presets/ { on = 1 } on && /^```json$/ { block = 1; next }
    block && /^```$/ { exit } block { print }' HACKING.md >"$work/personal/CMakeUserPresets.json"
  run bash -c "cd '$work/personal' && cmake --preset my-dev && cmake --build --preset my-dev &&
    ctest --preset my-dev"
  expect status "$status" 0
  expect_match compiler "$(grep '^CMAKE_CXX_COMPILER:' "$work/personal/build/my-dev/CMakeCache.txt")" "*$compiler"
  rm -rf "$work/personal"
}

# clang-tidy or shellcheck that crashes has not checked: the gate neither
# passes nor reports a finding.
# Each gate's own decisions and tools/check's verdict on them, with
# stand-ins for the tools a gate reads, each in a directory of its own, as
# STANDIN says (a mode, a status, or a status per call), in a copy; without
# a stand-in, the real tools, on the unchanged sources. A tool's findings
# are 1, a tool that ends otherwise 2, and so is a gate that a failing
# command stopped (under set -e, with that command's status), findings or
# not; an entry point's own 1 and 2 stay as they are.
case_check_gate_decisions() {
  local copy=$work/decisions bin=$work/decisions-bin row gate tools mode expected message tool path
  copy_of_sources "$copy"
  mkdir -p "$bin"/{cmake,valgrind,cppcheck,clang-tidy,readelf,cmp,shellcheck,ninja,clang-format,groff}
  # shellcheck disable=SC2016 # the stand-ins' own scripts
  {
    printf '%s\n' '#!/bin/sh' '[ "$STANDIN" != build_fails ] || [ "$1" != --build ] || exit 1' >"$bin/cmake/cmake"
    printf '%s\n' '#!/bin/bash' 'for a; do [[ $a != --log-file=* ]] || log=${a#*=}; done' \
      'record() { printf "==1== %s in loss record %s of 6\n" "$1" "$2"; }' \
      '[[ $STANDIN != nolog ]] || exit 0' 'echo "==1== Memcheck" >"$log"' \
      '[[ $STANDIN == in_use ]] && echo "==1==     in use at exit: 280 bytes in 7 blocks" >>"$log" ||' \
      '  echo "==1==     in use at exit: 240 bytes in 6 blocks" >>"$log"' \
      'record "240 (40 direct, 200 indirect) bytes in 1 blocks are definitely lost" 6 >>"$log"' \
      'for k in 1 2 3 4; do record "40 bytes in 1 blocks are indirectly lost" $k; done >>"$log"' \
      '[[ $STANDIN == records ]] || record "40 bytes in 1 blocks are indirectly lost" 5 >>"$log"' \
      'case $STANDIN in errors) exit 1 ;; crash) exit 139 ;; esac' >"$bin/valgrind/valgrind"
    printf '%s\n' '#!/bin/bash' 'calls=$(dirname "$0")/calls; echo >>"$calls"' \
      'set -- $STANDIN; shift $(($(wc -l <"$calls") - 1)); exit "$1"' >"$bin/cppcheck/cppcheck"
    printf '%s\n' '#!/bin/sh' 'if [ "$1" = --list-checks ]; then' '  [ "$STANDIN" != nolist ] || exit 1' \
      '  for f in bugprone cppcoreguidelines modernize performance readability; do echo "    $f-x"; done' \
      'else' '  echo "1 warning generated."' 'fi' >"$bin/clang-tidy/clang-tidy"
    printf '%s\n' '#!/bin/sh' 'exit 1' >"$bin/readelf/readelf"
    printf '%s\n' '#!/bin/sh' 'echo "what cmp says" >&2' 'exit "$STANDIN"' >"$bin/cmp/cmp"
    printf '%s\n' '#!/bin/sh' 'for a; do case $a in *.cpp | *.h | *.md) echo "given $a"; exit 3 ;; esac; done' \
      'exit "${STANDIN:-0}"' >"$bin/shellcheck/shellcheck"
    for tool in clang-format groff; do
      printf '%s\n' '#!/bin/sh' 'echo "what ${0##*/} says"' 'exit "$STANDIN"' >"$bin/$tool/$tool"
    done
    # An entry point of its own, in the copy.
    printf '%s\n' '#!/bin/sh' 'echo "what startup.sh says" >&2' 'exit "$STANDIN"' >"$copy/bench/startup.sh"
    printf '%s\n' '#!/bin/sh' 'echo "ran with $(readlink -f "$(command -v awk)")" >&2' 'exit "$STANDIN"' \
      >"$copy/tests/tools_test.sh"
    printf '%s\n' '#!/bin/sh' 'case "$*" in *"-t commands"*) exit 1 ;; esac' "exec $(command -v ninja) \"\$@\"" \
      >"$bin/ninja/ninja"
  }
  chmod +x "$bin"/*/*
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
    "shellcheck:shellcheck::0:" "shellcheck:shellcheck:1:1:shellcheck: shellcheck has findings, above" \
    "shellcheck:shellcheck:3:2:shellcheck: shellcheck ended with status 3, so it did not check" \
    "format:clang-format:0:0:" "format:clang-format:1:1:format: clang-format has findings, above" \
    "format:clang-format:134:2:format: clang-format ended with status 134, so it did not check" \
    "man:groff:0:1:man: groff warns: what groff says" \
    "man:groff:1:2:tools/check: man stopped where a command failed (status 1), so it did not check" \
    "relink:cmake:build_fails:2:tools/check: relink stopped where a command failed (status 1), so it did not check" \
    "startup::0:0:what startup.sh says" "startup::1:1:startup: bench/startup.sh --check has findings, above" \
    "startup::2:2:what startup.sh says" \
    "startup::139:2:startup: bench/startup.sh --check ended with status 139, so it did not check" \
    "scripts::0:0:ran with $(type -P gawk)" "scripts::1:1:scripts: tests/tools_test.sh has findings, above" \
    "scripts::2:2:ran with $(type -P mawk)" \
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
    run env PATH="$path" STANDIN="$mode" "$copy/tools/check" "$gate"
    expect "status of $gate with [$tools] as [$mode]" "$status" "$expected"
    expect_match "message of $gate with [$tools] as [$mode]" "$(tail -n 1 <<<"$err")" "$message"
  done
  # The scripts' tests run with mawk, then GNU awk, as awk; without GNU awk,
  # not at all.
  run env STANDIN=0 "$copy/tools/check" scripts
  expect "awks of the scripts' tests" "$err" "ran with $(type -P mawk)"$'\n'"ran with $(type -P gawk)"
  run env PATH="$(path_without gawk)" STANDIN=0 "$copy/tools/check" scripts
  expect "status of scripts without gawk" "$status" 2
  expect "message of scripts without gawk" "$err" "scripts: needs gawk, from Debian's package gawk"
  # A manual page that names the time zone it was configured in: the second
  # build's own differs from the caller's.
  # shellcheck disable=SC2016 # CMake's $ENV{TZ}, read by CMake
  sed -i 's|^configure_file(doc/word-list.1.in word-list.1 @ONLY)$|set(PROJECT_VERSION "$ENV{TZ}")\n&|' \
    "$copy/CMakeLists.txt"
  run env TZ=UTC "$copy/tools/check" reproducible
  expect "status of reproducible with the time zone in the page" "$status" 1
  expect "message of reproducible with the time zone in the page" "$err" \
    "reproducible: two release builds give different word-list.1"
  cp CMakeLists.txt "$copy/CMakeLists.txt"
  # A program whose link does not depend on its stamp: the stamp is right,
  # and still the relink is a finding.
  # shellcheck disable=SC2016 # a CMake variable, matched as it stands
  sed -i '/APPEND PROPERTY LINK_DEPENDS \${word_list_runtime_stamp}/d' "$copy/cmake/Hardening.cmake"
  run "$copy/tools/check" relink
  expect "status of relink when the link ignores its stamp" "$status" 1
  expect_match "message of relink when the link ignores its stamp" "$err" \
    "relink: build/release/word-list does not relink after a runtime file changed: *"
  rm -rf "$copy"
}
case_check_tidy_crash() {
  local others
  copy_of_sources "$work/tidy"
  others=$(($(cd "$work/tidy" && find . -name '*.cpp' -o -name '*.h' | wc -l) - 1))
  mkdir -p "$work/crashing"
  # clang-tidy crashes on main.cpp; on the other files it ends two seconds
  # after that, and says so.
  # shellcheck disable=SC2016 # a stand-in's own script
  printf '%s\n' '#!/bin/sh' '[ "$1" != --list-checks ] || exec clang-tidy "$@"' \
    'case "$*" in *main.cpp*) : >"$STANDIN_CRASHED"; echo "Stack dump:" >&2; kill -ABRT $$ ;; esac' \
    'while [ ! -e "$STANDIN_CRASHED" ]; do sleep 0.1; done' 'sleep 2' 'echo "$*" >>"$STANDIN_ENDED"' \
    >"$work/crashing/clang-tidy"
  chmod +x "$work/crashing/clang-tidy"
  sed -i "s|exec clang-tidy|exec $(command -v clang-tidy)|" "$work/crashing/clang-tidy"
  printf '%s\n' '#!/bin/sh' 'kill -SEGV $$' >"$work/crashing/shellcheck"
  chmod +x "$work/crashing/shellcheck"
  run env PATH="$work/crashing:$PATH" "$work/tidy/tools/check" shellcheck
  expect "status of a crashing shellcheck" "$status" 2
  expect "message of a crashing shellcheck" "$(tail -n 1 <<<"$err")" \
    "shellcheck: shellcheck ended with status 139, so it did not check"
  run env PATH="$work/crashing:$PATH" STANDIN_CRASHED="$work/crashed" STANDIN_ENDED="$work/ended" \
    "$work/tidy/tools/check" tidy
  expect status "$status" 2
  expect message "$(tail -n 1 <<<"$err")" \
    "tidy: clang-tidy crashed or could not run on main.cpp (status 134), so it did not check"
  # Every other clang-tidy ended before the gate did.
  expect "clang-tidy runs ended with the gate" "$(wc -l <"$work/ended")" "$others"
  rm -rf "$work/tidy"
}

# WORD_LIST_HARDENED stops the configuration where _FORTIFY_SOURCE would do
# nothing, the optimiser being off, and where no one build type's flags
# can be checked; a build type None with an -O is optimised.
case_hardened_refuses_unoptimised_builds() {
  local dir=$work/hardened type
  for type in Debug None; do
    run env -u CXXFLAGS cmake -S . -B "$dir" -G Ninja -D CMAKE_BUILD_TYPE=$type -D WORD_LIST_HARDENED=ON
    expect "status for $type" "$status" 1
    expect_match "message for $type" "$(tr -s ' \n' '  ' <<<"$err")" \
      "*WORD_LIST_HARDENED needs the optimiser, for _FORTIFY_SOURCE, and the build type \"$type\"*"
    rm -rf "$dir"
  done
  run cmake -S . -B "$dir" -G "Ninja Multi-Config" -D WORD_LIST_HARDENED=ON
  expect "status for Ninja Multi-Config" "$status" 1
  expect_match "message for Ninja Multi-Config" "$(tr -s ' \n' '  ' <<<"$err")" \
    "*WORD_LIST_HARDENED needs a single-configuration generator*"
  rm -rf "$dir"
  run env CXXFLAGS=-O2 cmake -S . -B "$dir" -G Ninja -D CMAKE_BUILD_TYPE=None -D WORD_LIST_HARDENED=ON
  expect "status for None with -O2" "$status" 0
  rm -rf "$dir"
}

# HACKING.md names the matrix's compilers, which tools/matrix lists.
case_matrix_compilers_match_hacking() {
  local listed named
  listed=$(sed -n 's/^compilers=(\(.*\))$/\1/p' tools/matrix)
  named=$(tr '\n' ' ' <HACKING.md |
    sed -n "s/.*configurations with each of \(.*\) (Debian 12's compilers).*/\1/p" |
    sed 's/ and / /; s/, / /g; s/ -\([0-9]\)/ clang++-\1/g')
  expect "compilers in HACKING.md" "$named" "$listed"
}

# A compiler row shares a preset's build only when CMake found the very
# binary the row names: links resolved, another binary or no build is not
# the same.
case_matrix_same_compiler() {
  local bin=$work/compilers build=$work/built
  mkdir -p "$bin/real" "$build/CMakeFiles/3.25.1"
  printf '%s\n' '#!/bin/sh' >"$bin/real/cc-1"
  cp "$bin/real/cc-1" "$bin/cc-other"
  chmod +x "$bin/real/cc-1" "$bin/cc-other"
  ln -s real/cc-1 "$bin/cc"
  ln -s cc "$bin/cc-link"
  echo "set(CMAKE_CXX_COMPILER \"$bin/cc\")" >"$build/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake"
  local given
  for given in cc-link:0 cc-other:1 cc-missing:1; do
    run env PATH="$bin:$PATH" bash -c "source tools/common.sh && same_compiler '$build' ${given%:*}"
    expect "same compiler as ${given%:*}" "$status" "${given#*:}"
  done
  run env PATH="$bin:$PATH" bash -c "source tools/common.sh && same_compiler '$work/nothing-built' cc"
  expect "same compiler with no build" "$status" 1
}

# The matrix counts the tests that passed, each by its own line: ctest's
# summary counts a skipped test among them.
case_matrix_counts_passed_tests() {
  printf '%s\n' \
    '1/5 Test #1: A.passes ...........   Passed    0.01 sec' \
    '2/5 Test #2: A.fails ............***Failed    0.01 sec' \
    '3/5 Test #3: A.skipped ..........***Skipped   0.01 sec' \
    '4/5 Test #4: A.not_run ..........***Not Run   0.00 sec' \
    ' 5/5 Test  #5: B.passes # GetParam() = x ...   Passed    0.02 sec' \
    '' '80% tests passed, 1 tests failed out of 5' >"$work/ctest.log"
  run bash -c "source tools/common.sh && passed_tests '$work/ctest.log'"
  expect passed "$out" 2
  : >"$work/ctest.log"
  run bash -c "source tools/common.sh && passed_tests '$work/ctest.log'"
  expect "passed in an empty log" "$out" 0
  expect "status for an empty log" "$status" 0
}

# .ci/run with stand-ins for its gates, each of which says its name and
# ends with its status from GATE_STATUS ("name:status ..."): the gates in
# order, tools/fresh-machine beside the scripts' tests and tools/check (it
# waits until the scripts' tests have begun) with its output after theirs,
# the first gate that fails ending the run with its status, and a fresh
# machine begun always waited for, and tools/mutants told that the gates
# it names with --passed have passed only once they have. Each case: the
# status, the gate that fails, and the gates that run, "+" marking those
# that pass.
case_ci_run_gates() {
  local ci=$work/ci gate given expected short line
  mkdir -p "$ci/.ci" "$ci/tools"
  cp .ci/run "$ci/.ci/run"
  # What .ci/run runs for each gate, by its name in tools/check.
  local -A gates=([install-missing]="tools/install-missing ..." [matrix]="tools/check matrix"
    [fresh]="tools/check fresh" [scripts]="tools/check scripts" [check]="tools/check"
    [mutants]="tools/check --passed check,script,fresh mutants" [startup]="tools/check startup")
  # One stand-in for both commands: it names the gate it runs, and ends as
  # GATE_STATUS says for that name.
  # shellcheck disable=SC2016 # the stand-in's own script
  printf '%s\n' '#!/usr/bin/env bash' 'dir=$(dirname "$0")/..' 'name=install-missing' \
    '[[ $0 != */check ]] || name=check' '[[ $0 != */check ]] || (($# == 0)) || name=${!#}' \
    '[[ $name != scripts ]] || touch "$dir/scripts-begun"' \
    'if [[ $name == fresh ]]; then' \
    '  for ((i = 0; i < 600; i++)); do [[ -e $dir/scripts-begun ]] && break; sleep 0.1; done' \
    '  [[ -e $dir/scripts-begun ]] || { echo "fresh: the scripts'"'"' tests never began"; exit 3; }' \
    '  sleep 1; touch "$dir/fresh-done"' \
    'fi' \
    'if [[ $name == mutants && $* == "--passed check,script,fresh mutants" ]]; then' \
    '  for gate in check scripts fresh; do' \
    '    [[ -e $dir/done-$gate ]] || { echo "mutants: --passed before $gate passed"; exit 3; }' \
    '  done' \
    'fi' \
    'echo "$name"' \
    'status=" $GATE_STATUS "; status=${status#*" $name:"}; status=${status%% *}' \
    '((status != 0)) || touch "$dir/done-$name"; exit "$status"' >"$ci/tools/check"
  chmod +x "$ci/tools/check"
  cp "$ci/tools/check" "$ci/tools/install-missing"
  for given in "0::install-missing+ matrix+ scripts+ check+ fresh+ mutants+ startup+ total" \
    "2:matrix:install-missing+ matrix" \
    "1:scripts:install-missing+ matrix+ scripts fresh+" \
    "1:fresh:install-missing+ matrix+ scripts+ check+ fresh" \
    "1:mutants:install-missing+ matrix+ scripts+ check+ fresh+ mutants"; do
    IFS=: read -r expected gate line <<<"$given"
    rm -f "$ci/scripts-begun" "$ci/fresh-done" "$ci"/done-*
    GATE_STATUS="$gate:$expected install-missing:0 fresh:0 matrix:0 scripts:0 check:0 mutants:0 startup:0" \
      run bash "$ci/.ci/run"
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

# HACKING.md names the gates .ci/run runs one after another, in its order.
case_ci_run_matches_hacking() {
  local run named
  run=$(sed -n '/^gate tools\/\(install-missing\|check fresh\)\b/d; s/^gate \(.*\)$/\1/p' .ci/run | tr '\n' ' ')
  named=$(tr '\n' ' ' <HACKING.md)
  named=${named#*"\`--no-install-recommends\`), then runs "}
  named=$(sed 's/`//g; s/,\? and / /; s/, / /g' <<<"${named%%, one after another*}")
  expect "gates in HACKING.md" "$named " "$run"
}

# .ci/run runs every gate that tools/check --list lists: each that runs
# another entry point by name, and the quality gates, tools/check's
# default, in one.
case_ci_run_runs_every_gate() {
  local named entries
  named=$(sed -n 's/^gate tools\/check \(--[a-z-]* [^ ]* \)*\([a-z]*\)\( .*\)\?$/\2/p' .ci/run | sort)
  entries=$(sed -n 's/^entry_gates=" \(.*\) "$/\1/p' tools/check | tr ' ' '\n' | sort)
  expect "gates .ci/run names" "$named" "$entries"
  expect "the quality gates run" "$(grep -cx 'gate tools/check' .ci/run)" 1
  run tools/check --list
  expect "gates named that tools/check lists" "$(awk '{ print $1 }' <<<"$out" | grep -xF "$entries" | sort)" \
    "$entries"
}

# These run tools/install-missing or tools/fresh-machine as root, a script,
# README's blocks or these cases as another user, or tools/mutants on a fresh
# row, which needs root.
root_cases=" install_missing_with_candidate install_missing_without_candidate
  install_missing_update_fails install_missing_not_root root_checked_first mutants_passed
  readme_install_blocks fresh_machine_steps cases_pass_as_a_user "
# --case NAME runs that one case in this process, for the run below: status
# 1 when it fails, 2 when a step of its own fails (the trap above).
if [[ ${1-} == --case ]]; then
  current=$2
  "case_$current"
  verdict=finished
  ((${#failed[@]} == 0)) || exit 1
  exit 0
fi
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
cases=("$@")
((${#cases[@]})) || mapfile -t cases < <(declare -F | sed -n 's/^declare -f case_//p')
for current in "${cases[@]}"; do
  declare -F "case_$current" >/dev/null ||
    { verdict=usage; echo "tests/tools_test.sh: no case $current" >&2; exit 2; }
done
# Each case in a process of its own, with a work directory of its own, as
# many at once as there are cores; each one's report, then its verdict, in
# the order given. A case that needs root is skipped when not root.
current=cases
for k in "${!cases[@]}"; do
  if ((EUID != 0)) && [[ $root_cases == *[[:space:]]${cases[k]}[[:space:]]* ]]; then
    echo skipped >"$work/case.$k.status"
    continue
  fi
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  (
    code=0
    # Every process the case starts inherits this descriptor, whatever its
    # process group or session, and is ended with the case.
    exec {mark}>"$work/case.$k.mark"
    timeout --kill-after=10 "$case_limit" bash "$PWD/tests/tools_test.sh" --case "${cases[k]}" \
      >"$work/case.$k" 2>&1 || code=$?
    exec {mark}>&-
    end_holders "$work/case.$k.mark"
    echo "$code" >"$work/case.$k.status"
  ) &
done
wait
passed=0 broken=() skipped=()
for k in "${!cases[@]}"; do
  name=${cases[k]}
  [[ ! -f $work/case.$k ]] || cat "$work/case.$k"
  case $(cat "$work/case.$k.status" 2>/dev/null) in
    0) echo "ok $name"; passed=$((passed + 1)) ;;
    1) echo "not ok $name"; failed+=("$name") ;;
    124 | 137) echo "not ok $name: did not end within $case_limit s"; failed+=("$name") ;;
    skipped) echo "skipped $name: needs root"; skipped+=("$name") ;;
    *) echo "not ok $name: a step of its harness failed"; broken+=("$name") ;;
  esac
done
verdict=finished
summary="$passed passed, $((${#failed[@]} + ${#broken[@]})) failed"
((${#skipped[@]} == 0)) || summary+=", ${#skipped[@]} skipped"
echo "$summary"
# A case skipped or broken has checked nothing: no verdict on the run.
((${#skipped[@]} == 0)) || echo "tests/tools_test.sh: skipped, as they need root: ${skipped[*]}" >&2
((${#broken[@]} == 0)) || echo "tests/tools_test.sh: the harness failed in: ${broken[*]}" >&2
((${#skipped[@]} + ${#broken[@]} == 0)) || exit 2
((${#failed[@]} == 0)) || exit 1
