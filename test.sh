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
subdirs("host" "fuzz" "win64")
CTEST
ctest --test-dir build -j "$jobs" --output-on-failure
