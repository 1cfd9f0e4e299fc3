#!/usr/bin/env bats
# Cases of the gates' helpers in tools/common.sh.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# problems_of FUNCTION DIR [VARIABLE=VALUE...]: in out, a line each, what
# FUNCTION of tools/common.sh adds to problems for DIR, with the stand-ins
# of $bin ahead on PATH and the variables given.
problems_of() {
  capture env PATH="$bin:$PATH" "${@:3}" bash -c \
    "source tools/common.sh && problems=() && $1 '$2' && printf '%s\n' \"\${problems[@]}\""
}

# The gates with no directory for their work (TMPDIR not there): 2, saying
# so, before they install, build or check anything.
# bats test_tags=covers:bench-startup,covers:tools-check,covers:tools-matrix,covers:tools-mutants
@test "gates_without_a_work_directory" {
  local row command message child
  printf '%s\t%s\t%s\t%s\t%s\n' seen README.md '# word-list' '# word list' 'script matrix_counts_passed_tests' \
    >"$work/table.tsv"
  for row in "tools/check shellcheck" "tools/matrix preset:dev" "bench/startup.sh --counted" \
    "tools/mutants --table $work/table.tsv"; do
    read -ra command <<<"$row"
    message="${command[0]}: cannot make a work directory"
    # Under tools/supervise, and as its child, which it runs as, the
    # script's own words.
    for child in '' "$BASHPID"; do
      capture env TMPDIR="$work/none" ${child:+WORD_LIST_SUPERVISOR="$child"} "${command[@]}"
      expect "status: $message${child:+, as the child}" "$status" 2
      expect "last words: $message${child:+, as the child}" "${err##*$'\n'}" "$message"
    done
  done
}

# In a checkout, a file deleted but not yet committed is no file of the
# project's, nor one git ignores: the copy of the sources as they stand
# leaves both out. A checkout of its own, so that the harness's own copy
# does not hang on what it tests.
@test "copy_sources_after_a_deletion" {
  needs git git
  local checkout=$work/checkout
  mkdir -p "$checkout/src"
  echo 'build/' >"$checkout/.gitignore"
  echo 'int main() {}' >"$checkout/src/main.cpp"
  echo '# notes' >"$checkout/README.md"
  (cd "$checkout" && git init -q && git add -A &&
    git -c user.name=t -c user.email=t@example.org commit -qm sources && rm README.md &&
    mkdir build && touch build/ignored untracked.txt)
  capture bash -c "cd '$checkout' && source '$PWD/tools/common.sh' && copy_sources '$work/copied'"
  expect status "$status" 0
  expect "files copied" "$(cd "$work/copied" && find . -type f | sort)" \
    $'./.gitignore\n./src/main.cpp\n./untracked.txt'
  rm -rf "$checkout" "$work/copied"
}

# flags_of keeps a command's flags: not the compiler, its input and output
# files, the dependency flags or the generator's "&&" and ":".
@test "flags_of_commands" {
  capture bash -c 'source tools/common.sh &&
    flags_of ": && /usr/bin/c++ -O2 -MD -MT a.o -MF a.o.d -o a.o -c /s/a.cpp -D\"X=1 2\" && :"'
  expect "compile flags" "$out" $'-O2\n-DX=1 2'
  capture bash -c 'source tools/common.sh && flags_of "/usr/bin/c++ -O2 -pie main.o lib.o -o word-list -lm"'
  expect "link flags" "$out" $'-O2\n-pie\n-lm'
}

# preset_flag_problems' decisions, one claim broken at a time, in both the
# program's and a test's compile command: each gives exactly its own
# problem, the build type's for the program alone (the test's is compiled
# -Og besides); the last -O flag is the one that counts; a build without
# compile commands has checked nothing.
@test "preset_flag_problems_decisions" {
  local dir=$work/build row preset flags expected object
  local w="-Wall -Wextra -Werror" objects=(CMakeFiles/word-list.dir/main.cpp.o
    tests/CMakeFiles/word-list-tests.dir/word_list_test.cpp.o)
  local rows=(
    "dev|-g $w -std=c++17|"
    "dev-clang|-g $w -std=c++17 -O0|"
    "cxx20|-g $w -std=c++20|"
    "cxx20-clang|-g $w -std=c++17|is not compiled as -std=c++20 alone"
    "dev|-g $w -std=c++17 -std=c++20|is not compiled as -std=c++17 alone"
    "asan|-g $w -std=c++17 -fsanitize=address,undefined -fno-sanitize-recover=all|"
    "asan-clang|-g $w -std=c++17 -fsanitize=address -fno-sanitize-recover=all|is not compiled with -fsanitize=address,undefined -fno-sanitize-recover=all"
    "asan|-g $w -std=c++17 -fsanitize=address,undefined|is not compiled with -fsanitize=address,undefined -fno-sanitize-recover=all"
    "dev|-g $w -std=c++17 -fsanitize=undefined|is compiled with a sanitizer"
    "dev|$w -std=c++17|program:is not a debug build (-g, unoptimised)"
    "dev|-g -O2 $w -std=c++17|program:is not a debug build (-g, unoptimised)"
    "release-tests|-O3 -DNDEBUG $w -std=c++17|"
    "cross-s390x|-O2 -DNDEBUG $w -std=c++17|"
    "release-tests|-O3 -DNDEBUG -O0 $w -std=c++17|program:is not optimised (-O2, -O3 or -Os) with -DNDEBUG"
    "cross-aarch64|-O3 $w -std=c++17|program:is not optimised (-O2, -O3 or -Os) with -DNDEBUG"
    "dev|-g -Wall -Wextra -std=c++17|is not compiled with -Wall -Wextra as errors (-Werror)"
    "release-tests|-O3 -DNDEBUG -Wextra -Werror -std=c++17|is not compiled with -Wall -Wextra as errors (-Werror)"
  )
  # shellcheck disable=SC2016 # bash -c's own code, with its own arguments
  local problems_of='source tools/common.sh && problems=() && preset_flag_problems "$@" &&
    printf "%s\n" "${problems[@]}"'
  mkdir -p "$dir"
  for row in "${rows[@]}"; do
    IFS='|' read -r preset flags expected <<<"$row"
    # The tests' own code is compiled -Og, as a release build's is.
    printf '{\n  "command": "/usr/bin/c++ %s -o %s -c a.cpp",\n},\n' "$flags" "${objects[0]}" \
      "$flags -Og" "${objects[1]}" >"$dir/compile_commands.json"
    capture bash -c "$problems_of" - "$preset" "$dir"
    if [[ $expected == program:* ]]; then
      expected="${objects[0]} ${expected#program:}"
    elif [[ -n $expected ]]; then
      expected=$(printf "%s $expected\n" "${objects[@]}")
    fi
    expect "problems of $preset with $flags" "$out" "$expected"
    expect "status of $preset with $flags" "$status" 0
  done
  rm "$dir/compile_commands.json"
  capture bash -c "$problems_of" - dev "$dir"
  expect "status without compile commands" "$status" 1
  expect "message without compile commands" "${err##*$'\n'}" \
    "no compile command for ${objects[0]} in $dir/compile_commands.json"
}

# hardening_problems' decisions, one claim broken at a time, on a build
# directory of fixtures read by stand-ins for cmake, readelf, objdump and
# nm, which answer as STANDIN_BAD says: each broken claim gives exactly its
# own problem, and what does not apply (the interpreter of a fallback
# build, snprintf with Clang, stack-clash protection on RISC-V) none.
@test "hardening_problems_decisions" {
  local fix=$work/hardening bin=$work/hardening-bin row bad setting expected
  mkdir -p "$fix/CMakeFiles/3.25.1"
  standins "$bin" hardening/cmake hardening/readelf hardening/objdump hardening/nm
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
@test "relink_and_stamp_decisions" {
  local dir=$work/relink bin=$work/relink-bin lib=$work/relink-lib row mode expected
  mkdir -p "$dir" "$lib"
  touch "$lib/a.a" "$lib/b.o" "$lib/c.a" "$dir/own.o"
  standins "$bin" relink/cmake relink/ninja relink/fake-cc
  export STANDIN_LIB=$lib STANDIN_DIR=$dir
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

# doc_block reads the block just after its marker, a fenced block's lines
# or a table's, to its end or the file's, and nothing else: not a block
# whose marker is another's, nor one that prose separates from its marker,
# nor a fence left open. Each row: the file, the name, the status and the
# lines, separated by ";".
@test "doc_block_decisions" {
  cat >"$work/doc.md" <<'DOC'
# A document

<!-- sh -->
```sh
first line
second line
```

<!-- sh-other -->
```sh
other
```

<!-- prose -->
Prose between.

```sh
unmarked
```

<!-- table -->
| a | b |
|---|---|
| 1 | 2 |

After the table.

<!-- empty -->
```

```

<!-- last -->
| at | the end |
DOC
  printf '%s\n' '<!-- open -->' '```sh' 'never closed' >"$work/open.md"
  local row file name expected lines
  for row in "doc:sh:0:first line;second line" "doc:sh-other:0:other" "doc:prose:1:" \
    "doc:table:0:| a | b |;|---|---|;| 1 | 2 |" "doc:empty:0:" "doc:last:0:| at | the end |" "doc:nosuch:1:" \
    "open:open:1:"; do
    IFS=: read -r file name expected lines <<<"$row"
    capture common doc_block "$work/$file.md" "$name"
    expect "status of $name" "$status" "$expected"
    expect "lines of $name" "$out" "${lines//;/$'\n'}"
  done
}
