# shellcheck shell=bash
# Sourced by the gates.

# work_directory WHO prints the name of a new temporary directory, or says
# that WHO cannot make one and fails.
work_directory() {
  mktemp -d || {
    echo "$1: cannot make a work directory" >&2
    return 1
  }
}

# need WHO COMMAND:PACKAGE... fails unless every command given is a program
# on PATH (not a shell keyword, as time is, or a function), naming the
# Debian package of each one missing, all in one go.
need() {
  local who=$1 tool missing=0
  shift
  for tool; do
    if ! type -P "${tool%%:*}" >/dev/null; then
      echo "$who: needs ${tool%%:*}, from Debian's package ${tool##*:}" >&2
      missing=1
    fi
  done
  return "$missing"
}

# toolchain_setting NAME FILE... prints, a line for each, what the toolchain
# files given (of cmake/toolchains/) set word_list_NAME to: triple, the GNU
# triple of the cross compiler, or qemu, its emulator; nothing for a file
# that sets none, or is none.
toolchain_setting() {
  sed -n "s/^set(word_list_$1 \(.*\))\$/\1/p" "${@:2}" 2>/dev/null || true
}

# same_compiler DIR COMPILER: the build in DIR compiled with the very binary
# that the command COMPILER is, links resolved: the compiler CMake found, by
# its full path.
same_compiler() {
  local used given
  used=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null) ||
    return 1
  given=$(command -v "$2") || return 1
  [[ -n $used && $(realpath -- "$used") == "$(realpath -- "$given")" ]]
}

# passed_tests LOG prints how many tests passed in the ctest run whose
# output is in LOG: each test's own line, as ctest's summary counts a
# skipped test among those that passed.
passed_tests() {
  grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$1" || true
}

# project_files prints the project's files, one to a line, relative to the
# root: from git, those committed or not yet but none that git ignores, nor
# one deleted but not yet committed; outside a checkout (a copy, an
# exported tarball), every file. Either way, none inside a CMake build
# directory (one with a CMakeCache.txt), wherever it is and whatever its
# name: CMake writes C++ files of its own there.
project_files() {
  local builds
  builds=$(find . -name .git -prune -o -name CMakeCache.txt -printf '%h/\n' | sed 's|^\./||')
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard | while IFS= read -r file; do
      [[ ! -e $file && ! -L $file ]] || printf '%s\n' "$file"
    done
  else
    find . -name .git -prune -o -type f -printf '%P\n'
  fi | awk -v builds="$builds" '
    BEGIN { n = split(builds, dirs, "\n") }
    { for (i = 1; i <= n; i++) if (dirs[i] != "" && index($0, dirs[i]) == 1) next; print }'
}

# doc_block FILE NAME prints the block that FILE marks with the line
# "<!-- NAME -->" just before it: a fenced block's lines, or a table's. A
# test reads a document's facts from such blocks alone, so that the prose
# around them can change freely. Status 1 when FILE has no such block.
doc_block() {
  awk -v mark="<!-- $2 -->" '
    $0 == mark { on = 1; next }
    on == 1 && /^```/ { on = 2; next }
    on == 1 && /^[|]/ { on = 3 }
    on == 1 { exit }
    on == 2 && /^```$/ { found = 1; exit }
    on == 3 && !/^[|]/ { found = 1; exit }
    on > 1 { text = text $0 "\n" }
    END { if (on == 3) found = 1; printf "%s", found ? text : ""; exit !found }' "$1"
}

# copy_sources DIR copies the project's files as they stand (project_files)
# into DIR.
copy_sources() {
  mkdir -p "$1"
  project_files | tr '\n' '\0' | xargs -0 cp --parents -t "$1"
}

# flags_of COMMAND prints the flags of a compile or link command, one to a
# line: its words but the compiler, the input and output files, the
# generator's dependency flags and its "&&" and ":".
flags_of() {
  xargs printf '%s\n' <<<"$1" | awk '
    skip { skip = 0; next }
    /^(-o|-c|-MT|-MF)$/ { skip = 1; next }
    /^(:|&&|-MD)$/ || /\.o$/ { next }
    !compiler { compiler = 1; next }
    { print }'
}

# compile_flags DIR OBJECT prints the flags (flags_of) that the build in
# DIR, configured with CMAKE_EXPORT_COMPILE_COMMANDS, compiles OBJECT (its
# path in DIR) with; nothing when it compiles no such object.
compile_flags() {
  local command
  command=$(sed -n "s|^  \"command\": \"\(.* -o $2 .*\)\",\{0,1\}\$|\1|p" "$1/compile_commands.json" |
    sed 's/\\"/"/g; s/\\\\/\\/g')
  [[ -z $command ]] || flags_of "$command"
}

# output_of VAR COMMAND...: COMMAND's standard output in VAR; fails, saying
# so, when COMMAND fails or prints nothing: a tool that cannot read what it
# is given has checked nothing, and its callers say status 2.
output_of() {
  # shellcheck disable=SC2034 # a name of the caller's
  local -n output_of_into=$1
  output_of_into=$("${@:2}") && [[ -n $output_of_into ]] && return
  echo "${2##*/} cannot read what it is given, or printed nothing: ${*:2}" >&2
  return 1
}

# hardening_problems DIR adds to the array problems each hardening claim
# that the build in DIR (configured with WORD_LIST_HARDENED) does not hold,
# for its own architecture: position-independent with full RELRO
# (BIND_NOW and a GNU_RELRO segment), a stack that is not executable, no
# program interpreter where it linked static-pie; in main.cpp's object, a
# canary checked in main and snprintf fortified (with GCC: glibc's headers
# fortify no call with variable arguments for Clang). The C library links in
# __stack_chk_fail and the _chk functions either way, so the program's
# symbols prove nothing. The build must have been configured with
# CMAKE_EXPORT_COMPILE_COMMANDS.
#
# Stack-clash protection and the strong stack protector leave no trace in
# the program's small frames, and _FORTIFY_SOURCE=2 none that level 1 would
# not, so the probe that CMake compiles with the program's own flags
# (cmake/hardening_probe.cpp) must show them: a canary for a lone int whose
# address escapes (strong only), a fortified vprintf (level 2: __vprintf_chk
# or __vfprintf_chk), and a large frame compiled otherwise than in the same
# probe built with -fno-stack-clash-protection. GCC 12 has no stack-clash protection for
# RISC-V, so there that claim is not checked. What the probe shows holds for
# main.cpp only when both are compiled alike, so main.cpp's own compile
# command must have exactly the probe's flags, but for the flavour of
# position-independent code (-fPIE in an executable, -fPIC in a library).
hardening_problems() {
  local dir=$1 binary=$1/word-list compiler prefix segments object symbol probe plain
  # A cross compiler's own binutils (TRIPLE-g++'s TRIPLE-objdump): the
  # host's read no other architecture's code.
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  [[ $compiler == *-linux-gnu*-g++ ]] && prefix=${compiler%g++} || prefix=
  local objdump=${prefix}objdump nm=${prefix}nm
  if ! cmake --build "$dir" --target word-list word-list-hardening-probe \
    word-list-hardening-probe-without-clash-protection >"$dir/hardening-build.log" 2>&1; then
    cat "$dir/hardening-build.log" >&2
    problems+=("cannot be built with its hardening probes")
    return
  fi
  # What these tools cannot read has checked nothing: status 2.
  local header dynamic disassembled framed unframed
  output_of header readelf -hW "$binary" && output_of dynamic readelf -dW "$binary" &&
    output_of segments readelf -lW "$binary" || return 2
  [[ $header =~ Type:\ +DYN\  ]] || problems+=("is not position-independent")
  [[ $dynamic =~ \(FLAGS\)\ +[A-Z_\ ]*BIND_NOW ]] || problems+=("is not BIND_NOW")
  if grep -q '^WORD_LIST_STATIC_PIE_RUNS:INTERNAL=1$' "$dir/CMakeCache.txt"; then
    [[ $segments != *" INTERP "* ]] || problems+=("has a program interpreter")
  fi
  [[ $segments == *" GNU_RELRO "* ]] || problems+=("has no RELRO segment")
  [[ $segments =~ GNU_STACK(\ +[^ ]+){5}\ +RW\  ]] || problems+=("has no non-executable stack")
  # In main.cpp's object, whose relocations name what its code calls on
  # every architecture (MIPS code calls through registers).
  object=$dir/CMakeFiles/word-list.dir/main.cpp.o
  output_of disassembled "$objdump" -dr --disassemble=main "$object" || return 2
  [[ $disassembled == *__stack_chk_fail* ]] ||
    problems+=("has a main that checks no stack canary (-fstack-protector-strong)")
  # glibc's headers fortify a call with variable arguments for GCC only.
  if grep -qx 'set(CMAKE_CXX_COMPILER_ID "GNU")' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    output_of disassembled "$objdump" -dr "$object" || return 2
    [[ $disassembled == *__snprintf_chk* ]] ||
      problems+=("has a snprintf that is not fortified (-D_FORTIFY_SOURCE=2)")
  fi

  probe=$dir/CMakeFiles/word-list-hardening-probe.dir/cmake/hardening_probe.cpp.o
  plain=$dir/CMakeFiles/word-list-hardening-probe-without-clash-protection.dir/cmake/hardening_probe.cpp.o
  output_of disassembled "$objdump" -dr --disassemble=_Z11escapingIntv "$probe" || return 2
  [[ $disassembled == *__stack_chk_fail* ]] ||
    problems+=("is compiled without the strong stack protector (-fstack-protector-strong)")
  # Its va_list, and so its mangled name, differs by architecture.
  output_of symbol "$nm" --defined-only "$probe" || return 2
  symbol=$(awk '$3 ~ /^_Z10printsList/ { print $3 }' <<<"$symbol")
  disassembled=
  [[ -z $symbol ]] || output_of disassembled "$objdump" -dr --disassemble="$symbol" "$probe" || return 2
  # vprintf(...) is vfprintf(stdout, ...), and at -Os it stays a call of its own.
  [[ $disassembled =~ __vf?printf_chk ]] ||
    problems+=("is compiled without _FORTIFY_SOURCE at level 2 (-D_FORTIFY_SOURCE=2)")
  local main_flags probe_flags
  main_flags=$(compile_flags "$dir" CMakeFiles/word-list.dir/main.cpp.o | sed 's/^-fPIE$/-fPIC/')
  probe_flags=$(compile_flags "$dir" CMakeFiles/word-list-hardening-probe.dir/cmake/hardening_probe.cpp.o |
    sed 's/^-fPIE$/-fPIC/')
  if [[ -z $main_flags || -z $probe_flags ]]; then
    problems+=("has no compile command for main.cpp or its hardening probe in compile_commands.json")
  elif [[ $main_flags != "$probe_flags" ]]; then
    main_flags=$(tr '\n' ' ' <<<"$main_flags") probe_flags=$(tr '\n' ' ' <<<"$probe_flags")
    problems+=("compiles main.cpp with \"$main_flags\", not as its hardening probe is: \"$probe_flags\"")
  fi
  [[ $header != *RISC-V* ]] || return 0
  # The two frames' code, past objdump's header, which names the file.
  output_of framed "$objdump" -d --disassemble=_Z10largeFramev "$probe" &&
    output_of unframed "$objdump" -d --disassemble=_Z10largeFramev "$plain" || return 2
  [[ $(tail -n +4 <<<"$framed") != "$(tail -n +4 <<<"$unframed")" ]] ||
    problems+=("is compiled without stack-clash protection (-fstack-clash-protection)")
}

# preset_flag_problems PRESET DIR adds to the array problems each claim of
# the name of the preset PRESET that the build in DIR, configured with
# CMAKE_EXPORT_COMPILE_COMMANDS, does not hold in the flags it compiles
# the program and the tests with: C++20 for cxx20*, C++17 for the rest;
# AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first
# error, for asan*, no sanitizer for the rest; the strict warnings, as
# errors, for every preset with tests; and for the program alone (the
# tests' own code has an optimisation of its own), optimised without
# assertions for release* and cross-*, a debug build for the rest. Fails,
# having checked nothing, when the build compiles neither.
preset_flag_problems() {
  local preset=$1 object flags program last std=-std=c++17
  local main=CMakeFiles/word-list.dir/main.cpp.o
  [[ $preset != cxx20* ]] || std=-std=c++20
  for object in "$main" tests/CMakeFiles/word-list-tests.dir/word_list_test.cpp.o; do
    flags=$(compile_flags "$2" "$object")
    [[ $object != "$main" ]] || program=$flags
    if [[ -z $flags ]]; then
      echo "no compile command for $object in $2/compile_commands.json" >&2
      return 1
    fi
    local claims=()
    [[ $(grep '^-std=' <<<"$flags") == "$std" ]] || claims+=("is not compiled as $std alone")
    if [[ $preset == asan* ]]; then
      grep -qx -- '-fsanitize=address,undefined' <<<"$flags" && grep -qx -- '-fno-sanitize-recover=all' <<<"$flags" ||
        claims+=("is not compiled with -fsanitize=address,undefined -fno-sanitize-recover=all")
    elif grep -q '^-fsanitize=' <<<"$flags"; then
      claims+=("is compiled with a sanitizer")
    fi
    grep -qx -- -Wall <<<"$flags" && grep -qx -- -Wextra <<<"$flags" && grep -qx -- -Werror <<<"$flags" ||
      claims+=("is not compiled with -Wall -Wextra as errors (-Werror)")
    problems+=("${claims[@]/#/$object }")
  done
  # The last -O flag is the one the compiler takes.
  last=$(grep '^-O' <<<"$program" | tail -n 1)
  if [[ $preset == release* || $preset == cross-* ]]; then
    [[ $last == -O[23s] ]] && grep -qx -- -DNDEBUG <<<"$program" ||
      problems+=("$main is not optimised (-O2, -O3 or -Os) with -DNDEBUG")
  elif [[ ${last:--O0} != -O0 ]] || ! grep -qx -- -g <<<"$program"; then
    problems+=("$main is not a debug build (-g, unoptimised)")
  fi
}

# relink_problems DIR adds to the array problems where the program of the
# build in DIR, built, relinks with nothing changed, or does not relink
# once a runtime file has changed, stood in for by a stamp that records
# something else than the files' state.
relink_problems() {
  local dir=$1 link="Linking CXX executable word-list" output
  if ! output=$(cmake --build "$dir" 2>&1) || [[ $output == *"$link"* ]]; then
    problems+=("relinks with nothing changed, or cannot be built: $output")
    return
  fi
  echo "a runtime file replaced" >>"$dir/runtime-files.stamp"
  if ! output=$(cmake --build "$dir" 2>&1) || [[ $output != *"$link"* ]]; then
    problems+=("does not relink after a runtime file changed: $output")
  fi
}

# stamp_problems DIR adds to the array problems what the relink stamp of the
# build in DIR leaves out of, or adds to, the runtime files that the
# program's link really reads: its command, run once more with the linker's
# --trace and another output, lists every file; the archives and objects
# among them, but the build's own, are the ones the stamp must watch. Fails
# when ninja cannot list the build's commands (output_of).
stamp_problems() {
  local dir=$1 stamp=$1/runtime-files.stamp link traced watched file
  [[ -f $stamp ]] || {
    problems+=("has no relink stamp $stamp")
    return
  }
  output_of link ninja -C "$dir" -t commands word-list || return 1
  link=$(tail -n 1 <<<"$link")
  [[ $link == *" -o word-list "* ]] || {
    problems+=("has no link command for word-list")
    return
  }
  local trace=$dir/runtime-trace.out
  if ! (cd "$dir" && sh -c "${link/ -o word-list / -Wl,--trace -o runtime-trace.out }") \
    >"$dir/runtime-trace.log" 2>&1; then
    cat "$dir/runtime-trace.log" >&2
    problems+=("cannot be linked once more with --trace")
    return
  fi
  rm -f "$trace"
  traced=$(grep -E '^/.*\.[ao]$' "$dir/runtime-trace.log" | while read -r file; do
    file=$(realpath -- "$file")
    [[ $file == "$(realpath -- "$dir")"/* ]] || echo "$file"
  done | sort -u)
  watched=$(awk '{ print $1 }' "$stamp" | sort -u)
  local extra missing
  extra=$(comm -13 <(echo "$traced") <(echo "$watched") | tr '\n' ' ')
  missing=$(comm -23 <(echo "$traced") <(echo "$watched") | tr '\n' ' ')
  [[ $traced == "$watched" ]] ||
    problems+=("has a relink stamp that watches ${extra}but not $missing, which its link reads")
}
