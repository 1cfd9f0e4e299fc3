#!/usr/bin/env bats
# Cases of tools/generate-mutants' operators, and the scripts it plants faults in.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# Every shell script and Python module of the project but the tests has
# generated faults, as HACKING says: a new one is not left out unseen. (The
# Python launchers only call their package, and its __init__.py only
# declares its error and calls tools/common.sh: neither has anything to
# plant a fault in.)
@test "every_script_has_generated_faults" {
  local file scripts=''
  while IFS= read -r file; do
    [[ $file == *.sh || $file == *.py || $(head -n 1 "$file") == '#!'*sh ]] &&
      [[ $file != tests/tools_test.sh && $file != tests/scripts/* && $file != tests/mutation/* &&
        $file != */__init__.py ]] &&
      scripts+=$file$'\n'
  done < <(common project_files)
  expect "scripts with generated faults" \
    "$(tools/generate-mutants | cut -f2 | grep -vx 'main.cpp\|cmake/Hardening.cmake' | sort -u)" \
    "$(sort <<<"${scripts%$'\n'}")"
}

# tools/generate-mutants on a small file of each kind, in place of main.cpp,
# cmake/Hardening.cmake and tools/install-missing in a copy: every operator
# where it applies, and nowhere else (comments, a message, a bracket
# argument, a command outside the function that applies the options, a
# string that continues a command, a || in quotes, a number in
# a string), a line that occurs twice named by which of the two it is and
# planted with the line before it, each file's checks, and a file missing,
# which is no set of faults.
@test "generated_faults_by_operator" {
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
  if(bracketed)
]])
  endif()
endfunction()
function(other)
    set(y 1)
endfunction()
FILE
  # shellcheck disable=SC2016 # a script's text, as it stands
  printf '%s\n' '#!/usr/bin/env bash' 'set -euo pipefail' '# exit 1 in a comment' 'need x a:b || exit 2' \
    'if [[ -n $a ]] && grep -q "a || b" f; then' '  return "$status"' 'elif ! true; then' '  exit 0' 'fi' \
    '  exit 0' '[[ "abc" == \" ]] || echo "\"" \" || exit 3' >"$copy/tools/install-missing"
  capture "$copy/tools/generate-mutants"
  expect status "$status" 0
  # shellcheck disable=SC2016 # an awk program
  local files='$2 == "main.cpp" || $2 == "cmake/Hardening.cmake" || $2 == "tools/install-missing"'
  expect faults "$(awk -F'\t' "$files" <<<"$out" | cut -f1-4,6 | tr '\t' '|')" "$(
    cat <<'ROWS'
gen_main_3_delete|main.cpp|    int n = 42;{NL}|(nothing)|delete: int n = 42; (in main) => (deleted)
gen_main_3_zero|main.cpp|    int n = 42;{NL}|    int n = 0;{NL}|zero: int n = 42; (in main) => int n = 0;
gen_main_3_plus_one|main.cpp|    int n = 42;{NL}|    int n = 42+1;{NL}|plus_one: int n = 42; (in main) => int n = 42+1;
gen_main_4_negate|main.cpp|    if (n > 1) {{NL}|    if (!(n > 1)) {{NL}|negate: if (n > 1) { (in main) => if (!(n > 1)) {
gen_main_4_zero|main.cpp|    if (n > 1) {{NL}|    if (n > 0) {{NL}|zero: if (n > 1) { (in main) => if (n > 0) {
gen_main_4_plus_one|main.cpp|    if (n > 1) {{NL}|    if (n > 1+1) {{NL}|plus_one: if (n > 1) { (in main) => if (n > 1+1) {
gen_main_5_delete|main.cpp|        puts("hi");{NL}|(nothing)|delete: puts("hi"); (in main) => (deleted)
gen_main_5_string|main.cpp|        puts("hi");{NL}|        puts("i");{NL}|string: puts("hi"); (in main) => puts("i");
gen_main_6_delete|main.cpp|        return EXIT_FAILURE;{NL}|(nothing)|delete: return EXIT_FAILURE; (in main) => (deleted)
gen_main_6_status|main.cpp|        return EXIT_FAILURE;{NL}|        return EXIT_SUCCESS;{NL}|status: return EXIT_FAILURE; (in main) => return EXIT_SUCCESS;
gen_main_8_delete|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|(nothing)|delete: write(STDOUT_FILENO, "a\"b", errno); (in main) => (deleted)
gen_main_8_string|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDOUT_FILENO, "\"b", errno);{NL}|string: write(STDOUT_FILENO, "a\"b", errno); (in main) => write(STDOUT_FILENO, "\"b", errno);
gen_main_8_descriptor|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDERR_FILENO, "a\"b", errno);{NL}|descriptor: write(STDOUT_FILENO, "a\"b", errno); (in main) => write(STDERR_FILENO, "a\"b", errno);
gen_main_8_errno|main.cpp|    write(STDOUT_FILENO, "a\"b", errno);{NL}|    write(STDOUT_FILENO, "a\"b", EIO);{NL}|errno: write(STDOUT_FILENO, "a\"b", errno); (in main) => write(STDOUT_FILENO, "a\"b", EIO);
gen_main_9_delete|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|(nothing)|delete: setvbuf(stdout, nullptr, _IOFBF, 0); (in main) => (deleted)
gen_main_9_plus_one|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|    setvbuf(stdout, nullptr, _IOFBF, 0+1);{NL}|plus_one: setvbuf(stdout, nullptr, _IOFBF, 0); (in main) => setvbuf(stdout, nullptr, _IOFBF, 0+1);
gen_main_9_buffering|main.cpp|    setvbuf(stdout, nullptr, _IOFBF, 0);{NL}|    setvbuf(stdout, nullptr, _IOLBF, 0);{NL}|buffering: setvbuf(stdout, nullptr, _IOFBF, 0); (in main) => setvbuf(stdout, nullptr, _IOLBF, 0);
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
gen_install_missing_8_status|tools/install-missing|elif ! true; then{NL}  exit 0{NL}|elif ! true; then{NL}  exit 1{NL}|status: exit 0 => exit 1
gen_install_missing_10_status|tools/install-missing|fi{NL}  exit 0{NL}|fi{NL}  exit 1{NL}|status: exit 0 (2) => exit 1
gen_install_missing_11_status|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] || echo "\"" \" || exit 1{NL}|status: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] || echo "\"" \" || exit 1
gen_install_missing_11_swap_or|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] && echo "\"" \" || exit 3{NL}|swap_or: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] && echo "\"" \" || exit 3
gen_install_missing_11_swap_or_2|tools/install-missing|[[ "abc" == \" ]] || echo "\"" \" || exit 3{NL}|[[ "abc" == \" ]] || echo "\"" \" && exit 3{NL}|swap_or: [[ "abc" == \" ]] || echo "\"" \" || exit 3 => [[ "abc" == \" ]] || echo "\"" \" && exit 3
gen_Hardening_3_flip_default|cmake/Hardening.cmake|  OFF){NL}|  ON){NL}|flip_default: OFF) => ON)
gen_Hardening_5_drop_flag|cmake/Hardening.cmake|set(flags -fstack-protector-strong LINKER:-z,now{NL}|set(flags LINKER:-z,now{NL}|drop_flag: set(flags -fstack-protector-strong LINKER:-z,now => set(flags LINKER:-z,now
gen_Hardening_5_drop_flag_2|cmake/Hardening.cmake|set(flags -fstack-protector-strong LINKER:-z,now{NL}|set(flags -fstack-protector-strong{NL}|drop_flag: set(flags -fstack-protector-strong LINKER:-z,now => set(flags -fstack-protector-strong
gen_Hardening_8_negate|cmake/Hardening.cmake|  if(WORD_LIST_X AND NOT y){NL}|  if(NOT (WORD_LIST_X AND NOT y)){NL}|negate: if(WORD_LIST_X AND NOT y) (in word_list_harden) => if(NOT (WORD_LIST_X AND NOT y))
gen_Hardening_9_drop_flag|cmake/Hardening.cmake|    target_compile_options(${target} PRIVATE -fPIE){NL}|    target_compile_options(${target} PRIVATE){NL}|drop_flag: target_compile_options(${target} PRIVATE -fPIE) (in word_list_harden) => target_compile_options(${target} PRIVATE)
gen_Hardening_9_delete|cmake/Hardening.cmake|    target_compile_options(${target} PRIVATE -fPIE){NL}|(nothing)|delete: target_compile_options(${target} PRIVATE -fPIE) (in word_list_harden) => (deleted)
gen_Hardening_10_negate|cmake/Hardening.cmake|  elseif(z){NL}|  elseif(NOT (z)){NL}|negate: elseif(z) (in word_list_harden) => elseif(NOT (z))
ROWS
  )"
  expect checks "$(awk -F'\t' "$files" <<<"$out" | cut -f2,5 | sort -u | tr '\t' '|')" "$(
    cat <<'ROWS'
cmake/Hardening.cmake|script hardened_refuses_unoptimised_builds | check plain | check elf | check relink | bench | cross s390x | cross ppc64el
main.cpp|suite dev .
tools/install-missing|script install_nothing_missing | script install_missing_by_state | script install_missing_with_candidate | script install_missing_update_fails | script install_missing_without_candidate | script install_missing_not_root
ROWS
  )"
  rm "$copy/tools/install-missing"
  capture "$copy/tools/generate-mutants"
  expect "status with a file missing" "$status" 2
  rm -rf "$copy"
}

# A script's faults are checked by the cases of its own file, in their
# order, then by those of other files tagged as covering it. One the
# generator plants faults in with no cases of its own has nothing to check
# them: the generator fails, naming the file it wants.
@test "generated_faults_need_cases" {
  local copy=$work/uncased
  copy_of_sources "$copy"
  capture "$copy/tools/generate-mutants"
  expect "checks of bench/counts.sh" "$(awk -F'\t' '$2 == "bench/counts.sh" { print $5 }' <<<"$out" | sort -u)" \
    "script counts_need_a_count | script bench_cross_statuses"
  rm "$copy/tests/scripts/tools-install-missing.bats"
  capture "$copy/tools/generate-mutants"
  expect status "$status" 1
  expect message "$err" \
    "tools/generate-mutants: no cases for tools/install-missing in tests/scripts/tools-install-missing.bats"
}

# A fault's key names its line by its text and function, and by which of
# that function's lines of that text it is: a function added before the
# others, of copies of tools/check's repeated lines, and one of them again
# at the end, leave every key of the script as it was, and so every entry
# of the listings that name them.
@test "keys_survive_edits_elsewhere" {
  local copy=$work/keys
  copy_of_sources "$copy"
  tools/generate-mutants | awk -F'\t' '$2 == "tools/check" { print $6 }' | sort >"$work/before"
  sed 's/^[ \t]*//' tools/check | grep -E '(exit|return|\|\||&&|^if )' | sort | uniq -d >"$work/repeated"
  {
    head -n 2 tools/check
    echo 'copies() {'
    sed 's/^/  /' "$work/repeated"
    echo '}'
    tail -n +3 tools/check
    grep -m 1 exit "$work/repeated"
  } >"$copy/tools/check"
  capture "$copy/tools/generate-mutants"
  expect status "$status" 0
  expect "keys gone" "$(awk -F'\t' '$2 == "tools/check" { print $6 }' <<<"$out" | sort | comm -23 "$work/before" -)" ""
  rm -rf "$copy"
}
