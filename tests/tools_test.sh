#!/usr/bin/env bash
# Tests of the project's own scripts: each decision they make, both ways.
# Where a real tool cannot be made to answer as a case needs, a stand-in on
# PATH answers for it. Exits 1 when a case fails, 2 when the harness itself
# cannot run (an unknown case, a stand-in that cannot be set up).
#   tests/tools_test.sh [CASE...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()
# expect WHAT ACTUAL EXPECTED: one assertion of the current case.
expect() {
  if [[ $2 != "$3" ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %q\n' "$current" "$1" "$2" "$3"
    failed+=("$current")
  fi
}
# expect_match WHAT ACTUAL GLOB
expect_match() {
  # shellcheck disable=SC2053
  if [[ $2 != $3 ]]; then
    printf 'FAIL %s: %s\n  got:      %q\n  expected: %s\n' "$current" "$1" "$2" "$3"
    failed+=("$current")
  fi
}

# run COMMAND...: its status, standard output and standard error in status,
# out and err, whatever the status.
run() {
  status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(<"$work/out") err=$(<"$work/err")
}

# Stand-ins for dpkg-query, apt-cache and apt-get. The packages installed
# are those in STANDIN_INSTALLED, those apt's lists have in
# STANDIN_CANDIDATES; apt-get only logs its arguments to STANDIN_LOG. Like
# the real apt-cache, the stand-in writes its answer line by line, and goes
# on long past the line a reader looks for, so that a reader that stops
# early leaves it to die of SIGPIPE.
standins=$work/standins
mkdir -p "$standins"
cat >"$standins/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package=${!#}
if [[ " $STANDIN_INSTALLED " == *" $package "* ]]; then
  printf 'install ok installed'
else
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
EOF
cat >"$standins/apt-cache" <<'EOF'
#!/usr/bin/env bash
package=$2
echo "$package:"
echo "  Installed: (none)"
if [[ " $STANDIN_CANDIDATES " == *" $package "* ]]; then
  echo "  Candidate: 1.0-1"
  echo "  Version table:"
  for ((i = 0; i < 20000; i++)); do echo "     1.0-1 500 http://deb.example/debian bookworm/main"; done
else
  echo "  Candidate: (none)"
fi
EOF
cat >"$standins/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STANDIN_LOG"
EOF
chmod +x "$standins"/*

# install_missing INSTALLED CANDIDATES PACKAGE...: tools/install-missing
# with the stand-ins, started through the command in the array as when it
# is set; what apt-get was asked in log.
as=()
install_missing() {
  local installed=$1 candidates=$2
  shift 2
  : >"$work/apt.log"
  run env PATH="$standins:$PATH" STANDIN_INSTALLED="$installed" STANDIN_CANDIDATES="$candidates" \
    STANDIN_LOG="$work/apt.log" "${as[@]}" tools/install-missing "$@"
  log=$(<"$work/apt.log")
}

case_install_nothing_missing() {
  install_missing "cmake g++" "" cmake g++
  expect status "$status" 0
  expect "apt-get calls" "$log" ""
}

case_install_missing_with_candidate() {
  install_missing "cmake" "g++ ninja-build" cmake g++ ninja-build
  expect status "$status" 0
  expect "apt-get calls" "$log" $'apt-get update\napt-get install -y --no-install-recommends g++ ninja-build'
}

case_install_missing_without_candidate() {
  install_missing "" "g++" g++ clang-99 cmake
  expect status "$status" 1
  expect "apt-get calls" "$log" "apt-get update"
  expect_match message "$err" "tools/install-missing: no source in apt's lists has clang-99 cmake; *bookworm-security*"
}

case_install_missing_not_root() {
  ((EUID == 0)) || { echo "tests/tools_test.sh: $current needs root, to run as another user" >&2; exit 2; }
  chmod -R a+rX "$work"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  install_missing "cmake" "g++" cmake g++
  as=()
  expect status "$status" 1
  expect "apt-get calls" "$log" ""
  expect message "$err" "tools/install-missing: as root: apt-get install --no-install-recommends g++"
}

cases=("$@")
((${#cases[@]})) || mapfile -t cases < <(declare -F | sed -n 's/^declare -f case_//p')
for current in "${cases[@]}"; do
  declare -F "case_$current" >/dev/null || { echo "tests/tools_test.sh: no case $current" >&2; exit 2; }
done
for current in "${cases[@]}"; do
  "case_$current"
done
if ((${#failed[@]})); then
  echo "tests/tools_test.sh: failed: $(printf '%s\n' "${failed[@]}" | sort -u | tr '\n' ' ')" >&2
  exit 1
fi
echo "tests/tools_test.sh: ${#cases[@]} cases passed"
