# shellcheck shell=bash
# tools/common.sh, in a copy of tools/ alone: every command there, and no
# file of the project's.
need() { :; }
project_files() { :; }
work_directory() { mktemp -d; }
