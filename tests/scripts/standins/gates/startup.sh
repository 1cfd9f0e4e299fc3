#!/bin/sh
# bench/startup.sh, in a copy of the sources: it says something and ends
# with the status STANDIN gives.
echo "what startup.sh says" >&2
exit "$STANDIN"
