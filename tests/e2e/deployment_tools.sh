#!/usr/bin/env bash
# Setup and the uninstaller started with the very lines that deployment tools write, checked from outside:
# - winget's, Intune's and a PSADT script's lines, each with its exit code and what it leaves;
# - a very silent run with an unknown switch ends by itself with 87 and shows no window;
# - the product running during a silent upgrade: 32 and nothing changed when it may not be closed; closed,
#   replaced and started again with /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS;
# - an upgrade to the next version keeps the folder, group and tasks, removes the file the new version
#   dropped, and rolls back to the earlier version whole when it fails; the older version is refused
#   unless /ALLOWDOWNGRADE; the same version repairs;
# - a run in the other mode is refused, one entry stays, and the uninstall leaves none;
# - a file the user kept through an uninstall does not stop a silent reinstall.
#   deployment_tools.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE PRINT_EXIT_CODE_EXE
#                       HOST_PAYLOAD SETUP_NEXT_EXE VERSION NEXT_VERSION
set -euo pipefail
print_exit_code=$7 payload=$8 setup_next=$9 version=${10} next_version=${11}
source "$(dirname "$0")/wizard_steps.sh" "$@"

# Runs LINE as the whole command line, exactly as a tool writes it; it must end with STATUS.
line_as() { # NAME STATUS LINE
  local status
  status=$(cd "$work" && COMMAND_LINE=$3 "$run" --again-if-not-started "$print_exit_code" --line-from-environment |
    tr -d '\r')
  [ "$status" = "$2" ] || fail "$1: ended with $status, not $2, from: $3"
}

logged() { # LOG TEXT
  grep -qF -- "$2" "$1" || fail "$(basename "$1") does not say \"$2\": $(cat "$1")"
}


# Two versions of a product, made as a vendor makes them: the kit's setup.exe, and the next version's.
# The next one changed data.txt, dropped old.dll and added new.txt.
"$run" --stop
rm -rf "$prefix" "$root/home" "$work"
mkdir -p "$work/product-1" "$work/product-2" "$work/kit-2"
cp "$stage/Setup.dat/Quorvel.exe" "$work/product-1/"
cp "$stage/Setup.dat/Quorvel.exe" "$work/product-2/"
printf 'data of %s\r\n' "$version" >"$work/product-1/data.txt"
printf 'an old library\r\n' >"$work/product-1/old.dll"
printf 'data of %s\r\n' "$next_version" >"$work/product-2/data.txt"
printf 'new in %s\r\n' "$next_version" >"$work/product-2/new.txt"
cp "$kit/Uninstaller.exe" "$work/kit-2/"
cp "$setup_next" "$work/kit-2/setup.exe"
"$payload" dist --programs "$kit" "$work/product-1" "$dist/license.txt" "$work/v1" >/dev/null
"$payload" dist --programs "$work/kit-2" "$work/product-2" "$dist/license.txt" "$work/v2" >/dev/null
v1=$(winpath "$work/v1/setup.exe") v2=$(winpath "$work/v2/setup.exe")
logs=$(winpath "$work")

# No display, as under a service account.
export QUORVEL_NO_DISPLAY=1
"$run" --start
program=$prefix/drive_c/Program\ Files/Braxhollow/Quorvel
windows='C:\Program Files\Braxhollow\Quorvel\'

# winget's own line for installers of this kind.
line_as winget 0 "\"$v1\" /SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /LOG=\"$logs\\winget.log\""
logged "$work/winget.log" "/NORESTART: setup never restarts the computer"
logged "$work/winget.log" "/SP-: setup asks no question before it starts"
logged "$work/winget.log" "Exit code 0"
[ "$(cat "$program/data.txt")" = "data of $version"$'\r' ] || fail "winget's line did not install the product"
# Intune's uninstall and install lines, with /NORESTART and without /SUPPRESSMSGBOXES: nothing may wait
# for a click.
for intune in uninstall install uninstall; do
  line=("\"$v1\"" /VERYSILENT /NORESTART)
  [ $intune = install ] || line=("\"${windows}Uninstaller.exe\"" /VERYSILENT /NORESTART)
  line_as "intune-$intune" 0 "${line[*]} /LOG=\"$logs\\intune-$intune.log\""
  logged "$work/intune-$intune.log" "$([ $intune = install ] && echo "Installed Quorvel into" || echo "Removed Quorvel")"
done
! has_key "$machine_key" || fail "Intune's uninstall line left the entry"
# A PSADT script's line: a folder given with a final backslash keeps the switches after it; the desktop link
# is taken from the default tasks.
line_as psadt 0 "\"$v1\" /VERYSILENT /NORESTART /CLOSEAPPLICATIONS /NOCANCEL /DIR=\"C:\\Apps\\Q\\\" /LOG=\"$logs\\psadt.log\" /MERGETASKS=\"!desktopicon\""
logged "$work/psadt.log" "Program folder: C:\\Apps\\Q\\"
logged "$work/psadt.log" "Tasks: desktop icon no"
logged "$work/psadt.log" "/NOCANCEL: nothing to turn off"
[ -f "$prefix/drive_c/Apps/Q/Quorvel.exe" ] || fail "the PSADT line did not install into C:\\Apps\\Q"
[ ! -e "$prefix/drive_c/users/Public/Desktop/Quorvel.lnk" ] || fail "the PSADT line made a desktop link"
[ "$(value_of "$machine_key" Tasks)" = "" ] || fail "the entry records tasks: $(query "$machine_key")"
line_as psadt-uninstall 0 "\"C:\\Apps\\Q\\Uninstaller.exe\" /VERYSILENT /NORESTART"
echo "the tools' lines: every check passed"

# Under a display: an unknown switch ends a very silent run by itself, with no window at all.
unset QUORVEL_NO_DISPLAY
"$run" --stop
"$run" --start
DISPLAY=$("$run" --display)
export DISPLAY
line_as installed 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES"
windows_now() { xdotool search --onlyvisible --name . 2>/dev/null | sort || true; }
before_windows=$(windows_now)
for program_line in "\"$v1\" /VERYSILENT /NOSUCHSWITCH" "\"${windows}Uninstaller.exe\" /VERYSILENT /NOSUCHSWITCH"; do
  started=$SECONDS
  (line_as unknown-switch 87 "$program_line") &
  unknown=$!
  while kill -0 "$unknown" 2>/dev/null; do
    [ "$(windows_now)" = "$before_windows" ] || fail "a window appeared for: $program_line"
    [ $((SECONDS - started)) -lt 30 ] || fail "still running after 30 s: $program_line"
    sleep 0.2
  done
  wait "$unknown" || fail "see above"
done
[ -f "$program/Quorvel.exe" ] || fail "the uninstaller's unknown switch removed something"
echo "unknown switches: every check passed"

# The product runs during a silent upgrade: left running, the run gives up with 32 and changes nothing;
# closed, it is replaced and started again.
(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80
running=$(state)
line_as not-closed 32 "\"$v2\" /VERYSILENT /SUPPRESSMSGBOXES /NOCLOSEAPPLICATIONS /LOG=\"$logs\\not-closed.log\""
logged "$work/not-closed.log" "Quorvel is running"
unchanged "$running" "the upgrade that left the product running changed something"
kill -0 "$product" 2>/dev/null || fail "the product was closed without /CLOSEAPPLICATIONS"
# Under Wine the product started again inherits setup's standard error, whose end the runner waits for:
# the run's end is read from its log, and the product ended before its status is.
(line_as closed 0 "\"$v2\" /VERYSILENT /SUPPRESSMSGBOXES /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS /LOG=\"$logs\\closed.log\"") &
closing=$!
wait "$product" || true
deadline=$((SECONDS + 60))
until grep -q "Exit code" "$work/closed.log" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the upgrade that closes the product did not end"
  sleep 0.2
done
logged "$work/closed.log" "Closing Quorvel: it holds files that setup must replace; started again after the run"
[ "$(cat "$program/data.txt")" = "data of $next_version"$'\r' ] || fail "the closed product was not replaced"
gui_window Quorvel 200 80
"$run" taskkill.exe /f /im Quorvel.exe >/dev/null 2>&1 || fail "the product was not started again"
wait "$closing" || fail "the upgrade that closes the product: see above"
echo "a running product: every check passed"

# An upgrade with no switch keeps what the administrator chose.
line_as uninstall 0 "\"${windows}Uninstaller.exe\" /VERYSILENT"
line_as v1-chosen 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES /GROUP=CorpApps /TASKS=\"\""
corp="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CorpApps"
[ -f "$corp/Quorvel.lnk" ] || fail "no link in the group CorpApps"
[ -f "$program/old.dll" ] || fail "version $version did not install old.dll"
installed=$(state)
# Killed half-way, the next version leaves the earlier one whole: a damaged archive beside a setup.exe that
# vouches for none stops it after its files were staged.
cp -r "$work/v2" "$work/v2-damaged"
cp "$work/kit-2/setup.exe" "$work/v2-damaged/setup.exe"
size=$(stat -c %s "$work/v2-damaged/Uninstaller.dat")
truncate -s $((size - 4)) "$work/v2-damaged/Uninstaller.dat"
line_as v2-damaged 1603 "\"$(winpath "$work/v2-damaged/setup.exe")\" /VERYSILENT /SUPPRESSMSGBOXES"
unchanged "$installed" "the failed upgrade changed the installation"
line_as v2 0 "\"$v2\" /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"$logs\\v2.log\""
logged "$work/v2.log" "Installing Quorvel $next_version over $version"
[ "$(cat "$program/data.txt")" = "data of $next_version"$'\r' ] && [ -f "$program/new.txt" ] ||
  fail "the upgrade did not install the new files"
[ ! -e "$program/old.dll" ] || fail "the upgrade kept the file the new version dropped"
[ -f "$corp/Quorvel.lnk" ] && [ ! -e "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel" ] ||
  fail "the upgrade did not keep the group CorpApps"
[ ! -e "$prefix/drive_c/users/Public/Desktop/Quorvel.lnk" ] || fail "the upgrade made the desktop link left out"
[ "$(value_of "$machine_key" DisplayVersion)" = "$next_version" ] || fail "the entry: $(query "$machine_key")"
# Back to the older version: refused unless asked for; the same version repairs.
upgraded=$(state)
line_as downgrade 15622 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"$logs\\downgrade.log\""
logged "$work/downgrade.log" "Quorvel $next_version is installed in $windows, which is newer than this setup's $version."
unchanged "$upgraded" "the refused downgrade changed something"
rm "$program/Quorvel.exe"
line_as repair 0 "\"$v2\" /VERYSILENT /SUPPRESSMSGBOXES"
cmp -s "$program/Quorvel.exe" "$work/product-2/Quorvel.exe" || fail "the repair did not put Quorvel.exe back"
line_as allowed-downgrade 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES /ALLOWDOWNGRADE"
[ "$(value_of "$machine_key" DisplayVersion)" = "$version" ] && [ -f "$program/old.dll" ] &&
  [ ! -e "$program/new.txt" ] || fail "the allowed downgrade did not go back to $version"
line_as uninstall-corp 0 "\"${windows}Uninstaller.exe\" /VERYSILENT"
[ ! -e "$corp" ] || fail "the group CorpApps stayed after the uninstall: $(ls -A "$corp")"
echo "upgrades and downgrades: every check passed"

# The other mode: refused both ways, with one entry; the uninstall leaves none.
user_program=$prefix/drive_c/users/$user/AppData/Local/Programs/Braxhollow/Quorvel
for modes in "/CURRENTUSER /ALLUSERS" "/ALLUSERS /CURRENTUSER"; do
  first=${modes% *} second=${modes#* }
  line_as "first$first" 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES $first"
  line_as "then$second" 1639 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES $second /LOG=\"$logs\\mode.log\""
  logged "$work/mode.log" "Setup updates an installation only in its own mode"
  entries=0
  has_key "$machine_key" && entries=$((entries + 1))
  has_key "$user_key" && entries=$((entries + 1))
  [ $entries = 1 ] || fail "$modes: $entries entries"
  line_as "no-switch-after$first" 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"$logs\\same-mode.log\""
  logged "$work/same-mode.log" "it is updated in its own mode"
  folder='C:\Program Files\Braxhollow\Quorvel\'
  [ "$first" = /ALLUSERS ] || folder="C:\\users\\$user\\AppData\\Local\\Programs\\Braxhollow\\Quorvel\\"
  line_as "uninstall$first" 0 "\"${folder}Uninstaller.exe\" /VERYSILENT"
  ! has_key "$machine_key" && ! has_key "$user_key" || fail "$modes: an entry stayed after the uninstall"
done
[ ! -e "$user_program" ] && [ ! -e "$program" ] || fail "a program folder stayed"
echo "modes: every check passed"

# A file the user kept through an uninstall: the silent reinstall asks nothing and keeps it.
line_as install-again 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES"
printf 'mine\r\n' >"$program/user.cfg"
line_as uninstall-kept 0 "\"${windows}Uninstaller.exe\" /VERYSILENT"
[ -f "$program/user.cfg" ] && [ ! -e "$program/Quorvel.exe" ] || fail "the uninstall did not keep user.cfg alone"
line_as reinstall 0 "\"$v1\" /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"$logs\\reinstall.log\""
! grep -q "Question:" "$work/reinstall.log" || fail "the reinstall asked: $(cat "$work/reinstall.log")"
[ "$(cat "$program/user.cfg")" = mine$'\r' ] && [ -f "$program/Quorvel.exe" ] || fail "the reinstall lost user.cfg"
echo "a kept file: every check passed"
