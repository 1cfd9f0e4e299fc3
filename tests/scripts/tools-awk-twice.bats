#!/usr/bin/env bats
# Cases of tools/awk-twice.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# twice COMMAND INPUT: the shell command run with tools/awk-twice as awk,
# INPUT on its input, as the case a_case, and the records it left.
twice() {
  local dir=$work/twice
  rm -rf "$dir"
  mkdir -p "$dir/bin"
  ln -s "$(type -P mawk)" "$dir/mawk"
  ln -s "$(type -P gawk)" "$dir/gawk"
  ln -s "$PWD/tools/awk-twice" "$dir/bin/awk"
  printf '%s\n' '{ print }' >"$work/program.awk"
  printf '%s\n' 'from a file' >"$work/file"
  status=0
  out=$(cd "$work" && printf '%s' "$2" | AWK_TWICE=$dir TOOLS_TEST_CASE=a_case PATH=$dir/bin:$PATH \
    bash -c "$1" 2>&1) || status=$?
  records=$(cd "$dir" && for record in differ.*; do [[ ! -f $record ]] || echo "${record%.*}"; done)
  used=$([[ ! -f $dir/used ]] || echo used)
}

# What each call gives, mawk's answer, where it reads its input (its
# operands, its input when none is a file or one is -, none when the program
# has only BEGIN rules, so that a caller's input is left for what follows),
# and where the two awks differ: a record of the case's.
@test "awk_twice_decisions" {
  needs mawk mawk
  needs gawk gawk
  local command input expected record
  # Bars split the rows, and \n in them stands for a newline.
  while IFS='|' read -r command input expected record; do
    twice "$command" "$(printf '%b' "$input")"
    expect "what [$command] gives" "${out:+$out$'\n'}status $status" "$(printf '%b' "$expected")"
    expect "records of [$command]" "$records" "$record"
    expect "[$command] marked as used" "$used" used
  done <<'ROWS'
awk '{ print $2 }'|a b\n|b\nstatus 0|
awk 'BEGIN { exit 3 }'||status 3|
LC_ALL=C.UTF-8 awk '{ print length($0) }'|é\n|2\nstatus 0|differ.a_case
awk 'BEGIN { system("") }'||status 0|differ.a_case
awk 'BEGIN { print "begun" }'; cat|left\n|begun\nleft\nstatus 0|
awk 'function f(x) { return x } BEGIN { print f(1) }'; cat|left\n|1\nleft\nstatus 0|
awk '{ print }' file; cat|left\n|from a file\nleft\nstatus 0|
awk '{ print }' file -|in\n|from a file\nin\nstatus 0|
awk '{ print }' ./file=x 2>/dev/null; cat|left\n|left\nstatus 0|
awk '{ print v $0 }' v=x|in\n|xin\nstatus 0|
awk -f program.awk|in\n|in\nstatus 0|
awk -fprogram.awk file; cat|left\n|from a file\nleft\nstatus 0|
awk -F : -v v=x '{ print v $2 }'|a:b\n|xb\nstatus 0|
ROWS
}
