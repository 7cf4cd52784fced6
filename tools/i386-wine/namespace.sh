# Sourced by a 32-bit Wine runner, with root (the runner's folder), i386_wine (the prepared root and
# QEMU) and binds (the folders that programs in the root see at their own paths) set.
# Programs of the root run chrooted in mount and PID namespaces that one holder process keeps: ending it
# ends every process in them and undoes their mounts.
source "$(dirname "${BASH_SOURCE[0]}")/binfmt.sh"

namespace_holder() {
  local pid
  pid=$(cat "$root/namespace.pid" 2>/dev/null) || return 1
  [ -n "$(ps -o stat= -p "$pid" 2>/dev/null | grep -v '^Z')" ] && echo "$pid"
}

# The first process inside, for nsenter: the holder is unshare, outside.
namespace_init() {
  local holder
  holder=$(namespace_holder) || return 1
  pgrep -P "$holder" | head -n 1
}

start_namespace() {
  if [ ! -f "$i386_wine/ready" ]; then
    echo "wine-run: no i386 Wine in $i386_wine; tools/i386-wine/make-root.sh (run by ./test.sh) makes it" >&2
    exit 1
  fi
  binfmt_claim "$i386_wine/qemu-i386" "$root/binfmt.made"
  namespace_holder >/dev/null && return 0
  rm -f "$root/namespace.ready"
  # /tmp is shared for the X server's socket. The first process reaps the orphans that Wine leaves.
  unshare --mount --pid --fork --kill-child -- bash -c '
    ready=$1 system=$2
    shift 2
    mount --rbind /dev "$system/dev"
    mount -t proc proc "$system/proc"
    mount --rbind /tmp "$system/tmp"
    for folder; do
      mkdir -p "$system$folder"
      mount --bind "$folder" "$system$folder"
    done
    touch "$ready"
    while :; do sleep 3600 & wait; done' namespace "$root/namespace.ready" "$i386_wine/root" "${binds[@]}" \
    </dev/null >/dev/null 2>"$root/namespace.log" 9>&- &
  echo $! >"$root/namespace.pid"
  for _ in $(seq 100); do
    [ -e "$root/namespace.ready" ] && return 0
    sleep 0.05
  done
  echo "wine-run: the i386 root's namespaces did not start; they said:" >&2
  cat "$root/namespace.log" >&2
  exit 1
}

# Ends every process of the namespaces, then gives back QEMU's registration if this runner made it.
# Only SIGKILL reaches the first process from outside, and its end ends the others; unshare ignores
# SIGTERM.
stop_namespace() {
  local init
  if init=$(namespace_init); then
    kill -KILL "$init" 2>/dev/null || true
    for _ in $(seq 100); do
      namespace_holder >/dev/null || break
      sleep 0.05
    done
  fi
  rm -f "$root/namespace.pid" "$root/namespace.ready"
  binfmt_release "$root/binfmt.made"
}

# in_root PROGRAM [ARGS...]: runs a program of the root in the current folder.
in_root() {
  local init
  init=$(namespace_init) || { echo "wine-run: the i386 root's namespaces are not running" >&2; return 1; }
  nsenter --target "$init" --mount --pid -- chroot "$i386_wine/root" /bin/sh -c 'cd "$0" 2>/dev/null || cd /; exec "$@"' "$PWD" "$@"
}
