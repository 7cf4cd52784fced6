#!/usr/bin/env bash
# The wizard as a demanding user tries it, checked from outside:
# - with the keyboard alone, from the splash to the finish page and out, with the defaults;
# - while that installation is there: a second setup exits at once; the uninstaller started while setup
#   runs says that another setup or uninstall is running and changes nothing; another folder, the
#   Windows folder, a drive's root and the group "Startup" are refused with nothing written; the first
#   installation then uninstalls completely, and setup started while the uninstaller's copy shows its
#   report says the same and ends;
# - "C:\Program Files\..\QuorvelDD" installs into C:\QuorvelDD, recorded so, and uninstalls;
# - a folder holding a file of the user's named like the product's is asked about, and No keeps it.
#   destinations.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE
set -euo pipefail
source "$(dirname "$0")/wizard_steps.sh" "$@"

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
windows='C:\Program Files\Braxhollow\Quorvel\'
another_run='Another setup or uninstall of Quorvel is running\. Wait until it ends, then try again\.'
# The same, naming the program that holds the claim (PATTERN: the end of its path), its process and its
# user.
held_by() { # PATTERN
  printf '%s It is "[^"]*\\\\%s", process [0-9]+, run by %s\\.' "$another_run" "$1" "$user"
}

# Keys only, without the music: the focus is always on a control that takes it ("Next >" after
# INSTALL!, "I accept" on the license page, "Finish" at the end).
begin keyboard
before_files=$(prefix_files)
gui_keys Return # INSTALL!
gui_window "Quorvel Setup" 640 510
gui_keys Return # Next > to the license page
gui_keys space  # I accept
gui_keys Tab Tab Tab Return # past "I don't accept" and "< Back" to Next >
gui_keys Return # to the Start Menu page
gui_keys Return # to the tasks page
# Back from Next to the music's box, which is unticked: no browser is there to open it, and a browser
# that opens takes the focus away from setup.
gui_keys shift+Tab shift+Tab space Tab Tab
gui_keys Return # to the ready page
gui_keys Return # Install
gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
gui_settle finish
xdotool key --clearmodifiers Return # Finish
end
check_files "$program"
check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
echo "keyboard only: every check passed"

# With that installation there, nothing else is installed.
begin_in_this_prefix refusals
(cd "$work" && exec "$run" "$(winpath "$work/refusals/dist/setup.exe")") &
second=$!
wait_for_end "$second" "the second setup" 1618
gui_window "Quorvel Setup" 514 327
# Nor is anything uninstalled while setup runs: files, links and entry stay as they are.
installed=$(prefix_digests)
installed_entry=$(query "$uninstall_key")
"$run" "$(link_field "$(lnkinfo "$group/Uninstall Quorvel.lnk")" "Local path")" &
refused=$!
gui_wait_for "Uninstall Quorvel" "^Static"$'\t1\t1\t'"$(held_by 'setup\.exe')\$"
answer_uninstaller "$another_run" Return
status=0
wait "$refused" || status=$?
[ $status -eq $((1618 % 256)) ] || fail "the refused uninstaller ended with status $status"
diff <(echo "$installed") <(prefix_digests) || fail "the refused uninstaller changed the files above"
[ "$(query "$uninstall_key")" = "$installed_entry" ] || fail "the refused uninstaller changed the entry"
[ -z "$(uninstaller_copies)" ] || fail "the refused uninstaller made a copy of itself"
to_destination_page
gui_wait_for "Quorvel Setup" $'^Edit\t1\t1\tC:\\\\Program Files\\\\Braxhollow\\\\Quorvel$'
retype 390 322 'D:\Elsewhere'
click_for_box 340 495 'Quorvel is already installed in C:\\Program Files\\Braxhollow\\Quorvel\\\. Uninstall it first'
retype 390 322 'C:\windows\system32'
click_for_box 340 495 'it is the Windows folder or a folder inside it'
retype 390 322 'C:\'
click_for_box 340 495 'it is the root of a drive or share'
retype 390 322 'C:\Program Files\Braxhollow\Quorvel'
gui_click 340 495 start-menu
retype 390 370 'Startup'
click_for_box 340 495 'it is a special folder of the Start Menu'
gui_click 448 495 exit # Exit setup
end 1602
[ ! -e "$root/drive_d/Elsewhere" ] && [ ! -e "$prefix/drive_c/windows/system32/Quorvel.exe" ] &&
  [ ! -e "$prefix/drive_c/Quorvel.exe" ] || fail "a refused folder was written to"
[ ! -e "$group/../Startup/Quorvel.lnk" ] || fail "a link was made in Startup"
# The uninstaller's copy holds the claim of the original until it ends, its report included.
uninstall_to_report
(cd "$work" && exec "$run" "$(winpath "$work/refusals/dist/setup.exe")") &
second=$!
gui_wait_for "Quorvel Setup" "^Static"$'\t1\t1\t'"$(held_by 'Quorvel-Uninstall-[0-9a-f]+\\Uninstaller\.exe')\$"
answer_setup_box "$another_run"
status=0
wait "$second" || status=$?
[ $status -eq $((1618 % 256)) ] || fail "the refused setup ended with status $status"
close_report
grep -q 'was removed from your computer\.$' <<<"$report" || fail "the uninstaller reported: $report"
diff <(echo "$before_files") <(prefix_files) || fail "the prefix differs from before the installation (above)"
echo "refusals: every check passed"

# A path through "..": installed and recorded in its canonical form, then uninstalled.
begin dotdot
to_destination_page
retype 390 322 'C:\Program Files\..\QuorvelDD'
destination_to_ready_page
install_and_finish
end
check_files "$prefix/drive_c/QuorvelDD"
[ "$(sed -n 4p "$prefix/drive_c/QuorvelDD/setup.log" | tr -d '\r')" = 'C:\QuorvelDD\' ] ||
  fail "setup.log records $(sed -n 4p "$prefix/drive_c/QuorvelDD/setup.log")"
uninstall
grep -q 'was removed from your computer\.$' <<<"$report" || fail "the uninstaller reported: $report"
[ ! -e "$prefix/drive_c/QuorvelDD" ] || fail "C:\\QuorvelDD stayed"
echo "canonical folder: every check passed"

# A folder with a file of the user's named like the product's: asked, and No keeps it.
begin other-files
mkdir -p "$root/drive_d/Mine"
echo "the user's own" >"$root/drive_d/Mine/Quorvel.exe"
to_destination_page
retype 390 322 'D:\Mine'
click_for_box 340 495 'already holds files that are not from an installation of Quorvel'
gui_wait_for "Quorvel Setup" $'^Static\t1\t1\tSelect destination folder$'
gui_click 448 495 exit
end 1602
[ "$(cat "$root/drive_d/Mine/Quorvel.exe")" = "the user's own" ] && [ "$(ls "$root/drive_d/Mine")" = Quorvel.exe ] ||
  fail "the user's folder changed: $(ls -l "$root/drive_d/Mine")"
echo "a folder with other files: every check passed"
