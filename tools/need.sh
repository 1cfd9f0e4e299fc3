# Sourced by the gates: need WHO COMMAND:PACKAGE... fails, naming the
# Debian package, unless every command given is on PATH.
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
