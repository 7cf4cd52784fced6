#!/usr/bin/env bash
# Installing and uninstalling with the rights that real users have, which Wine does not enforce by
# itself (it runs every program as an elevated administrator and checks no access list):
# - a standard user (setup started with its Administrators group made deny-only): warned that an
#   administrator may be needed, offered a folder of their own, installs there with their own entry
#   among the installed programs, and removes it all with the uninstaller started the same way;
# - a Program Files that refuses new folders (chattr +i): the run stops before anything is made, says
#   why and what to do, and nothing is left;
# - the product running while it is uninstalled: its file stays, and so do the links, the entry and the
#   uninstaller, with which a second run after the product has ended removes everything;
# - a journal planted in the standard user's installation, through a link: followed for nothing outside;
# - the product's file immutable (chattr +i), which Wine deletes with success while Linux keeps it: it
#   counts as staying, with the same outcome;
# - the settings folder's parent replaced by a link before the uninstallation: nothing behind it removed;
# - application data redirected to a server: the settings go to the shared application data;
# - no delete left for the system's next start after the uninstallations.
# Each run starts setup.exe from another folder than its own.
#   user_rights.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE RUN_AS_STANDARD_USER_EXE
#                  HEADLESS_INSTALL_EXE
set -euo pipefail
as_standard_user=$7 headless=$8
source "$(dirname "$0")/wizard_steps.sh" "$@"

# A folder or file made immutable for a check; always made changeable again.
immutable=""
trap '[ -z "$immutable" ] || chattr -i "$immutable"; kill "$setup" 2>/dev/null || true; "$run" --stop' EXIT

machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'

# A standard user, clicked through: the warning, their own folder, their own entry; then uninstalled.
as_user=("$as_standard_user")
uninstall_key=$user_key
links_for user
begin standard-user
before_files=$(prefix_files)
click_for_box 243 312 'You might need to login as administrator to carry out the installation\.' # INSTALL!
welcome_to_ready_page
# The destination page proposed the user's own folder (its box is hidden now, and still read).
windows="C:\\users\\$user\\AppData\\Local\\Programs\\Braxhollow\\Quorvel"
gui_wait_for "Quorvel Setup" $'^Edit\t1\t0\t'"${windows//\\/\\\\}\$"
install_and_finish
end
program="$prefix/drive_c/users/$user/AppData/Local/Programs/Braxhollow/Quorvel"
check_files "$program"
[ "$(sed -n 4p "$program/setup.log" | tr -d '\r')" = "$windows\\" ] || fail "setup.log names another folder"
check_link "$group/Quorvel.lnk" "$windows\\Quorvel.exe" "$windows\\"
query "$user_key" /v UninstallString | grep -qF "\"$windows\\Uninstaller.exe\"" ||
  fail "no entry of the user's own among the installed programs"
! has_key "$machine_key" || fail "a standard user's installation wrote the machine's entry"
# A journal planted in the installation with a line through a sub-folder that a link leads outside: the
# next run deletes nothing there, and names the line.
mkdir -p "$work/elsewhere"
printf 'theirs' >"$work/elsewhere/victim.txt"
ln -s "$work/elsewhere" "$program/linked"
printf 'new\t%s\\linked\\victim.txt\n' "$windows" >"$program/~qvsetup.journal"
status=0
said=$(cd "$dist" && "$run" "$as_standard_user" "$headless" --no-music 2>&1) || status=$?
[ $status -eq 1 ] || fail "the run over a planted journal ended with status $status: $said"
grep -qF "new $windows\\linked\\victim.txt" <<<"$said" || fail "the run did not name the planted line: $said"
[ "$(cat "$work/elsewhere/victim.txt")" = theirs ] || fail "the planted journal deleted a file through a link"
[ ! -e "$program/~qvsetup.journal" ] || fail "the planted journal stayed"
rm "$program/linked"
check_files "$program"
uninstall
grep -q 'was removed from your computer\.$' <<<"$report" || fail "the uninstaller reported: $report"
# The user's own Programs folder is a standard folder of Windows: once made, it stays.
diff <(echo "$before_files") <(prefix_files | grep -vx "drive_c/users/$user/AppData/Local/Programs") ||
  fail "the prefix differs from before the installation (above)"
! has_key "$user_key" || fail "the entry among the installed programs stayed"
echo "standard user: every check passed"

# An administrator's run into a Program Files that refuses new folders.
as_user=()
uninstall_key=$machine_key
links_for all
before_files=$(prefix_files)
immutable="$prefix/drive_c/Program Files"
chattr +i "$immutable"
status=0
said=$(cd "$dist" && "$run" "$headless" --no-music 2>&1) || status=$?
chattr -i "$immutable"
immutable=""
[ $status -eq 1 ] || fail "the refused run ended with status $status: $said"
grep -qF 'Cannot create the folder "C:\Program Files\Braxhollow\Quorvel\": Access' <<<"$said" ||
  fail "the refusal does not name the folder and the reason: $said"
grep -qF 'Start setup as an administrator, or choose a folder of your own.' <<<"$said" ||
  fail "the refusal does not say what to do: $said"
[ "$(prefix_files)" = "$before_files" ] || fail "the refused run left something behind"
echo "refused folder: every check passed"

# Uninstalled while the product runs, then again after it has ended.
program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
windows='C:\Program Files\Braxhollow\Quorvel\'
(cd "$dist" && "$run" "$headless" --no-music >/dev/null)
has_key "$machine_key" || fail "an administrator's installation has no entry of the machine's"
(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80
uninstall 'could not be removed completely'
grep -qF "${windows}Quorvel.exe: " <<<"$report" || fail "the report does not name the running program: $report"
for name in Quorvel.exe setup.log Uninstaller.exe Uninstaller.lst; do
  [ -e "$program/$name" ] || fail "$name went while the product ran"
done
check_link "$group/Uninstall Quorvel.lnk" "${windows}Uninstaller.exe" "$windows"
has_key "$machine_key" || fail "the entry went while the product ran"
xdotool key --window "$gui_id" Return
wait "$product"
uninstall
[ ! -e "$program" ] && [ ! -e "$group" ] || fail "the second run left the program or its group"
! has_key "$machine_key" || fail "the second run left the entry"
echo "running product: every check passed"

# A delete that succeeds while the file stays: the uninstaller believes the name, not the delete.
(cd "$dist" && "$run" "$headless" --no-music >/dev/null)
immutable="$program/Quorvel.exe"
chattr +i "$immutable"
uninstall 'could not be removed completely'
grep -qF "${windows}Quorvel.exe: it is still there after being deleted" <<<"$report" ||
  fail "the report does not name the file that stayed: $report"
for name in Quorvel.exe setup.log Uninstaller.exe Uninstaller.lst; do
  [ -e "$program/$name" ] || fail "$name went while Quorvel.exe stayed"
done
check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
check_link "$group/Uninstall Quorvel.lnk" "${windows}Uninstaller.exe" "$windows"
check_link "$link_desktop/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
has_key "$machine_key" || fail "the entry went while Quorvel.exe stayed"
chattr -i "$immutable"
immutable=""
uninstall
[ ! -e "$program" ] && [ ! -e "$group" ] && [ ! -e "$link_desktop/Quorvel.lnk" ] ||
  fail "the second run left the program, its group or the desktop link"
! has_key "$machine_key" || fail "the second run left the entry"
echo "immutable product: every check passed"

# The settings folder's parent, which users may make in the shared application data, replaced by a link
# (a junction on Windows) to a folder of someone else's that holds a Quorvel folder: the uninstaller
# removes nothing behind the link, names it, and removes everything else.
before_files=$(prefix_files)
(cd "$dist" && "$run" "$headless" --no-music >/dev/null)
shared="$prefix/drive_c/users/All Users/Application Data"
[ -d "$shared/Braxhollow/Quorvel" ] || fail "no settings folder in $shared"
mkdir -p "$work/theirs/Quorvel"
printf 'theirs' >"$work/theirs/kept.txt"
rmdir "$shared/Braxhollow/Quorvel" "$shared/Braxhollow"
ln -s "$work/theirs" "$shared/Braxhollow"
uninstall 'except for these items'
grep -qxF 'C:\users\All Users\Application Data\Braxhollow: it is a link to another place; it was left as it is' \
  <<<"$report" || fail "the report does not name the link: $report"
[ -d "$work/theirs/Quorvel" ] && [ "$(cat "$work/theirs/kept.txt")" = theirs ] ||
  fail "the uninstaller removed through the link"
[ ! -e "$program" ] && [ ! -e "$group" ] && [ ! -e "$link_desktop/Quorvel.lnk" ] ||
  fail "the uninstaller left the program, its group or the desktop link"
! has_key "$machine_key" || fail "the entry stayed"
# Only the folders that hold the link stay.
rm "$shared/Braxhollow"
rmdir "$shared" "$prefix/drive_c/users/All Users"
diff <(echo "$before_files") <(prefix_files) || fail "the prefix differs from before the installation (above)"
echo "settings folder's parent replaced by a link: every check passed"

# Application data on a server: no profiles root on a drive, so the settings go to ProgramData. Both keys,
# as a redirection sets them: the shell writes the first back from the second.
for key in 'User Shell Folders' 'Shell Folders'; do
  reg add "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\\$key" /v AppData \
    /d '\\server\users\ann\AppData\Roaming' /f >/dev/null
done
(cd "$dist" && "$run" "$headless" --no-music >/dev/null)
[ "$(sed -n 6p "$program/setup.log" | tr -d '\r')" = 'C:\ProgramData\Braxhollow\Quorvel\' ] ||
  fail "the settings folder is $(sed -n 6p "$program/setup.log")"
[ -d "$prefix/drive_c/ProgramData/Braxhollow/Quorvel" ] || fail "no settings folder in ProgramData"
uninstall
[ ! -e "$prefix/drive_c/ProgramData/Braxhollow" ] || fail "the settings folder and its parent stayed"
echo "redirected application data: every check passed"

# Nothing of the finished uninstallations is left for the system to delete at its next start, where a
# junction that a user put in place of a folder named there would steer the delete.
pending=$(query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations || true)
! grep -qiE 'Quorvel|Braxhollow' <<<"$pending" || fail "a delete at the next start was left: $pending"
echo "no delete at the next start: every check passed"
