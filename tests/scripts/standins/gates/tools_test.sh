#!/bin/sh
# tests/tools_test.sh, in a copy of the sources: it says which awk it runs
# with and ends with the status STANDIN gives.
echo "ran with $(readlink -f "$(command -v awk)")" >&2
exit "$STANDIN"
