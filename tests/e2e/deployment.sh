#!/usr/bin/env bash
# Setup and the uninstaller started by a deployment tool, checked from outside:
# - with no display at all: a very silent installation for all users (files, entry, links in the common
#   Start Menu and on the public desktop, the log's steps), then the entry's quiet uninstall command,
#   which returns only when everything but its own folder is gone, and that folder within 5 seconds;
# - a standard user (restricted token), with /CURRENTUSER and with no mode switch: installed for the
#   user with no window, uninstalled silently; /ALLUSERS refused with 740;
# - a table of refusals, each with its exit code, its cause in the log, and nothing changed;
# - a write that fails during an upgrade: 1603, rolled back, the file and the reason logged;
# - /SILENT's progress window (its picture saved) while the product runs and may not be closed: 32 after
#   about 30 seconds, then the same run with the product ended installs with no input;
# - the wizard left on its splash returns 1602.
#   deployment.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE RUN_AS_STANDARD_USER_EXE
#                 PRINT_EXIT_CODE_EXE HOST_PAYLOAD
set -euo pipefail
as_standard_user=$7 print_exit_code=$8 payload=$9
source "$(dirname "$0")/wizard_steps.sh" "$@"

# A fresh prefix and a copy of the distribution.
fresh() {
  "$run" --stop
  rm -rf "$prefix" "$root/home" "$root/drive_d" "$work"
  mkdir -p "$work/shots"
  cp -r "$dist" "$work/dist"
  "$run" --start
}

# Runs setup.exe of DIST_DIR (default: the copy) with ARGS and a log at $work/NAME.log; it must end with
# STATUS, which its log's last line repeats.
setup_as() { # NAME STATUS [--dist DIST_DIR] ARGS...
  local name=$1 expected=$2 from=$work/dist status
  shift 2
  if [ "${1:-}" = --dist ]; then
    from=$2
    shift 2
  fi
  log=$work/$name.log
  rm -f "$log"
  status=$(cd "$work" && "$run" --again-if-not-started "$print_exit_code" "${as_user[@]}" "$(winpath "$from/setup.exe")" "$@" \
    "/LOG=$(winpath "$log")" | tr -d '\r')
  [ "$status" = "$expected" ] || fail "$name: setup ended with $status, not $expected: $(cat "$log" 2>/dev/null)"
  [ "$(tail -n 1 "$log" | tr -d '\r' | sed 's/^[0-9 :.-]*  //')" = "Exit code $expected" ] ||
    fail "$name: the log does not end with its exit code: $(cat "$log")"
}

logged() { # TEXT
  grep -qF -- "$1" "$log" || fail "the log of $(basename "$log") does not say \"$1\": $(cat "$log")"
}

# The uninstaller exactly as the entry's QuietUninstallString gives it: the quoted program, then its switches.
quiet_uninstall() { # KEY
  local command program switches status
  command=$(value_of "$1" QuietUninstallString)
  program=${command#\"}
  program=${program%%\"*}
  read -ra switches <<<"${command#\"*\" }"
  [ "${switches[*]}" = "/VERYSILENT /SUPPRESSMSGBOXES" ] || fail "the quiet uninstall command is: $command"
  status=$("$run" --again-if-not-started "$print_exit_code" "${as_user[@]}" "$program" "${switches[@]}" | tr -d '\r')
  [ "$status" = 0 ] || fail "the quiet uninstall ended with $status"
}

# Right after the quiet uninstall: entry, links and files gone; the folder within 5 seconds.
check_removed() { # PROGRAM_FOLDER KEY
  ! has_key "$2" || fail "the entry is still there after the quiet uninstall"
  [ ! -e "$group" ] && [ ! -e "$link_desktop/Quorvel.lnk" ] || fail "a link is still there after the quiet uninstall"
  local name
  for name in Quorvel.exe setup.log Uninstaller.lst; do
    [ ! -e "$1/$name" ] || fail "$name is still there after the quiet uninstall"
  done
  local deadline=$((SECONDS + 5))
  while [ -e "$1" ]; do
    [ $SECONDS -lt $deadline ] || fail "the program folder stayed: $(ls -A "$1")"
    sleep 0.1
  done
}

# No display at all, as under a service account: installed for all users, then removed.
export QUORVEL_NO_DISPLAY=1
fresh
setup_as very-silent 0 /VERYSILENT /SUPPRESSMSGBOXES '/DIR=C:\Deploy\Quorvel' /TASKS=desktopicon
program=$prefix/drive_c/Deploy/Quorvel
windows='C:\Deploy\Quorvel\'
check_files "$program"
links_for all
check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
check_link "$group/Uninstall Quorvel.lnk" "${windows}Uninstaller.exe" "$windows"
check_link "$link_desktop/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
[ ! -e "$desktop/Quorvel.lnk" ] || fail "the desktop link went to the user's own desktop"
for step in "Installing Quorvel for all users" "Program folder: C:\\Deploy\\Quorvel" \
  "Tasks: desktop icon yes, file association no, start page no" "is accepted by whoever started" \
  "Extracted the files" "Creating the desktop icon" "Creating the Start Menu shortcuts" \
  "Registering the uninstaller" "Writing setup.log" "Installed Quorvel into $windows"; do
  logged "$step"
done
[ "$(value_of "$machine_key" QuietUninstallString)" = "\"${windows}Uninstaller.exe\" /VERYSILENT /SUPPRESSMSGBOXES" ] ||
  fail "the entry's quiet uninstall command is: $(query "$machine_key")"
quiet_uninstall "$machine_key"
check_removed "$program" "$machine_key"
# Without /LOG, the uninstaller's log is in the temporary folder.
uninstall_log=$(ls "$temp_folder"/Quorvel\ Uninstall\ *.log)
grep -q "Removed Quorvel" "$uninstall_log" && grep -q "Exit code 0" "$uninstall_log" ||
  fail "the uninstaller's log says: $(cat "$uninstall_log")"
echo "no display: every check passed"

# A standard user: for the user alone with /CURRENTUSER and with no mode switch; all users refused.
as_user=("$as_standard_user")
links_for user
before=$(state)
setup_as all-users-refused 740 /VERYSILENT /SUPPRESSMSGBOXES /ALLUSERS
logged "An installation for all users needs an administrator's rights"
unchanged "$before" "the refused /ALLUSERS run changed something"
program=$prefix/drive_c/users/$user/AppData/Local/Programs/Braxhollow/Quorvel
windows="C:\\users\\$user\\AppData\\Local\\Programs\\Braxhollow\\Quorvel\\"
for mode in /CURRENTUSER ""; do
  setup_as "user${mode#/}" 0 /VERYSILENT /SUPPRESSMSGBOXES ${mode:+"$mode"}
  logged "Installing Quorvel for the current user"
  check_files "$program"
  check_link "$group/Quorvel.lnk" "${windows}Quorvel.exe" "$windows"
  has_key "$user_key" && ! has_key "$machine_key" || fail "the user's installation has the wrong entry"
  quiet_uninstall "$user_key"
  check_removed "$program" "$user_key"
done
as_user=()
links_for all
echo "standard user: every check passed"

# With a display from here on.
unset QUORVEL_NO_DISPLAY
"$run" --stop
"$run" --start
DISPLAY=$("$run" --display)
export DISPLAY
GUI_SHOTS=$work/shots

# Refusals before anything is made: bad switches, a refused folder, a folder with a user's file.
mkdir -p "$prefix/drive_c/Theirs"
printf 'theirs' >"$prefix/drive_c/Theirs/Quorvel.exe"
before=$(state)
refusals=(
  unknown-switch 87 '/FROBNICATE' 'Unknown switch "/FROBNICATE"'
  empty-folder 87 '/DIR' 'The switch /DIR needs a value'
  system-folder 87 '/DIR=C:\windows\system32' 'it is the Windows folder or a folder inside it'
  their-files 1602 '/DIR=C:\Theirs' 'Answer: No (the safe answer)'
)
for ((i = 0; i < ${#refusals[@]}; i += 4)); do
  setup_as "${refusals[i]}" "${refusals[i + 1]}" /VERYSILENT /SUPPRESSMSGBOXES "${refusals[i + 2]}"
  logged "${refusals[i + 3]}"
  unchanged "$before" "${refusals[i]}: the refused run changed something"
done
logged 'already holds files that are not from an installation of Quorvel'
# A damaged archive, beside the kit's setup.exe (which vouches for no archive): rolled back.
cp -r "$dist" "$work/damaged"
cp "$kit/setup.exe" "$work/damaged/"
size=$(stat -c %s "$work/damaged/Setup.dat")
printf '\xff' | dd of="$work/damaged/Setup.dat" bs=1 seek=$((size / 2)) conv=notrunc status=none
cmp -s "$dist/Setup.dat" "$work/damaged/Setup.dat" && printf '\x00' |
  dd of="$work/damaged/Setup.dat" bs=1 seek=$((size / 2)) conv=notrunc status=none
setup_as damaged 1603 --dist "$work/damaged" /VERYSILENT /SUPPRESSMSGBOXES
logged "The installation was rolled back: nothing was changed"
unchanged "$before" "the run with a damaged Setup.dat changed something"
echo "refusals: every check passed"

# Installed; then refused elsewhere, and while another setup runs.
setup_as installed 0 /VERYSILENT /SUPPRESSMSGBOXES
program=$prefix/drive_c/Program\ Files/Braxhollow/Quorvel
windows='C:\Program Files\Braxhollow\Quorvel\'
check_files "$program"
installed=$(state)
setup_as elsewhere 1638 /VERYSILENT /SUPPRESSMSGBOXES '/DIR=C:\Elsewhere'
logged "Quorvel is already installed in $windows"
(cd "$work" && exec "$run" "$(winpath "$work/dist/setup.exe")") &
setup=$!
gui_window "Quorvel Setup" 514 327
setup_as another-run 1618 /VERYSILENT /SUPPRESSMSGBOXES
logged "Another setup or uninstall of Quorvel is running. Wait until it ends, then try again. It is \"$(winpath "$work/dist/setup.exe")\", process "
gui_click 448 312 exit # Exit setup
end 1602
unchanged "$installed" "a refused run changed the installation"
echo "installed elsewhere, another run, the wizard's exit: every check passed"

# /SILENT while the product runs: the progress window, and 32 once the product stayed for about 30 s.
(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80
(setup_as product-running 32 /SILENT /SUPPRESSMSGBOXES /NOCLOSEAPPLICATIONS) &
upgrade=$!
gui_window "Quorvel Setup" 432 122
gui_wait_for "Quorvel Setup" $'^msctls_progress32\t1\t1\t'
gui_settle progress-window
wait "$upgrade" || fail "the upgrade while the product runs: see above"
log=$work/product-running.log
logged "Quorvel is running"
logged "Answer: Cancel (still in use after 30 seconds)"
unchanged "$installed" "the upgrade while the product runs changed something"
"$run" taskkill.exe /f /im Quorvel.exe >/dev/null 2>&1 || fail "the product could not be ended"
wait "$product" || true
setup_as upgrade 0 /SILENT /SUPPRESSMSGBOXES
check_files "$program"
echo "/SILENT: every check passed"

# A write that fails during an upgrade: the run's processes get a file size limit (and ignore the signal
# it would bring). Wine reports the limit as ERROR_GEN_FAILURE, no full disk: 1603 (a full disk's own
# code gives 112: WriterFailureTest), rolled back, the file and the system's reason in the log.
cp -r "$dist" "$work/full"
cp "$kit/setup.exe" "$work/full/"
mkdir -p "$work/full-stage"
cp "$stage/Setup.dat/Quorvel.exe" "$work/full-stage/"
head -c 3000000 /dev/urandom >"$work/full-stage/large.dat"
rm "$work/full/Setup.dat"
"$payload" create "$work/full/Setup.dat" -C "$work/full-stage" Quorvel.exe large.dat
installed=$(state)
(trap '' XFSZ && ulimit -f 1000 && setup_as full-disk 1603 --dist "$work/full" /VERYSILENT /SUPPRESSMSGBOXES)
log=$work/full-disk.log
logged "The installation was rolled back: nothing was changed"
grep -qE 'Error: Stream write error: "C:\\Program Files\\Braxhollow\\Quorvel\\[^"]+": .' "$log" ||
  fail "the log does not name the file that could not be written and why: $(cat "$log")"
unchanged "$installed" "the run on a full disk changed something"
echo "a full disk: every check passed"
