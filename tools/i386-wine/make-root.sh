#!/usr/bin/env bash
# Makes an i386 Debian root with Wine, and the QEMU that runs it, in CACHE (once: a finished one is kept).
#   make-root.sh CACHE     leaves CACHE/qemu-i386 and CACHE/root, marked finished by CACHE/ready
# QEMU comes from the release's backports (the release's own QEMU 7.2 hangs while Wine makes a prefix),
# unpacked from its package: its qemu-i386 is a static program. Addresses come from the machine's apt
# sources, through a private apt state.
set -euo pipefail
cache=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$cache/ready" ] && exit 0
. "$here/../machine-apt.sh"
. "$here/binfmt.sh"

echo "i386 Wine: making $cache (several minutes, once)"
rm -rf "$cache"
mkdir -p "$cache"
state=$(mktemp -d)
trap 'rm -rf "$state"; binfmt_release "$cache/binfmt.made"' EXIT

private_apt backports "$state"
(cd "$state" && apt-get "${apt_private[@]}" download -q "qemu-user/$release-backports" >/dev/null)
dpkg-deb -x "$state"/qemu-user_*.deb "$state/qemu"
cp "$state/qemu/usr/bin/qemu-i386" "$cache/qemu-i386"
binfmt_claim "$cache/qemu-i386" "$cache/binfmt.made"

# Every step that runs programs of the root does so in mount and PID namespaces of its own: what it
# mounts, and every process it leaves, end with it.
in_namespaces() {
  unshare --mount --pid --fork --kill-child -- "$@"
}
mirror=$(machine_sources mirror | head -n 1)
in_namespaces debootstrap --arch=i386 --variant=minbase "$release" "$cache/root" "$mirror" >"$cache/debootstrap.log"
cp /etc/resolv.conf "$cache/root/etc/resolv.conf"
in_namespaces bash -c '
  root=$1
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  chroot "$root" apt-get update -q
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    wine wine32 fonts-wine fonts-liberation
  chroot "$root" apt-get clean' make-root "$cache/root" >"$cache/packages.log"
touch "$cache/ready"
echo "i386 Wine: ready"
