#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine and caches the sources taken
# from Debian's own source packages. Safe to run again: it only does what is missing.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest dpkg-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev nasm
  wine wine64 procps xvfb xauth xdotool imagemagick fonts-liberation fonts-wine liblnk-utils locales
  x11-xserver-utils osslsigncode openssl debootstrap python3-yaml unzip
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

# Wine takes its system code page from the locale: the tests run a Japanese one (code page 932).
if ! locale -a | grep -qx 'ja_JP.utf8'; then
  echo "deps: making the locale ja_JP.UTF-8"
  $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

# Source packages that Debian does not build for MinGW (libjpeg-turbo) or that we link statically with
# only part of their sources (libdeflate), fetched once into an ignored cache, each checked against the
# hash pinned in its cmake/ file.
cache=.cache/sources
mkdir -p "$cache"

. tools/machine-apt.sh
apt_state=""
prepare_source_lists() {
  [ -z "$apt_state" ] || return 0
  apt_state=$(mktemp -d)
  trap 'rm -rf "$apt_state"' EXIT
  private_apt deb-src "$apt_state"
}

# fetch_source PACKAGE FILE CMAKE_FILE HASH_NAME: FILE of PACKAGE's source package into the cache.
fetch_source() {
  local package=$1 file=$cache/$2 expected
  if [ ! -f "$file" ]; then
    prepare_source_lists
    (cd "$cache" && apt-get "${apt_private[@]}" source --download-only -q "$package" >/dev/null)
  fi
  expected=$(sed -n "s/.*$4 \"\([0-9a-f]*\)\".*/\1/p" "$3")
  echo "$expected  $file" | sha256sum -c --quiet -
}

fetch_source libjpeg-turbo libjpeg-turbo_2.1.5.orig.tar.gz cmake/LibJpeg.cmake LIBJPEG_SHA256
fetch_source libdeflate libdeflate_1.14.orig.tar.gz cmake/LibDeflate.cmake LIBDEFLATE_SHA256
