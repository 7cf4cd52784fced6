#!/usr/bin/env bash
# The main job: builds the Windows program with its sample product and opens setup.exe under Wine in its
# dist folder, in a Wine prefix of its own (build/win64/demo-wine). On the user's display when there is
# one; without one, on a private X server, clicking through the whole installation and saving a picture
# of every page and of the installed product.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target distribution window_texts

build=$PWD/build/win64
run=$build/demo-run
dist=$build/dist
prefix=$build/demo-wine/prefix

"$run" --stop
rm -rf "$prefix"
trap '"$run" --stop' EXIT
"$run" --start

if [ -n "${DISPLAY:-}" ]; then
  echo "Opening $dist/setup.exe; close it or press \"Exit setup\" to end."
  (cd "$dist" && "$run" setup.exe)
  exit 0
fi

GUI_SHOTS=$build/screenshots
rm -rf "$GUI_SHOTS"
mkdir -p "$GUI_SHOTS"
DISPLAY=$("$run" --display)
export DISPLAY GUI_SHOTS
GUI_PROBE=("$run" "$build/tests/e2e/window_texts.exe")
source tests/e2e/gui.sh

(cd "$dist" && exec "$run" setup.exe) &
setup=$!
gui_window "Quorvel Setup" 514 327
gui_shoot splash
gui_click 243 312 welcome # INSTALL!
gui_window "Quorvel Setup" 640 510
gui_click 340 495 license # Next >
gui_click 441 455 license-accepted # I accept
gui_click 340 495 destination
gui_click 340 495 start-menu
gui_click 340 495 tasks
gui_click 243 352 tasks-without-music # no browser on this machine
gui_click 340 495 ready
gui_click 340 495 installing # Install
gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
gui_settle finish
gui_click 340 495 closing # Finish
wait "$setup"

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80
gui_shoot installed-product
xdotool key --window "$gui_id" Return
wait "$product"

echo
echo "Program folder ($program):"
ls -l "$program"
echo
echo "setup.log:"
tr -d '\r' <"$program/setup.log"
echo
echo "Pictures of every page and of the installed product: $GUI_SHOTS"
