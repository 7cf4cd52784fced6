#!/usr/bin/env bash
# The real setup.exe clicked through as a person would, on a private X server, in a fresh Wine prefix and
# a copy of the distribution, twice; each result is checked from outside. The pictures of every step are
# kept in WORK/<run>/shots.
#   wizard.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE HOST_PAYLOAD [RUN...]
# STAGE holds the files packed into the archives (Setup.dat/Quorvel.exe, Uninstaller.dat/Uninstaller.exe).
# RUN names the runs to make (typed_folder, picked_folder, large_payload); all of them by default. The
# first also checks the splash against the bitmap in the build's assets folder beside DIST.
set -euo pipefail
host_payload=$7
runs=("${@:8}")
source "$(dirname "$0")/wizard_steps.sh" "$@"

# The splash on the screen is the bitmap that the build drew, pixel for pixel: the program keeps it
# compressed among its resources and unpacks it itself.
# A window that has just been mapped may not have been painted yet. And the X server keeps no contents of
# a window (no backing store): Wine paints into a picture of its own and copies it to the X window, again
# only when the server reports the window exposed, and a copy that reaches the server before the window
# is shown is lost. So each round finds the windows of that title anew (the splash is the one that shows
# the bitmap), and while the pictures stay wrong every window is exposed (xrefresh) every few seconds, for
# up to two minutes.
check_splash() {
  local shown=$work/$name/splash-shown.png drawn=$work/$name/splash.bmp deadline=$((SECONDS + 120))
  local expose_at=$((SECONDS + 3)) exposures=0 windows id differing seen
  zcat "$(dirname "$dist")/assets/images/splash.bmp.gz" >"$drawn"
  while :; do
    windows=$(xdotool search --onlyvisible --name '^Quorvel Setup$' 2>/dev/null) || true
    seen=""
    for id in $windows; do
      gui_id=$id
      gui_place 514 327 && gui_picture "$shown" || { seen="$seen $id: $gui_size, no picture;"; continue; }
      convert "$shown" -crop "514x297+$gui_inset_x+$gui_inset_y" +repage "$shown"
      differing=$(compare -metric AE "$drawn" "$shown" null: 2>&1) || true
      [ "$differing" != 0 ] || return 0
      seen="$seen $id: $gui_size, $differing pixels differ"
      [ "$(convert "$shown" -format '%[max]' info:)" != 0 ] || seen="$seen, all black"
      seen="$seen;"
    done
    [ $SECONDS -lt $deadline ] || gui_fail "no window showed the splash as its bitmap after $exposures" \
      "exposures (${seen:- no window}; the last picture is $shown)"
    if [ $SECONDS -ge $expose_at ]; then
      xrefresh
      exposures=$((exposures + 1))
      expose_at=$((SECONDS + 3))
    fi
    sleep 0.2
  done
}

# The way most people go, with a folder typed on drive D: and without the music.
typed_folder() {
  begin typed-folder
  check_splash
  before=$(start_page)
  before_files=$(prefix_files)
  to_destination_page
  retype 390 322 'D:\Quorvel Test'
  destination_to_ready_page
  install_and_finish
  end
  program="$root/drive_d/Quorvel Test"
  check_files "$program"
  check_log "$program" 'D:\Quorvel Test\' 'D:\users\All Users\Application Data\Braxhollow\Quorvel\' Quorvel
  check_link "$group/Quorvel.lnk" 'D:\Quorvel Test\Quorvel.exe' 'D:\Quorvel Test\'
  check_link "$group/Uninstall Quorvel.lnk" 'D:\Quorvel Test\Uninstaller.exe' 'D:\Quorvel Test\'
  check_link "$link_desktop/Quorvel.lnk" 'D:\Quorvel Test\Quorvel.exe' 'D:\Quorvel Test\'
  [ "$(start_page)" = "$before" ] || gui_fail "the start page changed to $(start_page)"
  [ ! -e "$work/$name/opened.txt" ] || gui_fail "a page was opened: $(cat "$work/$name/opened.txt")"
  query "$uninstall_key" /v UninstallString | grep -qF '"D:\Quorvel Test\Uninstaller.exe"' ||
    gui_fail "no entry among the installed programs"

  # Uninstalled from the Start Menu link, with a file of the user's own in the program folder: the
  # prefix is as it was before, but for that file and its folder.
  echo "a file of the user's" >"$program/notes.txt"
  uninstall
  grep -q "Quorvel Test: it holds files that setup did not install" <<<"$report" ||
    gui_fail "the report does not name the kept folder: $report"
  [ "$(ls "$program")" = notes.txt ] || gui_fail "the program folder holds: $(ls "$program")"
  diff <(echo "$before_files"; printf '%s\n' "drive_d/Quorvel Test" "drive_d/Quorvel Test/notes.txt") \
    <(prefix_files | sort) || gui_fail "the prefix differs from before the installation (above)"
  ! has_key "$uninstall_key" || gui_fail "the entry among the installed programs stayed"
  [ "$(start_page)" = "$before" ] || gui_fail "the start page changed to $(start_page)"
  echo "typed folder: every check passed"
}

# The defaults, with the start page ticked and a folder chosen with the picker.
picked_folder() {
  begin picked-folder
  mkdir -p "$desktop/Quorvel Picked"
  gui_click 243 312 welcome # INSTALL!
  gui_window "Quorvel Setup" 640 510
  gui_click 237 341 start-page-ticked
  gui_click 340 495 license
  gui_click 441 455 accepted
  gui_click 340 495 destination
  main=$gui_id
  gui_click_once 509 354 # Browse...
  gui_window BrowseDirDialog 239 228
  gui_shoot picker
  # The Desktop, selected at first, is the tree's top row: move away, then click it.
  gui_keys End
  gui_click 58 17 picker-desktop
  # Typing a name in the tree selects the folder of that name among those shown.
  gui_type 'Quorvel Picked'
  gui_click 65 216 picker-closed # OK
  gui_window "Quorvel Setup" 640 510
  [ "$gui_id" = "$main" ] || gui_fail "another setup window appeared"
  gui_settle destination-picked
  gui_click 340 495 start-menu
  gui_click 340 495 tasks
  gui_click 340 495 ready
  install_and_finish
  end
  program="$desktop/Quorvel Picked"
  windows="C:\\users\\$user\\Desktop\\Quorvel Picked\\"
  check_files "$program"
  check_log "$program" "$windows" 'C:\users\All Users\Application Data\Braxhollow\Quorvel\' Quorvel
  check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
  [ "$(start_page)" = www.braxhollow.example ] || gui_fail "the start page is $(start_page)"
  deadline=$((SECONDS + 30))
  until [ -s "$work/$name/opened.txt" ]; do
    [ $SECONDS -lt $deadline ] || gui_fail "no page was opened"
    sleep 0.1
  done
  [ "$(tr -d '\r' <"$work/$name/opened.txt")" = https://video.braxhollow.example/quorvel-celebration ] ||
    gui_fail "the browser was asked for: $(cat "$work/$name/opened.txt")"

  # "No" to the uninstaller's question changes nothing.
  start_uninstaller n
  wait_for_end "$uninstaller" "the uninstaller" 1602
  check_files "$program"
  check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
  has_key "$uninstall_key" || gui_fail "the entry among the installed programs went"
  [ -z "$(uninstaller_copies)" ] || gui_fail "a copy of the uninstaller was made"
  echo "picked folder: every check passed"
}

# How much of the installing page's bar is filled, in per cent; "none" without a bar (another page).
bar_fill() { # PICTURE
  [ "$(gui_red "$1" 224 338)" -lt 200 ] || { echo none; return; }
  convert "$1" -crop "355x1+$((gui_inset_x + 227))+$((gui_inset_y + 338))" -depth 8 txt:- |
    awk -F'[(,]' 'NR > 1 { total++; if ($3 + 0 < 150) filled++ } END { print int(100 * filled / total) }'
}

# Dark pixels where the status line names the file being installed, after "Status: ".
status_ink() { # PICTURE
  convert "$1" -crop "90x14+$((gui_inset_x + 281))+$((gui_inset_y + 276))" -depth 8 txt:- |
    awk -F'[(,]' 'NR > 1 && $3 + 0 < 100 { dark++ } END { print dark + 0 }'
}

# A payload that takes a few seconds to install: the installing page shows the bar filling up. (That it
# is full before the finish page is checked in-process: the last steps are too quick to be sure to catch.)
large_payload() {
  large=$work/large-stage
  rm -rf "$large"
  mkdir -p "$large"
  cp "$stage/Setup.dat/Quorvel.exe" "$large/"
  # 2000 files of 144 KiB of text that compresses like real data: many files, and enough bytes that the
  # page, which changes about once a second, is seen between its start and its end.
  head -c 221184000 /dev/urandom | base64 -w 0 |
    split -a 4 -d -b 147456 --additional-suffix=.txt - "$large/data"
  "$host_payload" create "$work/large.dat" -C "$large" -l 6 .

  begin large-payload "$work/large.dat"
  to_ready_page
  press_install
  partly="" last=-1 seen=0 deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $deadline ]; do
    gui_picture "$work/$name/now.png" || break
    fill=$(bar_fill "$work/$name/now.png")
    if [ "$fill" = none ]; then
      [ $seen -eq 0 ] || break
    else
      seen=$((seen + 1))
      [ "$fill" -ge "$last" ] || gui_fail "the bar went back from $last % to $fill %"
      last=$fill
      cp "$work/$name/now.png" "$work/$name/shots/installing-$(printf %03d "$fill").png"
      if [ "$fill" -gt 0 ] && [ "$fill" -lt 100 ]; then
        [ "$(status_ink "$work/$name/now.png")" -gt 50 ] ||
          gui_fail "the status line shows no file name at $fill % (shots/installing-$(printf %03d "$fill").png)"
        partly="$partly $fill"
      fi
    fi
  done
  [ -n "$partly" ] || gui_fail "no picture showed the bar partly filled ($seen of the installing page)"
  gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
  gui_settle finish
  gui_click 340 495 closing
  end
  [ "$(ls "$prefix/drive_c/Program Files/Braxhollow/Quorvel" | wc -l)" -eq 2004 ] ||
    gui_fail "not every file of the large payload was installed"
  echo "large payload: the bar was seen at$partly %; every check passed"
}

[ ${#runs[@]} -gt 0 ] || runs=(typed_folder picked_folder large_payload)
for run_name in "${runs[@]}"; do
  "$run_name"
done
