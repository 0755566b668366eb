#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's first two commands the way a newcomer would: on a fresh,
# fully updated Debian 12 made with mmdebstrap from the package sources
# that this machine's apt is configured with (the release, its updates and
# its security updates), holding nothing but
# build-essential, cmake, git, sudo and locales, as an ordinary user with
# sudo rights, in a clone of this tree's committed HEAD, with TMPDIR on a
# file system of its own. The commands are read from the README's first
# fenced code block, so that this proves what the README says. The C
# library's own locale program is diverted off PATH in the root and made
# unrunnable: the only locale program there is the one the clone builds.
#
# Usage: scripts/check-fresh-debian.sh [--keep-root DIR] [--tmpdir-fs ext4|tmpfs]
#   --keep-root DIR  keep the prepared root in DIR and reuse it next time;
#                    each run still starts from the root as prepared, in an
#                    overlay that is thrown away. Remove DIR for a new one.
#                    A DIR/root that this script did not make is refused,
#                    never removed.
#   --tmpdir-fs FS   what TMPDIR is on: a fresh loop-mounted ext4, whose
#                    directories list their entries in an order of their
#                    own (the default), or a tmpfs.
#
# Everything runs in a mount and process namespace of its own, so that
# whatever way the run ends, no mount of it is seen outside and no process
# of it outlives it; the exit path unmounts in order all the same.
set -euo pipefail

release=bookworm
user=dev
# Where the diverted program goes: no directory on anyone's PATH.
diverted_locale=/usr/libexec/diverted/locale
set_up_packages=(build-essential cmake git sudo locales)
# Beside a root that --keep-root DIR holds: the script made DIR/root.
made_mark=.made-by-check-fresh-debian

usage() {
  echo "usage: $0 [--keep-root DIR] [--tmpdir-fs ext4|tmpfs]" >&2
  exit 2
}

keep_dir=
tmpdir_fs=ext4
parse_options() {
  while (($#)); do
    case $1 in
      --keep-root) (($# >= 2)) || usage; keep_dir=$(realpath -m -- "$2"); shift 2 ;;
      --tmpdir-fs) (($# >= 2)) || usage; tmpdir_fs=$2; shift 2 ;;
      *) usage ;;
    esac
  done
  case $tmpdir_fs in ext4 | tmpfs) ;; *) usage ;; esac
}

self=$(realpath -- "$0")
repo=$(cd "$(dirname "$self")/.." && pwd)
# The tree may belong to another user than the one running this as root.
git_repo() { git -c safe.directory='*' -C "$repo" "$@"; }

die() {
  echo "fresh Debian: $*" >&2
  exit 1
}

# mounted_under DIR: some mount of this namespace lies at or below DIR.
mounted_under() {
  awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { found = 1 } END { exit !found }' \
    /proc/self/mountinfo
}

# ---------------------------------------------------------------------------
# Outside the namespace: make the working directory, run the rest inside a
# namespace of its own, and remove what it leaves.

outside() {
  parse_options "$@"
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo -- "$self" "$@"
  fi
  # chroot and mkfs live where only root's PATH looks.
  PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
  local tool package missing=()
  for tool in mmdebstrap:mmdebstrap mkfs.ext4:e2fsprogs git:git; do
    IFS=: read -r tool package <<<"$tool"
    command -v "$tool" >/dev/null || missing+=("$package")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 \
      "${missing[@]}"
  fi

  run_dir=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
  trap remove_run_dir EXIT
  # --kill-child: should unshare end, the namespace's first process and
  # with it every other one there ends too. Run in the background, so that
  # a signal is seen at once and handed on: unshare itself blocks them.
  # What the shell starts in the background ignores interrupts, and so
  # would everything run in the root: env gives them back.
  env --default-signal=INT,QUIT \
    unshare --mount --pid --fork --kill-child --mount-proc --propagation private \
    -- bash "$self" --inside "$run_dir" "$@" &
  namespace=$!
  trap end_namespace HUP INT TERM
  local status
  while :; do
    status=0
    wait "$namespace" || status=$?
    kill -0 "$namespace" 2>/dev/null || break
  done
  exit "$status"
}

# end_namespace: the namespace's first process is asked to end, which
# unmounts and ends the rest; asked again, it is killed, and the kernel
# does both.
signals=0
end_namespace() {
  local first=
  signals=$((signals + 1))
  # The kernel's list of children ends with no newline.
  read -r first _ <"/proc/$namespace/task/$namespace/children" 2>/dev/null || [ -n "$first" ] ||
    return 0
  if ((signals == 1)); then
    kill -TERM "$first" 2>/dev/null || true
  else
    kill -KILL "$first" 2>/dev/null || true
  fi
}

remove_run_dir() {
  local status=$?
  # The namespace's mounts never show here; a mount that does is someone
  # else's, and nothing below it is removed.
  if mounted_under "$run_dir"; then
    echo "fresh Debian: something is mounted under $run_dir; left in place" >&2
    exit 1
  fi
  rm -rf --one-file-system -- "$run_dir"
  exit "$status"
}

# ---------------------------------------------------------------------------
# The machine's package sources.

# apt_source_records: one line "URI<tab>suite<tab>components<tab>keyring"
# per enabled binary suite of the apt configuration, in the order apt
# reads them; components are comma-separated and the keyring is empty
# unless the entry names a keyring file.
apt_source_records() {
  local host_arch file
  host_arch=$(dpkg --print-architecture)
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && files+=("$file")
  done
  ((${#files[@]})) && awk -v arch="$host_arch" '
    function wanted(archs) { return archs == "" || ("," archs ",") ~ ("," arch ",") }
    {
      sub(/#.*/, "")
      if ($1 != "deb") next
      keyring = ""; archs = ""; i = 2
      if ($2 ~ /^\[/) {
        # Options: "[ key=value ... ]", the brackets alone or stuck on.
        for (; i <= NF; i++) {
          option = $i; gsub(/[][]/, "", option)
          if (option ~ /^signed-by=/) keyring = substr(option, 11)
          if (option ~ /^arch=/) archs = substr(option, 6)
          if ($i ~ /\]$/) { i++; break }
        }
      }
      if (!wanted(archs)) next
      components = $(i + 2)
      for (j = i + 3; j <= NF; j++) components = components "," $j
      printf "%s\t%s\t%s\t%s\n", $i, $(i + 1), components, keyring
    }' "${files[@]}"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v arch="$host_arch" '
      function flush(   n, uris, suites, u, s, components, archlist) {
        if (fields["types"] !~ /(^| )deb( |$)/ || tolower(fields["enabled"]) == "no") return
        archlist = fields["architectures"]
        if (archlist != "" && (" " archlist " ") !~ (" " arch " ")) return
        components = fields["components"]; gsub(/ +/, ",", components)
        # A key written inline is for apt alone; only a file is passed on.
        keyring = fields["signed-by"] ~ /^\// ? fields["signed-by"] : ""
        n = split(fields["uris"], uris, / +/)
        split(fields["suites"], suites, / +/)
        for (u = 1; u <= n; u++)
          for (s = 1; s in suites; s++)
            printf "%s\t%s\t%s\t%s\n", uris[u], suites[s], components, keyring
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); delete fields; last = ""; next }
      /^[ \t]/ { if (last != "") { v = $0; sub(/^[ \t]+/, "", v); fields[last] = fields[last] " " v }; next }
      {
        colon = index($0, ":")
        last = tolower(substr($0, 1, colon - 1))
        value = substr($0, colon + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
        fields[last] = value
      }
      END { flush() }' "$file"
  done
}

# find_source SUITE: sets uri, components and keyring from the first entry
# of the apt configuration for SUITE; fails when there is none.
find_source() {
  local record
  record=$(awk -F '\t' -v suite="$1" '$2 == suite { print; exit }' <<<"$source_records")
  [ -n "$record" ] || return 1
  IFS=$'\t' read -r uri _ components keyring <<<"$record"
  uri=${uri%/}
}

# ---------------------------------------------------------------------------
# Inside the namespace, as its first process.

mounts=()
phase_names=()
phase_seconds=()

# mount_at POINT MOUNT-ARGUMENTS...: mounts, and remembers it for the exit.
mount_at() {
  local point=$1
  shift
  mount "$@" "$point"
  mounts+=("$point")
}

unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount --lazy "${mounts[i]}" ||
      echo "fresh Debian: could not unmount ${mounts[i]}" >&2
  done
  mounts=()
}

# other_processes: the processes of this namespace but this one and the
# subshell that may be running this.
other_processes() {
  local entry pid
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] || [ ! -e "$entry/cmdline" ]; then
      continue
    fi
    printf '%s: %s\n' "${entry#/proc/}" "$(tr '\0' ' ' <"$entry/cmdline")"
  done
}

leave_namespace() {
  local status=$?
  trap - EXIT
  # The namespace's first process may signal every other one at once;
  # the shell's word on the job it kills so is of no interest.
  exec 3>&2 2>/dev/null
  kill -KILL -1 || true
  wait || true
  exec 2>&3 3>&-
  unmount_all
  print_times
  # Removed here too, so that the disk is freed even when what started
  # this is gone.
  if ! mounted_under "$run_dir"; then
    rm -rf --one-file-system -- "$run_dir"
  fi
  exit "$status"
}

print_times() {
  local i
  ((${#phase_names[@]})) || return 0
  echo "== fresh Debian: times"
  for i in "${!phase_names[@]}"; do
    printf '%6ss  %s\n' "${phase_seconds[i]}" "${phase_names[i]}"
  done
}

ended_by_signal() {
  echo "fresh Debian: ended by a signal" >&2
  exit "$1"
}

# timed NAME COMMAND...: runs COMMAND and notes how long it took. COMMAND
# runs in the background, so that a signal to end is acted on at once
# rather than when it is done. The shell starts a background job with
# interrupts and quits ignored, which everything it runs would inherit;
# the job gives them back their default first, as a user's shell has them.
timed() {
  local name=$1 start status=0
  shift
  echo "== fresh Debian: $name"
  start=$EPOCHREALTIME
  (
    trap - INT QUIT
    "$@"
  ) &
  wait "$!" || status=$?
  phase_names+=("$name")
  phase_seconds+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')")
  return "$status"
}

# quietly LOG COMMAND...: runs COMMAND with its output in LOG, shown only
# when it fails.
quietly() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  if ((status)); then
    echo "fresh Debian: failed with status $status: $*; its last lines:" >&2
    tail -n 40 "$log" >&2
  fi
  return "$status"
}

# in_root COMMAND...: runs COMMAND as root in the root, with an environment
# of its own rather than this machine's.
in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# mount_system ROOT: what the package manager, sudo and the build need.
mount_system() {
  local root=$1 node name major minor
  mount_at "$root/proc" -t proc -o nosuid,nodev,noexec proc
  mount_at "$root/sys" -t sysfs -o ro,nosuid,nodev,noexec sysfs
  # A /dev of its own with the usual nodes, not this machine's devices.
  mount_at "$root/dev" -t tmpfs -o mode=0755,nosuid,size=1m dev
  for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 0666 "$root/dev/$name" c "$major" "$minor"
  done
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  ln -s pts/ptmx "$root/dev/ptmx"
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount_at "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5,nosuid,noexec devpts
  mount_at "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
}

# prepare_base: the root, with the updates and the set-up packages in one
# run of mmdebstrap, and the user.
prepare_base() {
  find_source "$release" ||
    die "the apt configuration has no entry for $release, the suite the root is made of"
  # The root's sources: the release and its updates, as a fresh install
  # has them, each from where this machine takes it. mmdebstrap makes the
  # root of them all at once, at the newest version of every package, and
  # writes them as the root's own sources.
  local line list=() suite keyrings=()
  for suite in "$release" "$release-updates" "$release-security"; do
    if ! find_source "$suite"; then
      echo "fresh Debian: warning: the apt configuration has no $suite; the root goes without" >&2
      continue
    fi
    line="deb $uri $suite ${components//,/ }"
    if [ -n "$keyring" ]; then
      line="deb [signed-by=$keyring] $uri $suite ${components//,/ }"
      keyrings+=("$keyring")
    fi
    list+=("$line")
  done
  printf '%s\n' "${list[@]}"

  # The C library's packages bring a locale program of their own; it goes
  # aside as soon as they are installed, before anything else is, so that
  # every version of it that a later install brings lands there too.
  # dpkg-divert warns that renaming a file of an Essential package is
  # dangerous: nothing in this root runs it, which is the point. No fsync
  # per file, which costs minutes and proves nothing here (dpkg keeps the
  # option for the root's later installs).
  # shellcheck disable=SC2016 # the hooks' shell expands $1
  timed mmdebstrap quietly "$run_dir/mmdebstrap.log" \
    mmdebstrap --mode=root --variant=minbase --dpkgopt=force-unsafe-io \
    "--include=$(IFS=,; echo "${set_up_packages[*]}")" \
    --essential-hook="mkdir -p \"\$1${diverted_locale%/*}\" && chroot \"\$1\" dpkg-divert --local --rename --divert $diverted_locale --add /usr/bin/locale" \
    "$release" "$target" "${list[@]}"
  echo "/usr/bin/locale diverted to $diverted_locale"
  for keyring in "${keyrings[@]}"; do
    [ -e "$target$keyring" ] || install -D -m 0644 "$keyring" "$target$keyring"
  done

  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(uname -n)" >"$target/etc/hosts"
  # No service starts in a root that nothing boots.
  printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
  chmod 0755 "$target/usr/sbin/policy-rc.d"

  mount_system "$target"
  disable_diverted_locale
  # shellcheck disable=SC2016 # dpkg-query's own fields
  in_root dpkg-query -W -f='${Package} ${Version}\n' libc6 libstdc++6 cmake g++-12

  in_root useradd --create-home --shell /bin/bash "$user"
  printf '%s ALL=(ALL:ALL) NOPASSWD: ALL\n' "$user" >"$target/etc/sudoers.d/$user"
  chmod 0440 "$target/etc/sudoers.d/$user"
  in_root apt-get clean
  ! in_root test -x "$diverted_locale" || die "the diverted $diverted_locale can be run"
  check_no_locale_on_path "after the set-up"
}

disable_diverted_locale() {
  [ ! -e "$target$diverted_locale" ] || chmod a-x "$target$diverted_locale"
}

# check_no_locale_on_path WHEN: no locale program lies on a PATH of the
# root's root or of the user's login shell, so that none but the clone's
# own build can be run.
check_no_locale_on_path() {
  local dir found=() on_user_path
  for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin /usr/games; do
    [ ! -e "$target$dir/locale" ] || found+=("$dir/locale")
  done
  on_user_path=$(chroot "$target" /usr/sbin/runuser --login "$user" \
    --command 'command -v locale' </dev/null || true)
  [ -z "$on_user_path" ] || found+=("$on_user_path")
  ((${#found[@]} == 0)) || die "$1, the root has a locale program on PATH: ${found[*]}"
}

# mount_tmpdir: TMPDIR on a file system of its own, mounted on the root's
# /tmp so that programs that ignore TMPDIR use it too.
mount_tmpdir() {
  if [ "$tmpdir_fs" = ext4 ]; then
    truncate -s 16G "$run_dir/tmp.ext4"
    mkfs.ext4 -q -F -E lazy_itable_init=1,lazy_journal_init=1 "$run_dir/tmp.ext4"
    # A loop device set up by mount is let go with the last unmount.
    mount_at "$target/tmp" -t ext4 -o loop,nosuid,nodev "$run_dir/tmp.ext4"
    rmdir "$target/tmp/lost+found"
  else
    mount_at "$target/tmp" -t tmpfs -o nosuid,nodev tmp
  fi
  chmod 1777 "$target/tmp"
  echo "TMPDIR=/tmp on a fresh $tmpdir_fs of its own"
}

# clone_head: the user's clone of the commit under test. Run through
# timed, where set -e does not hold.
clone_head() {
  local clone=$target/home/$user/locale
  rm -rf --one-file-system -- "$clone" &&
    git -c safe.directory='*' clone --quiet --no-hardlinks "$repo" "$clone" || return
  if [ "$(git -C "$clone" rev-parse HEAD)" != "$head" ]; then
    git -C "$clone" checkout --quiet --detach "$head" || return
  fi
  in_root chown -R "$user:$user" "/home/$user/locale"
}

# run_as_user COMMAND: a login shell of the user runs COMMAND in the clone,
# with TMPDIR and nothing else of this environment.
run_as_user() {
  TMPDIR=/tmp chroot "$target" /usr/sbin/runuser --login "$user" \
    --whitelist-environment=TMPDIR --command "cd locale && $1" </dev/null
}

# check_dispositions MASK: neither SIGINT nor SIGQUIT is ignored in MASK,
# a process's SigIgn line.
check_dispositions() {
  [[ $1 =~ ^[0-9a-f]+$ ]] || die "unreadable signal dispositions: '$1'"
  (((16#$1 & 6) == 0)) ||
    die "the README's commands would run with SIGINT or SIGQUIT ignored (SigIgn $1)"
}

inside() {
  [ $$ -eq 1 ] || die "--inside is for the script's own use"
  run_dir=$1
  shift
  parse_options "$@"
  trap leave_namespace EXIT
  # The first process of a namespace gets only the signals it handles.
  trap 'ended_by_signal 129' HUP
  trap 'ended_by_signal 130' INT
  trap 'ended_by_signal 143' TERM

  head=$(git_repo rev-parse HEAD)
  local commands=()
  mapfile -t commands < <(git_repo show HEAD:README.md |
    awk '/^```/ { if (inside) exit; inside = 1; next } inside')
  ((${#commands[@]} == 2)) ||
    die "the first fenced code block of README.md has ${#commands[@]} lines, not the two commands"
  echo "commit $(git_repo log -1 --format='%h %s' HEAD)"
  if [ -n "$(git_repo status --porcelain --untracked-files=no)" ]; then
    echo "note: changes not committed are not in the root"
  fi

  source_records=$(apt_source_records)
  if [ -z "$keep_dir" ]; then
    target=$run_dir/root
    prepare_base
  else
    local base=$keep_dir/root
    if [ -f "$keep_dir/ready" ]; then
      echo "reusing the root prepared in $keep_dir on $(cat "$keep_dir/ready") (remove it for a new one)"
    else
      mkdir -p "$keep_dir"
      ! mounted_under "$keep_dir" || die "something is mounted under $keep_dir"
      # A root left unfinished by an earlier run is made anew; anything
      # else there is someone's, and stays.
      if [ -e "$base" ] || [ -L "$base" ]; then
        [ -f "$keep_dir/$made_mark" ] ||
          die "$base exists and was not made by this script: remove it or keep the root elsewhere"
        rm -rf --one-file-system -- "$base"
      fi
      : >"$keep_dir/$made_mark"
      target=$base
      prepare_base
      unmount_all
      date -u '+%Y-%m-%d %H:%M UTC' >"$keep_dir/ready"
    fi
    # Each run starts from the root as prepared.
    mkdir "$run_dir/upper" "$run_dir/work" "$run_dir/merged"
    target=$run_dir/merged
    mount_at "$target" -t overlay \
      -o "lowerdir=$base,upperdir=$run_dir/upper,workdir=$run_dir/work" overlay
    mount_system "$target"
  fi
  mount_tmpdir
  timed "clone $(git_repo rev-parse --short HEAD)" clone_head

  # The commands run with the signal dispositions that a user's login
  # shell gives them, through the same steps: a listing that the tests
  # start inherits them.
  timed "signal dispositions as $user" run_as_user \
    "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status >/tmp/dispositions" ||
    die "cannot read the signal dispositions of the README's commands"
  check_dispositions "$(cat "$target/tmp/dispositions")"
  rm -f "$target/tmp/dispositions"

  local i status failed=()
  for i in "${!commands[@]}"; do
    status=0
    timed "README command $((i + 1)) as $user: ${commands[i]}" run_as_user "${commands[i]}" ||
      status=$?
    if ((status)); then
      echo "fresh Debian: README command $((i + 1)) failed with status $status: ${commands[i]}" >&2
      failed+=("README command $((i + 1))")
    fi
  done

  local leftover
  leftover=$(other_processes)
  if [ -n "$leftover" ]; then
    echo "fresh Debian: processes left behind:" >&2
    echo "$leftover" >&2
    failed+=("processes left behind")
  fi
  check_no_locale_on_path "after the README commands"

  print_times
  phase_names=()
  if ((${#failed[@]})); then
    local listed=${failed[0]} failure
    for failure in "${failed[@]:1}"; do
      listed+=", $failure"
    done
    die "failed: $listed"
  fi
  echo "fresh Debian: both README commands passed"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
else
  outside "$@"
fi
