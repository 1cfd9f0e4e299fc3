# Sourced by bench/startup.sh and tools/matrix: the environment commands are
# measured in, how instructions are counted, and the targets for them.
#
# glibc's start-up reads every environment variable, for every program alike,
# so every command measured runs under this one small, fixed environment:
# the counts then do not move with the caller's.
bench_env=(env -i PATH=/usr/bin:/bin LC_ALL=C)

# The same 41 bytes as word-list prints, as a yardstick.
echo_command=(/bin/echo -e 'The next pointer for five is: 0\nfive\nsix')

# Instructions from exec to exit of the command given, counted by callgrind.
instructions() {
  local log
  log=$(mktemp)
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" \
    "$@" >/dev/null
  sed -n 's/.*Collected : //p' "$log"
  rm -f "$log"
}

# The release build's counted instruction targets: at most 0.80 times those
# of /bin/echo printing the same lines, and 0.90 times /bin/true's. They
# hold what the build reaches, so that losing any one of its start-up
# measures (static-pie, dropped sections, packed relocations, the stream's
# own buffer) misses them.
instruction_target="instructions <= 0.80 x echo and <= 0.90 x true"
#   instruction_targets_met RELEASE ECHO TRUE
instruction_targets_met() {
  awk -v r="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(r <= 0.80 * e && r <= 0.90 * t) }'
}
