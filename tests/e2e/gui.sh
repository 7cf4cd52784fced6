# Drives the windows of a Windows program under Wine on an X display as a person would: the mouse and
# keyboard through xdotool, pictures through ImageMagick. Every action waits for the window to change
# and settle; nothing waits a fixed time. Source this file with DISPLAY set; GUI_SHOTS names a folder
# that receives a picture of every step.
#   gui_window NAME WIDTH HEIGHT   wait for the window titled NAME with a client area of WIDTH x HEIGHT
#   gui_place WIDTH HEIGHT         find that client area in the window gui_id, as gui_window does
#   gui_click X Y [NAME]           click at X,Y of the client area, wait, save a picture as NAME
#   gui_keys KEY... / gui_type TEXT  press keys / type text, then wait
#   gui_settle NAME                wait until the window stops changing, save a picture as NAME
#   gui_shoot NAME                 save a picture of the window
#   gui_red FILE X Y               the red component (0-255) of a pixel of a picture, in client coordinates
#   gui_wait_for TITLE PATTERN     wait until a child window of the window titled TITLE matches PATTERN
#                                  (an extended grep pattern over "class<TAB>enabled<TAB>visible<TAB>text"
#                                  lines, read by the command in the array GUI_PROBE)

gui_id="" gui_left=0 gui_top=0 gui_step=0 gui_size=""
# Where the client area starts in a picture of the window.
gui_inset_x=0 gui_inset_y=0

gui_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A command that fails outside a check ends the script (set -e): say which, and where.
set -E
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR

gui_window() { # NAME WIDTH HEIGHT
  local deadline=$((SECONDS + 60))
  gui_id=""
  while [ -z "$gui_id" ]; do
    [ $SECONDS -lt $deadline ] || gui_fail "no window \"$1\""
    gui_id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$gui_id" ] || sleep 0.1
  done
  # The window reaches its size a moment after it appears.
  until gui_place "$2" "$3"; do
    [ $SECONDS -lt $deadline ] || gui_fail "window \"$1\" is $gui_size, not $2x$3"
    sleep 0.1
  done
}

# Where the client area of WIDTH x HEIGHT of window gui_id lies; fails while the window is smaller (its
# size is then in gui_size) or has gone.
gui_place() { # WIDTH HEIGHT
  local WINDOW X Y WIDTH HEIGHT SCREEN geometry
  geometry=$(xdotool getwindowgeometry --shell "$gui_id" 2>/dev/null) || { gui_size=none; return 1; }
  eval "$geometry"
  gui_size=${WIDTH}x$HEIGHT
  [ "$WIDTH" -ge "$1" ] && [ "$HEIGHT" -ge "$2" ] || return 1
  # Where Wine draws the frame itself it lies inside the X window: the client area is at the bottom centre.
  gui_inset_x=$(((WIDTH - $1) / 2))
  gui_inset_y=$((HEIGHT - $2 - gui_inset_x))
  gui_left=$((X + gui_inset_x))
  gui_top=$((Y + gui_inset_y))
}

# A window being exposed again may refuse a picture for a moment. import raises the window and waits for
# the X server to say so, which once never came (a window on top of it that did not move): a picture that
# takes seconds is taken again.
gui_picture() { # FILE
  local attempt
  for attempt in $(seq 20); do
    timeout 10 import -window "$gui_id" "$1" 2>/dev/null && return 0
    xdotool getwindowname "$gui_id" >/dev/null 2>&1 || return 1
    sleep 0.1
  done
  return 1
}

gui_shoot() { # NAME
  [ -n "${GUI_SHOTS:-}" ] || return 0
  gui_step=$((gui_step + 1))
  gui_picture "$GUI_SHOTS/$(printf %02d "$gui_step")-$1.png" || true
}

# Runs the action, then waits until the window looks different and stays so (or has gone).
gui_act() { # NAME COMMAND...
  local name=$1 before now last="" deadline=$((SECONDS + 30))
  shift
  before=$(gui_picture png:- | md5sum) || gui_fail "no picture of the window before: $name"
  "$@"
  while :; do
    now=$(gui_picture png:- | md5sum) || return 0
    [ "$now" != "$before" ] && [ "$now" = "$last" ] && break
    [ $SECONDS -lt $deadline ] || { gui_shoot "$name-unchanged"; gui_fail "nothing changed after: $name"; }
    last=$now
    sleep 0.15
  done
  gui_shoot "$name"
}

gui_settle() { # NAME
  local now last="" deadline=$((SECONDS + 30))
  while :; do
    now=$(gui_picture png:- | md5sum) || gui_fail "no picture of the window: $1"
    [ "$now" = "$last" ] && break
    [ $SECONDS -lt $deadline ] || gui_fail "the window keeps changing: $1"
    last=$now
    sleep 0.15
  done
  gui_shoot "$1"
}

# A second click at the same place within the double-click time (500 ms) is a double click, which a
# button does not take as a click: on a fast machine the window has settled well within it.
gui_last_click=0 gui_last_place=""
gui_click_once() { # X Y
  local now wait
  now=$(date +%s%3N)
  wait=$((gui_last_click + 600 - now))
  if [ "$1,$2" = "$gui_last_place" ] && [ $wait -gt 0 ]; then sleep "$(printf '0.%03d' "$wait")"; fi
  xdotool mousemove "$((gui_left + $1))" "$((gui_top + $2))" click 1
  gui_last_click=$(date +%s%3N) gui_last_place="$1,$2"
}

gui_click() { # X Y [NAME]
  gui_act "${3:-click}" gui_click_once "$1" "$2"
}

gui_keys() { # KEY...
  gui_act keys xdotool key --clearmodifiers "$@"
}

gui_type() { # TEXT
  gui_act typed xdotool type --clearmodifiers --delay 20 "$1"
}

gui_wait_for() { # TITLE PATTERN
  local deadline=$((SECONDS + 120))
  until "${GUI_PROBE[@]}" "$1" 2>/dev/null | tr -d '\r' | grep -Eq "$2"; do
    [ $SECONDS -lt $deadline ] || { gui_shoot waited-in-vain; gui_fail "\"$1\" never showed $2"; }
    sleep 0.2
  done
}

gui_red() { # FILE X Y
  convert "$1" -crop "1x1+$((gui_inset_x + $2))+$((gui_inset_y + $3))" -depth 8 txt:- |
    sed -n 's/.*: *(\([0-9]*\),.*/\1/p'
}
