#!/usr/bin/env bash
# Builds everything (host, fuzz, win64, win32) and runs every test: host tests under the sanitizers,
# the fuzzer for about a minute, the Windows tests under Wine (the 32-bit ones under an i386 Wine run
# through QEMU) and the end-to-end tests under Xvfb.
# Ends with CTest's summary line.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh

# The i386 Wine that runs the 32-bit build, made once into the cache while the builds go on (most of its
# time is spent waiting for downloads and for programs under emulation).
mkdir -p build
tools/i386-wine/make-root.sh .cache/i386-wine >build/i386-wine.log 2>&1 &
root_maker=$!

jobs=$(nproc)
for preset in host fuzz win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
if ! wait $root_maker; then
  echo "The i386 Wine could not be made; tools/i386-wine/make-root.sh said:" >&2
  cat build/i386-wine.log >&2
  exit 1
fi

# One CTest run over every build that has tests, so that one summary covers them all.
cat > build/CTestTestfile.cmake <<'CTEST'
subdirs("host" "fuzz" "win64" "win32")
CTEST
status=0
find build/win64 build/win32 -name restarted.log -delete
ctest --test-dir build -j "$jobs" --output-on-failure || status=$?
# Programs that Wine failed to start and that were started again: the second start decided.
find build/win64 build/win32 -name restarted.log -exec cat {} + >&2

# Every test prefix's wineserver has been stopped by its fixture; one still running would outlive the run.
left=""
for pid in $(pgrep -x 'wineserver(32|64)?' || true); do
  # A server that ended meanwhile has no environment left to read.
  prefix=$({ tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | sed -n 's/^WINEPREFIX=//p') || true
  case "$prefix" in
  "$PWD"/build/*/demo-wine/*) ;;
  "$PWD"/build/*)
    left="$left $pid ($prefix)"
    kill "$pid" 2>/dev/null || true
    ;;
  esac
done
if [ -n "$left" ]; then
  echo "A wineserver of the tests was still running after them:$left" >&2
  status=1
fi
# Nor may a program of the i386 root: its runners end their namespaces, and every process in them.
left=""
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/root" 2>/dev/null)" = "$PWD/.cache/i386-wine/root" ] || continue
  left="$left ${proc#/proc/} ($(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null))"
  kill -KILL "${proc#/proc/}" 2>/dev/null || true
done
if [ -n "$left" ]; then
  echo "A program of the i386 Wine was still running after the tests:$left" >&2
  status=1
fi
exit $status
