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

# project_files prints the project's files, one to a line, relative to the
# root: from git, those committed or not yet but none that git ignores;
# outside a checkout (a copy, an exported tarball), every file. Either way,
# none inside a CMake build directory (one with a CMakeCache.txt), wherever
# it is and whatever its name: CMake writes C++ files of its own there.
project_files() {
  local builds
  builds=$(find . -name .git -prune -o -name CMakeCache.txt -printf '%h/\n' | sed 's|^\./||')
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -name .git -prune -o -type f -printf '%P\n'
  fi | awk -v builds="$builds" '
    BEGIN { n = split(builds, dirs, "\n") }
    { for (i = 1; i <= n; i++) if (dirs[i] != "" && index($0, dirs[i]) == 1) next; print }'
}

# copy_sources DIR copies the project's files as they stand (project_files)
# into DIR.
copy_sources() {
  mkdir -p "$1"
  project_files | tr '\n' '\0' | xargs -0 cp --parents -t "$1"
}

# pie_problems FILE adds to the array problems what FILE lacks of a
# position-independent executable bound in full at start (BIND_NOW).
pie_problems() {
  [[ $(readelf -hW "$1") =~ Type:\ +DYN\  ]] || problems+=("is not position-independent")
  [[ $(readelf -dW "$1") =~ \(FLAGS\)\ +[A-Z_\ ]*BIND_NOW ]] || problems+=("is not BIND_NOW")
}
