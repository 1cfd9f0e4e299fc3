#!/usr/bin/env bash
# The scripts' tests: the cases of tests/scripts/*.bats, run by bats, as
# many at once as there are cores. The file of a script's cases is named
# after its path (tools-check.bats for tools/check); a case there that
# checks another script too is tagged covers:FILE, FILE that script's file
# of cases without .bats. Prints bats' TAP, each failing assertion below
# its case, then "N passed, N failed" (", N skipped" when some were). Exits
# 1 when a case fails, 2 when one could not check: one that a failing step
# of its own stopped, one skipped (it needs root, or a command that is not
# there), an unknown case. A case that has not ended after case_limit
# seconds, many times what the slowest takes on a loaded machine of 2
# cores, fails: a script it runs hangs. When a case ends, so does every
# process it started (tests/scripts/helpers.bash), as does every process
# of a run stopped by SIGINT or SIGTERM, which exits with 128 plus the
# signal's number. How far the run is goes
# to standard error, as cases end: a line at most every PROGRESS_EVERY
# seconds (30 when unset), and at least that often while none ends; 0 for
# a line as each case ends, any other word for none (the cases' own runs).
#   tests/tools_test.sh [CASE | FILE.bats]...   FILE.bats: each case of
#                                tests/scripts/FILE.bats
#   tests/tools_test.sh --list   each case, its file and its tags, a line each
set -euo pipefail
cd "$(dirname "$0")/.."
# For end_holders, which ends a case's processes too.
# shellcheck source=tests/scripts/helpers.bash
source tests/scripts/helpers.bash
case_limit=900

usage() {
  echo "usage: tests/tools_test.sh [--list | [CASE | FILE.bats]...]" >&2
  exit 2
}
# Each case, tab-separated: its name, its file and its tags, as bats reads
# them from the line above it.
list() {
  awk '/^# bats test_tags=/ { tags = substr($0, 18); next }
    /^@test "[^"]*" \{/ { name = $0; sub(/^@test "/, "", name); sub(/" \{.*/, "", name)
      print name "\t" FILENAME "\t" tags; tags = "" }' tests/scripts/*.bats
}
if [[ ${1-} == --list ]]; then
  (($# == 1)) || usage
  list
  exit 0
fi
# Not tools/common.sh's need: a fault planted there must not break the
# harness that is to catch it.
needed="bats:bats parallel:parallel" missing=0
for tool in $needed; do
  type -P "${tool%%:*}" >/dev/null ||
    {
      echo "tests/tools_test.sh: needs ${tool%%:*}, from Debian's package ${tool##*:}" >&2
      missing=1
    }
done
((missing == 0)) || exit 2
work=$(mktemp -d) || {
  echo "tests/tools_test.sh: cannot make a work directory" >&2
  exit 2
}
trap 'rm -rf "$work"' EXIT

list >"$work/cases"
names=()
for name in "$@"; do
  if [[ $name == *.bats ]]; then
    file=tests/scripts/${name##*/}
    cased=$(file=$file awk -F'\t' '$2 == ENVIRON["file"] { print $1 }' "$work/cases")
    [[ -n $cased ]] || {
      echo "tests/tools_test.sh: no cases in $file" >&2
      exit 2
    }
    mapfile -t -O "${#names[@]}" names <<<"$cased"
  else
    names+=("$name")
  fi
done
((${#names[@]})) || mapfile -t names < <(cut -f1 "$work/cases")
files=()
for name in "${names[@]}"; do
  file=
  [[ ! $name =~ ^[a-z0-9_]+$ ]] || file=$(name=$name awk -F'\t' '$1 == ENVIRON["name"] { print $2 }' "$work/cases")
  [[ -n $file ]] || {
    echo "tests/tools_test.sh: no case $name" >&2
    exit 2
  }
  [[ " ${files[*]} " == *" $file "* ]] || files+=("$file")
done

# A run from inside a case (tools/mutants runs cases, and some cases run
# it) is a run of its own, not part of the caller's.
unset "${!BATS_@}" TOOLS_TEST_VERDICTS
# bats and every process it starts inherit this descriptor: none outlives
# the run, whatever a case left.
mkdir "$work/verdicts"
exec {mark}>"$work/mark"
# report TOTAL: copies bats' TAP from its input to standard output and
# $work/tap, and says on standard error how many of the TOTAL cases have
# ended, how many of them failed, and when.
report() {
  local line='' part status due ended=0 failing=0 last=$SECONDS every=${PROGRESS_EVERY-30} wait=()
  [[ $every =~ ^[0-9]+$ ]] || every=''
  # While no case ends, a line every EVERY seconds.
  [[ -z $every || $every == 0 ]] || wait=(-t "$every")
  while :; do
    status=0
    IFS= read -r "${wait[@]}" part || status=$?
    line+=$part
    # Out of time, what came of a line waits for the rest of it.
    due=true
    if ((status <= 128)); then
      ((status == 0)) || [[ -n $line ]] || return 0
      printf '%s\n' "$line" | tee -a "$work/tap"
      due=false
      if [[ $line == 'ok '* || $line == 'not ok '* ]]; then
        ended=$((ended + 1))
        [[ $line == ok* ]] || failing=$((failing + 1))
        [[ -z $every ]] || ((SECONDS - last < every)) || due=true
      fi
      line=''
      ((status == 0)) || return 0
    fi
    if $due; then
      echo "tests/tools_test.sh: $ended of $1 cases ended, $failing failed, in $SECONDS s" >&2
      last=$SECONDS
    fi
  done
}
# One case runs alone, without GNU parallel's start-up.
jobs=()
((${#names[@]} == 1)) || jobs=(--jobs "$(nproc)")
# stopped SIGNAL: a run stopped by SIGINT or SIGTERM ends every process it
# started, and exits with 128 plus the signal's number; its cases' own
# directories, under its own, go with it. The run waits for bats in the
# background, as a trap waits for a command in the foreground to end.
stopped() {
  trap '' INT TERM
  exec {mark}>&-
  end_holders "$work/mark"
  exit $((128 + $1))
}
trap 'stopped 2' INT
trap 'stopped 15' TERM
# As /tmp is, for a case that runs something as another user.
mkdir -m 1777 "$work/tmp"
chmod 711 "$work"
{
  TMPDIR=$work/tmp TOOLS_TEST_VERDICTS=$work/verdicts BATS_TEST_TIMEOUT=$case_limit \
    bats --tap "${jobs[@]}" --filter "^($(IFS='|' && echo "${names[*]}"))\$" "${files[@]}" </dev/null |
    report "$(printf '%s\n' "${names[@]}" | sort -u | wc -l)" || true
} &
wait "$!"
exec {mark}>&-
end_holders "$work/mark"

passed=0 failed=() broken=() skipped=()
while read -r word _ name rest; do
  [[ $word == ok || $word == not ]] || continue
  [[ $word == ok ]] || read -r _ name rest <<<"$name $rest"
  if [[ $word == ok && $rest == '# skip'* ]]; then
    skipped+=("$name")
  elif [[ $word == ok ]]; then
    passed=$((passed + 1))
  elif [[ $rest == '# timeout'* || $(cat "$work/verdicts/$name" 2>/dev/null) == failed ]]; then
    failed+=("$name")
  else
    broken+=("$name")
  fi
done <"$work/tap"
summary="$passed passed, $((${#failed[@]} + ${#broken[@]})) failed"
((${#skipped[@]} == 0)) || summary+=", ${#skipped[@]} skipped"
echo "$summary"
reported=$((passed + ${#failed[@]} + ${#broken[@]} + ${#skipped[@]}))
# A case skipped or broken has checked nothing, nor has a run that bats
# did not report in full: no verdict on the run.
((${#skipped[@]} == 0)) || echo "tests/tools_test.sh: skipped, as they could not check: ${skipped[*]}" >&2
((${#broken[@]} == 0)) || echo "tests/tools_test.sh: the harness failed in: ${broken[*]}" >&2
((reported == $(printf '%s\n' "${names[@]}" | sort -u | wc -l))) ||
  {
    echo "tests/tools_test.sh: bats reported $reported of the cases asked for" >&2
    exit 2
  }
((${#skipped[@]} + ${#broken[@]} == 0)) || exit 2
((${#failed[@]} == 0)) || exit 1
