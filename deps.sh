#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine and caches the libjpeg-turbo
# source from Debian's own source package. Safe to run again: it only does what is missing.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest dpkg-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev nasm
  wine wine64 procps xvfb xauth xdotool imagemagick fonts-liberation fonts-wine liblnk-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# libjpeg-turbo has no MinGW build in Debian: fetch Debian's source package once, into an ignored cache.
cache=.cache/sources
tarball=$cache/libjpeg-turbo_2.1.5.orig.tar.gz
if [ ! -f "$tarball" ]; then
  mkdir -p "$cache"
  list=/etc/apt/sources.list.d/quorvel-deb-src.sources
  $SUDO tee "$list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  trap '$SUDO rm -f "$list"; $SUDO apt-get update -q >/dev/null 2>&1 || true' EXIT
  $SUDO apt-get update -q >/dev/null
  (cd "$cache" && apt-get source --download-only libjpeg-turbo)
  $SUDO rm -f "$list"
  $SUDO apt-get update -q >/dev/null
  trap - EXIT
fi
# The expected hash is pinned in cmake/LibJpeg.cmake; checked here too so a bad download fails early.
expected=$(sed -n 's/.*LIBJPEG_SHA256 "\([0-9a-f]*\)".*/\1/p' cmake/LibJpeg.cmake)
echo "$expected  $tarball" | sha256sum -c --quiet -
