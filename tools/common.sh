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
# not, but none that git ignores, into DIR; outside a checkout (a copy, an
# exported tarball), every file but those under build/.
copy_sources() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -z | xargs -0 cp --parents -t "$1"
  else
    tar -c --exclude=./build -f - . | tar -x -C "$1" -f -
  fi
}

# pie_problems FILE adds to the array problems what FILE lacks of a
# position-independent executable bound in full at start (BIND_NOW).
pie_problems() {
  [[ $(readelf -hW "$1") =~ Type:\ +DYN\  ]] || problems+=("is not position-independent")
  [[ $(readelf -dW "$1") =~ \(FLAGS\)\ +[A-Z_\ ]*BIND_NOW ]] || problems+=("is not BIND_NOW")
}
