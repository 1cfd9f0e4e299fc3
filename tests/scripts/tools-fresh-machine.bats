#!/usr/bin/env bats
# Cases of tools/fresh-machine's steps with stand-ins.

# shellcheck source=tests/scripts/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

# tools/fresh-machine's steps with stand-ins for what makes and enters the
# machine (debootstrap, mount, umount, findmnt, chroot and the commands run
# in it) and for apt on this one (dpkg-query, apt-cache, apt-get), each
# step failing in turn as STANDIN_FAIL says: what the machine cannot be
# made or set up for is 2, a step of README's or the install in it that
# fails is 1. Each row: the failure, the status and the last line it says.
# A run follows README's blocks, in order: its packages as root, its
# sources, quick start, install, uninstall and packagers' blocks as the
# newcomer, from a repository of the sources; it leaves nothing behind,
# unless something stays mounted.
# bats test_tags=root
@test "fresh_machine_steps" {
  local copy=$work/fresh bin=$work/fresh-bin log=$work/fresh.log row fail expected message said
  copy_of_sources "$copy"
  mkdir -p "$work/tmp"
  standins "$bin" fresh/dpkg-query fresh/apt-get fresh/mktemp fresh/apt-cache fresh/debootstrap fresh/mount \
    fresh/umount fresh/findmnt fresh/chroot
  local install sources commands packages name
  local -A later shown
  install=$(common doc_block README.md packages)
  sources=$(common doc_block README.md sources)
  commands=$(common doc_block README.md quick-start)
  for name in install uninstall packagers; do
    later[$name]=$(common doc_block README.md $name)
    # As a failure names it: on one line, its backslashes quoted for the match.
    shown[$name]=${later[$name]//$'\n'/; }
    shown[$name]=${shown[$name]//\\/\\\\}
  done
  packages=$(sed -n 's/^apt-get install --no-install-recommends //p' <<<"$install")
  for row in \
    "none:0:tools/fresh-machine: README's blocks pass on a fresh Debian 12 with $packages" \
    "no-debootstrap:2:E: the registry cannot be reached" \
    "no-mirror:2:tools/fresh-machine: apt's sources here have no bookworm/main to start from" \
    "mktemp:2:tools/fresh-machine: cannot make a directory for the machine" \
    "debootstrap:2:tools/fresh-machine: debootstrap failed" \
    "mount:2:tools/fresh-machine: cannot set up the machine in $work/tmp/*/root" \
    "apt:2:tools/fresh-machine: cannot install README's packages: $packages" \
    "useradd:2:tools/fresh-machine: cannot make the newcomer's account and repository of the sources" \
    "clone:1:*sources block failed on a fresh Debian 12 with only $packages installed: ${sources//$'\n'/; }" \
    "--workflow:1:*failed on a fresh Debian 12 with only $packages installed: cmake --workflow --preset dev" \
    "man word-list:1:*README's install block failed on a fresh Debian 12 with only $packages installed: ${shown[install]}" \
    "xargs:1:*README's uninstall block failed on a fresh Debian 12 with only $packages installed: ${shown[uninstall]}" \
    "-S .:1:*README's packagers block failed on a fresh Debian 12 with only $packages installed: ${shown[packagers]}" \
    "install-missing:1:tools/fresh-machine: tools/install-missing did not install a missing package on a fresh Debian 12" \
    "not-installed:1:tools/fresh-machine: tools/install-missing did not install a missing package on a fresh Debian 12" \
    "mounted:0:tools/fresh-machine: still mounted, so $work/tmp/tmp.* is left in place: $work/tmp/tmp.*/root/proc"; do
    fail=${row%%:*} expected=${row#*:} message=${expected#*:} expected=${expected%%:*}
    : >"$log"
    capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" STANDIN_FAIL="$fail" "$copy/tools/fresh-machine"
    expect "status when $fail fails" "$status" "$expected"
    # What it says last: on standard error, or when it passes, on standard output.
    [[ $fail == none ]] && said=$out || said=$err
    expect_match "message when $fail fails" "${said##*$'\n'}" "$message"
    if [[ $fail != mounted ]]; then
      expect "left behind when $fail fails" "$(ls "$work/tmp")" ""
    fi
    rm -rf "${work:?}/tmp/"*
  done
  # The last run, as the first: README's blocks, in order.
  local cloned=${sources//REPOSITORY//srv/word-list} newcomer='as the newcomer: cd ~/word-list && '
  : >"$log"
  capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" STANDIN_FAIL=none "$copy/tools/fresh-machine"
  expect "steps in the machine" "$(sed -n 's/^in root: //p' "$log" | sed 's/setpriv .* bash -e -c /as the newcomer: /')" \
    "env DEBIAN_FRONTEND=noninteractive bash -e -c ${install//$'\n'/;}
useradd --create-home newcomer
chown -R newcomer:newcomer /srv/word-list
as the newcomer: cd ~ && ${cloned//$'\n'/;}
$newcomer${commands//$'\n'/$'\n'"$newcomer"}
$newcomer${later[install]//$'\n'/;}
$newcomer${later[uninstall]//$'\n'/;}
$newcomer${later[packagers]//$'\n'/;}
/home/newcomer/word-list/tools/install-missing hello
dpkg-query -W -f=\${Status} hello"
  expect "apt's answer in the machine" "$(cat "$log.apt-conf")" 'APT::Get::Assume-Yes "true";'
  expect "the repository cloned" "$(cat "$log.files")" "$(cd "$copy" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
  expect "mounted and unmounted" "$(grep -o '^u\{0,1\}mount [^ ]*' "$log" | tr '\n' ' ')" "mount -t mount -t umount -R "
  expect "apt's sources and resolver in the machine" "$(grep -v '^in root: \|mount ' "$log")" \
    "$(cd /etc && ls apt/sources.list apt/sources.list.d/* resolv.conf 2>&1)"
  # No README, or one without a block it follows: found before anything is
  # installed, where debootstrap could not be.
  mv "$copy/README.md" "$work/README.md"
  capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" STANDIN_FAIL=no-debootstrap "$copy/tools/fresh-machine"
  expect "status without README" "$status" 2
  expect "message without README" "${err##*$'\n'}" "tools/fresh-machine: cannot read README.md"
  local block
  for block in packages sources quick-start install uninstall packagers; do
    sed "/^<!-- $block -->$/d" "$work/README.md" >"$copy/README.md"
    capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
    expect "status without the $block block" "$status" 2
    expect "message without the $block block" "$err" "tools/fresh-machine: README.md has no $block block"
  done
  awk '/^<!-- quick-start -->$/ { print; print "```sh"; skip = 1; next } skip && /^```$/ { skip = 0 } !skip' \
    "$work/README.md" >"$copy/README.md"
  capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
  expect "status with an empty quick-start block" "$status" 2
  expect "message with an empty quick-start block" "$err" "tools/fresh-machine: README.md has no quick-start block"
  sed '/^apt-get install /d' "$work/README.md" >"$copy/README.md"
  capture env PATH="$bin:$PATH" TMPDIR="$work/tmp" STANDIN_LOG="$log" "$copy/tools/fresh-machine"
  expect "status without packages" "$status" 2
  expect "message without packages" "$err" "tools/fresh-machine: README.md's packages block installs no packages"
  rm -rf "$copy" "$work/tmp"
}
