#!/usr/bin/env bats
# Cases of bench/startup.sh.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# In a copy: a build configured with a PATH of this test's would name its
# tools, gone once the test ends. With the timers, the timed figures are
# measurements, never targets met or missed.
@test "bench_counted_needs_no_timer" {
  copy_of_sources "$work/bench"
  capture env PATH="$(path_without hyperfine time)" "$work/bench/bench/startup.sh" --counted
  expect status "$status" 0
  expect_match targets "$out" "*met:    exactly 3 writes*"
  expect "errors of --counted" "$err" ""
  expect "builds of --counted" "$(ls "$work/bench/build")" release
  capture "$work/bench/bench/startup.sh" --check
  expect "status of --check" "$status" 0
  expect "targets of --check" "$(grep -c '^met:    ' <<<"$out")" 5
  expect "measurements of --check" "$(grep '^measured: ' <<<"$out" | sed 's/ [0-9.]*\( KiB\| µs\)\{0,1\}, [0-9.]* x/ N x/')" \
    $'measured: peak memory N x echo\'s\nmeasured: median wall time N x echo\'s'
  capture "$work/bench/bench/startup.sh" --bogus
  expect "status of a usage error" "$status" 2
  expect "message of a usage error" "$err" "usage: bench/startup.sh [--check|--counted]"
  capture env PATH="$(path_without hyperfine)" "$work/bench/bench/startup.sh" --check
  expect status "$status" 2
  expect message "$err" "bench/startup.sh: needs hyperfine, from Debian's package hyperfine"
  # A strace that fails or counts nothing, a hyperfine that fails: no
  # count, no timing, status 2, never a target met or missed.
  # Each stand-in in a directory of its own, and strace's mode in a file
  # there: the tools run with an environment of their own.
  local bin=$work/bench-bin row mode
  for mode in fails empty many; do
    standins "$bin/$mode" bench/strace
    echo "$mode" >"$bin/$mode/mode"
  done
  standins "$bin/unbuilt" bench/cmake
  standins "$bin/untimed" bench/hyperfine
  for row in "--counted:fails:bench/startup.sh: strace cannot count the system calls of release" \
    "--counted:empty:bench/startup.sh: strace gives no count of the system calls of release" \
    "--check:untimed:bench/startup.sh: hyperfine cannot time the commands" \
    "--counted:unbuilt:bench/startup.sh: cannot build what it measures: cmake --preset release"; do
    IFS=: read -r flag mode expected <<<"$row"
    capture env PATH="$bin/$mode:$PATH" "$work/bench/bench/startup.sh" "$flag"
    expect "status of $flag with strace [$mode]" "$status" 2
    expect "message of $flag with strace [$mode]" "$(tail -n 1 <<<"$err")" "$expected"
  done
  # A counted target missed is a finding, and the others are still shown;
  # a program that fails gives no count.
  capture env PATH="$bin/many:$PATH" "$work/bench/bench/startup.sh" --counted
  expect "status with 4 writes" "$status" 1
  expect "lines with 4 writes" "$(grep '^MISSED\|^met:    at most' <<<"$out")" \
    $'MISSED: exactly 3 writes\nmet:    at most 19 system calls'
  # A target loosened past what the build reaches, each on its own, misses
  # its nearness target.
  local loosened
  cp "$work/bench/bench/counts.sh" "$work/counts.sh"
  for row in "echo_target=1.5:instructions near both limits: >= 0.9 x each" \
    "true_target=1.5:instructions near both limits: >= 0.9 x each" \
    "target_syscalls=25:system calls near that limit: >= 0.9 x it"; do
    loosened=${row%%:*}
    sed "s/\b${loosened%=*}=[0-9.]*/$loosened/" "$work/counts.sh" >"$work/bench/bench/counts.sh"
    capture "$work/bench/bench/startup.sh" --counted
    expect "status with $loosened" "$status" 1
    expect "targets missed with $loosened" "$(grep '^MISSED' <<<"$out")" "MISSED: ${row#*:}"
  done
  cp "$work/counts.sh" "$work/bench/bench/counts.sh"
  cp /bin/false "$work/bench/build/release/word-list" 2>/dev/null || true
  capture "$work/bench/bench/startup.sh" --counted
  expect "status with a program that fails" "$status" 2
  expect "message with a program that fails" "$err" \
    "bench/counts.sh: no instruction count for build/release/word-list (valgrind's status 1)"
  rm -rf "$work/bench"
}
