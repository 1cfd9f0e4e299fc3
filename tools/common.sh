# Sourced by the gates.

# need WHO COMMAND:PACKAGE... fails, naming the Debian package, unless every
# command given is on PATH.
need() {
  local who=$1 tool
  shift
  for tool; do
    if ! command -v "${tool%%:*}" >/dev/null; then
      echo "$who: needs ${tool%%:*}, from Debian's package ${tool##*:}" >&2
      return 1
    fi
  done
}

# copy_sources DIR copies the project's files as they stand, committed or
# not, but none that git ignores (build/ among them), into DIR.
copy_sources() {
  mkdir -p "$1"
  git ls-files --cached --others --exclude-standard -z | xargs -0 cp --parents -t "$1"
}
