#!/usr/bin/env bash
# What another user can plant for a run that an administrator or a deployment tool starts, checked from
# outside:
# - the shared name that earlier versions took as their lock, made first by another process that lets
#   nobody open it: a very silent installation and the quiet uninstall still succeed;
# - /LOG= naming a symbolic link (made from Linux) to another file, or one that leads nowhere: setup and
#   the uninstaller refuse the log with its reason and 87, the file is unchanged and nothing is made;
# - /LOG= in a folder that every user may write to (mode o+w): the elevated run refuses it with the
#   reason, and makes nothing there.
#   deployment_planted.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE PRINT_EXIT_CODE_EXE
#                         HOLD_NAME_EXE
set -euo pipefail
print_exit_code=$7 hold_name=$8
source "$(dirname "$0")/wizard_steps.sh" "$@"

"$run" --stop
rm -rf "$prefix" "$root/home" "$root/drive_d" "$work"
mkdir -p "$work/shots"
cp -r "$dist" "$work/dist"
"$run" --start
DISPLAY=$("$run" --display)
export DISPLAY
GUI_SHOTS=$work/shots
setup_exe=$(winpath "$work/dist/setup.exe")
program=$prefix/drive_c/Program\ Files/Braxhollow/Quorvel
uninstaller='C:\Program Files\Braxhollow\Quorvel\Uninstaller.exe'

# The exit code of PROGRAM with ARGS, run from the work folder.
status_of() { # PROGRAM ARGS...
  (cd "$work" && "$run" --again-if-not-started "$print_exit_code" "$@") | tr -d '\r'
}

# The old name, held for as long as the squatter's input stays open.
coproc squatter { "$run" "$hold_name" 'Global\Braxhollow.Quorvel.Setup' 2>&1; }
# Bash unsets the coprocess's variables once it has reaped it: kept while they are there.
squatter_pid=$squatter_PID input=${squatter[1]}
read -r held <&"${squatter[0]}" || true
[ "${held%$'\r'}" = held ] || fail "the squatter does not hold the old name: $held"
status=$(status_of "$setup_exe" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$work/install.log")")
[ "$status" = 0 ] || fail "setup ended with $status while the old name was taken: $(cat "$work/install.log")"
check_files "$program"
status=$(status_of "$uninstaller" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$work/uninstall.log")")
[ "$status" = 0 ] || fail "the uninstaller ended with $status while the old name was taken: $(cat "$work/uninstall.log")"
[ ! -e "$program/Quorvel.exe" ] || fail "the uninstall left Quorvel.exe"
exec {input}>&-
wait "$squatter_pid" || fail "the squatter ended badly"
echo "the old name taken: every check passed"

# Runs setup.exe in the wizard's mode with ARGS: its box must show the refusal of the log, and it ends
# with 87.
refused_in_box() { # PATTERN ARGS...
  local pattern=$1 status
  shift
  (status_of "$setup_exe" "$@" >"$work/status") &
  local started=$!
  gui_wait_for "Quorvel Setup" "^Static"$'\t1\t1\t'"$pattern\$"
  gui_shoot refused-log
  answer_setup_box "$pattern"
  wait "$started" || fail "setup with $*: see above"
  status=$(cat "$work/status")
  [ "$status" = 87 ] || fail "setup with $* ended with $status, not 87"
}

# Logs through links: refused, the file they lead to unchanged, and none made where one leads nowhere.
status=$(status_of "$setup_exe" /VERYSILENT /SUPPRESSMSGBOXES)
[ "$status" = 0 ] || fail "the installation for the uninstaller's part ended with $status"
installed=$(state)
printf 'the victim'"'"'s own text\r\n' >"$work/victim.txt"
ln -s "$work/victim.txt" "$work/link.log"
ln -s "$work/made-through-a-link.txt" "$work/nowhere.log"
for link in link nowhere; do
  log=$(winpath "$work/$link.log")
  refused_in_box "Cannot write the log \"${log//\\/\\\\}\": it is a link to another place\\." "/LOG=$log"
  status=$(status_of "$setup_exe" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$log")
  [ "$status" = 87 ] || fail "very silent setup with the log $link.log ended with $status, not 87"
  status=$(status_of "$uninstaller" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$log")
  [ "$status" = 87 ] || fail "the uninstaller with the log $link.log ended with $status, not 87"
done
[ "$(cat "$work/victim.txt")" = "the victim's own text"$'\r' ] || fail "the file behind the link changed: $(cat "$work/victim.txt")"
[ ! -e "$work/made-through-a-link.txt" ] || fail "a file was made through the link that led nowhere"
unchanged "$installed" "a run refused for its log changed the installation"
echo "logs through links: every check passed"

# A log folder that every user may write to: an elevated run refuses it.
mkdir "$work/open"
chmod o+w "$work/open"
log=$(winpath "$work/open/setup.log")
refused_in_box "Cannot write the log \"${log//\\/\\\\}\": users who are not administrators may change its folder, so another file may stand in its place\\. Choose a folder that only administrators may change\\." "/LOG=$log"
status=$(status_of "$uninstaller" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$work/open/uninstall.log")")
[ "$status" = 87 ] || fail "the uninstaller with its log in an open folder ended with $status, not 87"
[ -z "$(ls -A "$work/open")" ] || fail "a refused run wrote into the open folder: $(ls -A "$work/open")"
unchanged "$installed" "a run refused for its log folder changed the installation"
echo "an open log folder: every check passed"
