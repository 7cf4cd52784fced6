#!/usr/bin/env bash
# The main job: builds the Windows program and opens setup.exe under Wine in its dist folder, in a Wine
# prefix of its own (build/win64/demo-wine). On the user's display when there is one; without one, on a
# private X server, clicking through the wizard and saving a picture of the splash and of each page.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target setup

build=$PWD/build/win64
run=$build/demo-run
dist=$build/dist

"$run" --stop
trap '"$run" --stop' EXIT
"$run" --start

if [ -n "${DISPLAY:-}" ]; then
  echo "Opening $dist/setup.exe; close it or press \"Exit setup\" to end."
  (cd "$dist" && "$run" setup.exe)
  exit 0
fi

shots=$build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
DISPLAY=$("$run" --display)
export DISPLAY

(cd "$dist" && exec "$run" setup.exe) &
setup=$!
window=$(timeout 60 xdotool search --sync --name '^Quorvel Setup$' | head -1)

# Wine draws the frame inside the X window: the client area sits in its bottom-centre.
CLIENT_LEFT=0 CLIENT_TOP=0
locate() { # CLIENT_WIDTH CLIENT_HEIGHT
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  CLIENT_LEFT=$((X + (WIDTH - $1) / 2))
  CLIENT_TOP=$((Y + HEIGHT - $2 - (WIDTH - $1) / 2))
}
click() { # X Y, in the client area
  xdotool mousemove "$((CLIENT_LEFT + $1))" "$((CLIENT_TOP + $2))" click 1
  sleep 1
}
shoot() { # NAME
  sleep 1
  import -window "$window" "$shots/$1.png"
  echo "saved $shots/$1.png"
}

locate 514 327
shoot 0-splash
click 243 312 # INSTALL!
locate 640 510
shoot 1-welcome
click 340 495 # Next >
shoot 2-license
click 441 455 # I accept
shoot 2-license-accepted
for page in 3-destination 4-start-menu 5-tasks 6-ready; do
  click 340 495
  shoot "$page"
done
click 436 495 # Exit setup
wait "$setup" || true
echo
echo "Pictures of the splash and of each page reached: $shots"
