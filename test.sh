#!/usr/bin/env bash
# Builds everything (host, fuzz, win64, win32) and runs every test: host tests under the sanitizers,
# the fuzzer for about a minute, the Windows tests under Wine and the end-to-end tests under Xvfb.
# Ends with CTest's summary line.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh

jobs=$(nproc)
for preset in host fuzz win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One CTest run over every build that has tests, so that one summary covers them all.
cat > build/CTestTestfile.cmake <<'CTEST'
subdirs("host" "fuzz" "win64" "win32")
CTEST
status=0
ctest --test-dir build -j "$jobs" --output-on-failure || status=$?

# Every test prefix's wineserver has been stopped by its fixture; one still running would outlive the run.
left=""
for pid in $(pgrep -x 'wineserver(64)?' || true); do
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
exit $status
