#!/usr/bin/env bash
# The main job: builds the Windows program and installs a demo payload with it, in a Wine prefix of its
# own (build/win64/demo-wine), then shows what the installation left behind.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target payload headless_install

build=$PWD/build/win64
run=$build/demo-run
demo=$build/demo
prefix=$build/demo-wine/prefix
winpath() { printf 'Z:%s' "${1//\//\\}"; }

"$run" --stop
rm -rf "$demo" "$prefix"
mkdir -p "$demo/stage" "$demo/source"
trap '"$run" --stop' EXIT
"$run" --start

# A stand-in product: any small Windows program will do for the demonstration.
cp "$build/tools/payload.exe" "$demo/stage/Quorvel.exe"
cp "$build/tools/payload.exe" "$demo/stage/Uninstaller.exe"
printf 'Quorvel demo payload\r\n' >"$demo/stage/readme.txt"
"$run" "$build/tools/payload.exe" create "$(winpath "$demo/source/Setup.dat")" -C "$(winpath "$demo/stage")" \
  Quorvel.exe readme.txt
"$run" "$build/tools/payload.exe" create "$(winpath "$demo/source/Uninstaller.dat")" \
  -C "$(winpath "$demo/stage")" Uninstaller.exe

# The music page is left out: it would open a browser on this machine.
(cd "$demo/source" && "$run" "$build/tools/headless_install.exe" --associate --no-music)

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
echo
echo "Program folder ($program):"
ls -l "$program"
echo
echo "setup.log:"
tr -d '\r' <"$program/setup.log"
echo
user="$prefix/drive_c/users/$(id -un)"
echo "Shortcuts:"
ls -1 "$user/Desktop/Quorvel.lnk" "$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvel/"*.lnk
echo
echo "Association:"
"$run" reg.exe query 'HKCR\xxxfile\shell\open\command' /ve
