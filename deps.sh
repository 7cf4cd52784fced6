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
  osslsigncode openssl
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

# The machine's own apt sources, as deb-src entries in a private apt state below the cache: the same
# addresses (a mirror, a proxy), suites, components and keys; nothing in /etc/apt is changed.
apt_state=""
prepare_source_lists() {
  [ -z "$apt_state" ] || return 0
  apt_state=$(mktemp -d)
  trap 'rm -rf "$apt_state"' EXIT
  mkdir -p "$apt_state/parts" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done >"$apt_state/parts/machine.list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Each stanza whose types include deb, with deb-src as its only type; stanzas set off are left out.
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        binary = 0; enabled = 1; out = ""
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[[:space:]]*#/) continue
          if (tolower(line) ~ /^types:/) { if (line ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1; continue }
          if (tolower(line) ~ /^enabled:[[:space:]]*no/) enabled = 0
          out = out line "\n"
        }
        if (binary && enabled) printf "Types: deb-src\n%s\n", out
      }' "$file"
  done >"$apt_state/parts/machine.sources"
  apt_private=(-o "Dir::Etc::SourceList=$apt_state/none.list" -o "Dir::Etc::SourceParts=$apt_state/parts"
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache")
  # apt's download user cannot reach a private folder of root's.
  if [ "$(id -u)" -eq 0 ]; then apt_private+=(-o APT::Sandbox::User=root); fi
  apt-get "${apt_private[@]}" update -q >/dev/null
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
