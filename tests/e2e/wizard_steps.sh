# The steps of a clicked installation and uninstallation, shared by the end-to-end scripts that drive
# the real setup.exe. Sourced with the script's arguments, which begin
#   WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE
# (the runner, the distribution, the files packed into its archives, the recording browser, the probe
# of window texts).
work=$1 run=$2 dist=$3 stage=$4 recorder=$5
# The build's own programs, whose setup.exe carries no digests.
kit=$(dirname "$dist")/kit
GUI_PROBE=("$run" "$6")
source "$(dirname "${BASH_SOURCE[0]}")/gui.sh"
fail() { gui_fail "$@"; }
source "$(dirname "${BASH_SOURCE[0]}")/links.sh"

# Files copied into each run's copy of the distribution, beside setup.exe.
dist_extras=()
# A program that starts setup.exe and the uninstaller in its stead (for another user's rights).
as_user=()

# From the splash to the destination page, the license accepted.
to_destination_page() {
  gui_click 243 312 welcome # INSTALL!
  gui_window "Quorvel Setup" 640 510
  welcome_to_destination_page
}

welcome_to_destination_page() {
  gui_click 340 495 license # Next >
  gui_click 441 455 accepted # I accept
  gui_click 340 495 destination
}

# From the destination page to the ready page with the default group, and without the music.
destination_to_ready_page() {
  gui_click 340 495 start-menu
  gui_click 340 495 tasks
  gui_click 243 352 no-music
  gui_click 340 495 ready
}

# The same from the splash or the welcome page, with the default folder.
to_ready_page() {
  to_destination_page
  destination_to_ready_page
}

welcome_to_ready_page() {
  welcome_to_destination_page
  destination_to_ready_page
}

# Presses Return (or KEY) in setup's message box that shows PATTERN (the main window has the same title),
# again only when a key was lost: one more would reach the wizard behind the box and press its focused
# button.
answer_setup_box() { # PATTERN [KEY]
  local deadline=$((SECONDS + 60)) box pressed=0 key=${2:-Return}
  while "${GUI_PROBE[@]}" "Quorvel Setup" 2>/dev/null | tr -d '\r' | grep -q "$1"; do
    [ $SECONDS -lt $deadline ] || fail "setup's message \"$1\" stayed"
    if [ $SECONDS -ge $pressed ]; then
      box=$(xdotool search --onlyvisible --name '^Quorvel Setup$' 2>/dev/null | grep -vx "$gui_id" | head -1) || true
      [ -z "$box" ] || xdotool key --window "$box" "$key" 2>/dev/null || true
      pressed=$((SECONDS + 3))
    fi
    sleep 0.2
  done
}

# Clicks at X,Y of the wizard where a message box of setup follows that shows PATTERN, and answers it.
click_for_box() { # X Y PATTERN
  gui_click_once "$1" "$2"
  gui_wait_for "Quorvel Setup" "$3"
  gui_shoot box
  answer_setup_box "$3"
  gui_window "Quorvel Setup" 640 510
}

# Replaces the text of the page's box at X,Y.
retype() { # X Y TEXT
  gui_click "$1" "$2" box
  gui_keys End shift+Home
  gui_type "$3"
}

# Install, then wait for the finish page's enabled "Finish" before pressing it.
# Install on the ready page, right after the click on Next at the same place, for a run that shows no page
# change to wait for: a second click there so soon would be a double click, which the button does not take.
# The keyboard presses the button that has the focus.
press_install() { xdotool key --window "$gui_id" space; }

install_and_finish() {
  gui_click 340 495 installing # Install
  gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
  gui_settle finish
  gui_click 340 495 closing # Finish
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
root=$(dirname "$run")/e2e-wine
prefix=$root/prefix
# Where an elevated uninstaller puts its copy: the Windows folder's own temporary folder.
system_temp_folder=$prefix/drive_c/windows/temp
# Where an installation's links go, as $group (the program group) and $link_desktop: for all users (an
# administrator's installation, which is every one but a standard user's here) in the Start Menu and on
# the desktop that every user's show; for the user alone in the user's own.
links_for() { # all|user
  links_scope=$1
  if [ "$1" = all ]; then
    group="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
    link_desktop="$prefix/drive_c/users/Public/Desktop"
  else
    group="$prefix/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvel"
    link_desktop=$desktop
  fi
}

# The prefix's user, whom Wine names after $USER, and the user's folders that setup and the uninstaller
# use. A prefix made afterwards (begin) belongs to that user.
use_user() { # NAME
  export USER=$1
  user=$1
  desktop="$prefix/drive_c/users/$user/Desktop"
  temp_folder="$prefix/drive_c/users/$user/Temp"
  links_for "${links_scope:-all}"
}
use_user "${USER:-$(id -un)}"
# The prefix's reg.exe, started again if Wine did not start it (see wine-run).
reg() { "$run" --again-if-not-started reg.exe "$@"; }
query() { reg query "$@" 2>/dev/null | tr -d '\r'; }
has_key() { reg query "$1" >/dev/null 2>&1; }
start_page() { query 'HKCU\Software\Microsoft\Internet Explorer\Main' /v 'Start Page' | sed -n 's/.*REG_SZ *//p'; }

setup=""
trap 'kill "$setup" 2>/dev/null || true; "$run" --stop' EXIT

# A fresh prefix with the recording browser, a copy of dist/ (with another Setup.dat if given), and
# setup.exe started from it, with another current folder: setup finds its files beside itself.
begin() { # NAME [SETUP_DAT]
  "$run" --stop
  rm -rf "$prefix" "$root/home" "$root/drive_d"
  begin_in_this_prefix "$@"
}

# The same in the prefix as it is (with what earlier runs installed).
begin_in_this_prefix() { # NAME [SETUP_DAT]
  name=$1
  rm -rf "$work/$name"
  mkdir -p "$work/$name/shots"
  cp -r "$dist" "$work/$name/dist"
  # Another Setup.dat goes with the kit's setup.exe, which vouches for no archive.
  [ -z "${2:-}" ] || cp "$2" "$work/$name/dist/Setup.dat"
  [ -z "${2:-}" ] || cp "$kit/setup.exe" "$work/$name/dist/setup.exe"
  [ ${#dist_extras[@]} -eq 0 ] || cp "${dist_extras[@]}" "$work/$name/dist/"
  "$run" --start
  local said scheme
  for scheme in http https; do
    said=$(reg add "HKCR\\$scheme\\shell\\open\\command" /ve /f \
      /d "\"$(winpath "$recorder")\" \"$(winpath "$work/$name/opened.txt")\" \"%1\"" 2>&1) ||
      gui_fail "the recording browser could not be registered: $said"
  done
  GUI_SHOTS=$work/$name/shots
  gui_step=0
  DISPLAY=$("$run" --display)
  export DISPLAY
  (cd "$work" && exec "$run" "${as_user[@]}" "$(winpath "$work/$name/dist/setup.exe")") &
  setup=$!
  gui_window "Quorvel Setup" 514 327
  gui_shoot splash
}

# Waits for a program started in the background to end by itself, with the Windows exit code STATUS (by
# default 0), which Linux sees modulo 256.
wait_for_end() { # PID NAME [STATUS]
  local deadline=$((SECONDS + 60)) status=0
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || gui_fail "$2 did not end"
    sleep 0.1
  done
  wait "$1" || status=$?
  [ $status -eq $((${3:-0} % 256)) ] || gui_fail "$2 ended with status $status, not ${3:-0} modulo 256"
}

# Setup's end: 0 after an installation, 1602 when left without one.
end() { # [STATUS]
  wait_for_end "$setup" setup.exe "${1:-0}"
}

check_files() { # FOLDER (Linux path)
  cmp "$stage/Setup.dat/Quorvel.exe" "$1/Quorvel.exe" || gui_fail "Quorvel.exe differs"
  cmp "$stage/Uninstaller.dat/Uninstaller.exe" "$1/Uninstaller.exe" || gui_fail "Uninstaller.exe differs"
  [ "$(cd "$1" && ls | tr '\n' ' ')" = "Quorvel.exe Uninstaller.exe Uninstaller.lst setup.log " ] ||
    gui_fail "unexpected files: $(ls "$1")"
}

# setup.log's fourteen lines, checked as text; ENCODING is the code page (iconv's name) it must be
# written in, or UTF-8 when a name does not fit the code page (written after a byte-order mark).
check_log() { # FOLDER (Linux path) PROGRAM SETTINGS START_MENU [ENCODING]
  local expected=("Program Name:" "Quorvel" "Program folder:" "$2" "Settings folder:" "$3" "Extension:" "xxx"
    "Is extension associated:" "0" "Start menu folder:" "$4" "Current user:" "$user") text
  if [ "$(head -c 3 "$1/setup.log" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
    [ "${5:-CP1252}" = UTF-8 ] || gui_fail "setup.log is in UTF-8, not in ${5:-CP1252}"
    text=$(tail -c +4 "$1/setup.log")
  else
    [ "${5:-CP1252}" != UTF-8 ] || gui_fail "setup.log has no byte-order mark of UTF-8"
    text=$(iconv -f "${5:-CP1252}" -t UTF-8 "$1/setup.log") || gui_fail "setup.log is not in ${5:-CP1252}"
  fi
  diff <(printf '%s\r\n' "${expected[@]}") <(printf '%s\n' "$text") || gui_fail "setup.log differs (above)"
}

# The files of the prefix that an installation may touch, one path per line (Wine's own folder and the
# temporary folder aside).
prefix_files() {
  (cd "$prefix" && find drive_c -path drive_c/windows -prune -o -path '*/Temp' -prune -o -print
    cd "$root" && find drive_d -print 2>/dev/null) | sort
}
# The files of the prefix that an installation may touch, each with a digest of its bytes.
prefix_digests() {
  local path
  prefix_files | while read -r path; do
    case "$path" in
    drive_c/*) path=$prefix/$path ;;
    *) path=$root/$path ;;
    esac
    if [ -f "$path" ]; then md5sum "$path"; else echo "folder  $path"; fi
  done
}

# The uninstaller's copies in the user's and the system's temporary folders, one a line.
uninstaller_copies() {
  local folder
  for folder in "$temp_folder" "$system_temp_folder"; do
    [ ! -d "$folder" ] || ls "$folder" | grep Quorvel-Uninstall || true
  done
}

# An administrator's installation is for all users.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
# The entries of both modes, and a text value of one.
machine_key=$uninstall_key
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
value_of() { query "$1" /v "$2" | sed -n 's/.*REG_SZ *//p'; }

# What a run may change: the files of the prefix with their digests, and both entries.
state() {
  prefix_digests
  query "$machine_key" || true
  query "$user_key" || true
}

# Fails with MESSAGE, showing what differs, unless the state is still STATE.
unchanged() { # STATE MESSAGE
  local now
  now=$(state)
  [ "$now" = "$1" ] || fail "$2:"$'\n'"$(diff <(echo "$1") <(echo "$now") || true)"
}

# Presses KEY in the uninstaller's message box that shows PATTERN until that box has gone (a key sent
# while the box is still taking the focus may be lost).
answer_uninstaller() { # PATTERN KEY
  local deadline=$((SECONDS + 60)) id
  while "${GUI_PROBE[@]}" "Uninstall Quorvel" 2>/dev/null | tr -d '\r' | grep -Eq "$1"; do
    [ $SECONDS -lt $deadline ] || gui_fail "the uninstaller's message \"$1\" stayed"
    for id in $(xdotool search --onlyvisible --name '^Uninstall Quorvel$' 2>/dev/null); do
      xdotool key --window "$id" "$2" 2>/dev/null || true
    done
    sleep 0.5
  done
}

# The uninstaller that the Start Menu link points at, started as the user would; its question answered
# with KEY (Return for Yes, n for No). Where the link's path has letters that Wine cannot keep in the
# code page, the including script names the program in $uninstaller_program instead.
uninstaller_program=""
# The system's caption of the Yes button, as the uninstaller's question shows it.
yes_button='&Yes'
start_uninstaller() { # KEY
  local target=$uninstaller_program
  [ -n "$target" ] || target=$(link_field "$(lnkinfo "$group/Uninstall Quorvel.lnk")" "Local path")
  "$run" "${as_user[@]}" "$target" &
  uninstaller=$!
  local deadline=$((SECONDS + 120)) status=0
  until "${GUI_PROBE[@]}" "Uninstall Quorvel" 2>/dev/null | tr -d '\r' | grep -qxF "$(printf 'Button\t1\t1\t%s' "$yes_button")"; do
    if ! kill -0 "$uninstaller" 2>/dev/null; then
      wait "$uninstaller" || status=$?
      gui_fail "the uninstaller ended with status $status before asking"
    fi
    [ $SECONDS -lt $deadline ] || gui_fail "the uninstaller never asked"
    sleep 0.2
  done
  answer_uninstaller "^Button"$'\t1\t1\t'"$(sed 's/[][\.|$(){}?+*^]/\\&/g' <<<"$yes_button")\$" "$1"
}

# Yes, then the report that shows PATTERN (by default one of a removal): its window's texts are left in
# $report, and the uninstaller's copy still shows it.
uninstall_to_report() { # [PATTERN]
  report_pattern=${1:-removed from your computer}
  start_uninstaller Return
  gui_wait_for "Uninstall Quorvel" "$report_pattern"
  report=$("${GUI_PROBE[@]}" "Uninstall Quorvel" | tr -d '\r')
}

# The report closed: nothing of the uninstaller is left running or in a temporary folder.
close_report() {
  answer_uninstaller "$report_pattern" Return
  wait_for_end "$uninstaller" "the uninstaller"
  local deadline=$((SECONDS + 30))
  while [ -n "$(uninstaller_copies)" ]; do
    [ $SECONDS -lt $deadline ] || gui_fail "the uninstaller's copy stayed: $(uninstaller_copies)"
    sleep 0.5
  done
}

# Both: an uninstallation as the user goes through it.
uninstall() { # [PATTERN]
  uninstall_to_report "$@"
  close_report
}
