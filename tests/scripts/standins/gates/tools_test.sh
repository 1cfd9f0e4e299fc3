#!/bin/sh
# tests/tools_test.sh, in a copy of the sources: it says which awk it runs
# with and on which cases, runs the awk program STANDIN_AWK ({ print } when
# unset, none when empty) twice, as the case STANDIN_CASE (the harness
# itself when unset), and ends with the status STANDIN gives, or
# STANDIN_NAMED when it is given cases.
echo "ran with $(readlink -f "$(command -v awk)") on: $*" >&2
program=${STANDIN_AWK-'{ print }'}
if [ -n "$program" ]; then
  for _ in 1 2; do
    printf 'é\n' | LC_ALL=C.UTF-8 TOOLS_TEST_CASE=${STANDIN_CASE-} awk "$program" >/dev/null
  done
fi
[ $# -eq 0 ] || exit "${STANDIN_NAMED:-$STANDIN}"
exit "$STANDIN"
