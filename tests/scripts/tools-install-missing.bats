#!/usr/bin/env bats
# Cases of tools/install-missing against stand-ins for dpkg-query, apt-cache and apt-get.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# install_missing INSTALLED CANDIDATES PACKAGE...: tools/install-missing
# with the stand-ins for apt's tools, which STANDIN_INSTALLED and
# STANDIN_CANDIDATES make answer, started through the command in the array
# as when it is set; what apt-get was asked in log. The script and the
# stand-ins run from copies in the work directory, which another user can
# reach wherever the checkout is.
as=()
install_missing() {
  local installed=$1 candidates=$2
  shift 2
  cp tools/install-missing "$work/install-missing"
  standins "$work/standins" apt/dpkg-query apt/apt-cache apt/apt-get
  : >"$work/apt.log"
  # Writable by whoever runs the script, so that a call as another user shows.
  chmod a+w "$work/apt.log"
  capture env PATH="$work/standins:$PATH" STANDIN_INSTALLED="$installed" STANDIN_CANDIDATES="$candidates" \
    STANDIN_LOG="$work/apt.log" "${as[@]}" "$work/install-missing" "$@"
  log=$(<"$work/apt.log")
}

@test "install_nothing_missing" {
  install_missing "cmake g++" "" cmake g++
  expect status "$status" 0
  expect "apt-get calls" "$log" ""
}

# A package is there when dpkg-query's status says installed, with no
# error flag, whatever is wanted of it; in every other state dpkg can give
# it, it is missing. Each row: the status, and the status of the run, as a
# user (1 for a package missing).
@test "install_missing_by_state" {
  local row
  chmod -R a+rX "$work"
  ((EUID != 0)) || as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  for row in 'install ok installed:0' 'hold ok installed:0' 'deinstall ok installed:0' \
    'unknown ok not-installed:1' 'purge ok not-installed:1' 'deinstall ok config-files:1' \
    'install ok half-installed:1' 'install ok unpacked:1' 'install ok half-configured:1' \
    'install ok triggers-awaited:1' 'install ok triggers-pending:1' 'install reinstreq installed:1' \
    'install reinstreq half-installed:1'; do
    STANDIN_STATUS=${row%:*} install_missing "" "" cmake
    expect "status with a package ${row%:*}" "$status" "${row##*:}"
  done
  as=()
}

# bats test_tags=root
@test "install_missing_with_candidate" {
  install_missing "cmake" "g++ ninja-build" cmake g++ ninja-build
  expect status "$status" 0
  expect "apt-get calls" "$log" $'apt-get update\napt-get install -y --no-install-recommends g++ ninja-build'
}

# apt-get failing stops it there, with apt's status.
# bats test_tags=root
@test "install_missing_update_fails" {
  STANDIN_APT_FAILS=update install_missing "cmake" "g++" cmake g++
  expect status "$status" 100
  expect "apt-get calls" "$log" "apt-get update"
}

# bats test_tags=root
@test "install_missing_without_candidate" {
  install_missing "" "g++" g++ clang-99 cmake
  expect status "$status" 1
  expect "apt-get calls" "$log" "apt-get update"
  expect_match message "$err" "tools/install-missing: no source in apt's lists has clang-99 cmake; *bookworm-security*"
}

# bats test_tags=root
@test "install_missing_not_root" {
  chmod -R a+rX "$work"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  install_missing "cmake" "g++" cmake g++
  as=()
  expect status "$status" 1
  expect "apt-get calls" "$log" ""
  expect message "$err" "tools/install-missing: as root: apt-get install --no-install-recommends g++"
}
