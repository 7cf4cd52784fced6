#!/usr/bin/env bash
# A vendor's product with sub-folders, packed by "payload dist" and clicked through, checked from outside:
# it installs byte for byte; a symbolic link planted from Linux where one of its sub-folders goes is
# written through neither by a second setup nor by the uninstaller; the uninstaller then removes the
# sub-folders, except one that holds a file of the user's, which stays and is reported.
#   subfolders.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE HOST_PAYLOAD
set -euo pipefail
source "$(dirname "$0")/wizard_steps.sh" "$@"
payload=$7

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
windows_program='C:\Program Files\Braxhollow\Quorvel'
product=$work/product
rm -rf "$work"
mkdir -p "$product/plug ins/.lang/de" "$product/data" "$work/kit"
cp "$stage/Setup.dat/Quorvel.exe" "$product/"
printf 'Strings\r\n' >"$product/plug ins/.lang/de/strings.txt"
printf 'Read me\r\n' >"$product/plug ins/read me.txt"
head -c 200000 /dev/urandom >"$product/data/table.bin"
cp "$(dirname "$dist")/kit/setup.exe" "$stage/Uninstaller.dat/Uninstaller.exe" "$work/kit/"
"$payload" dist --programs "$work/kit" "$product" "$dist/license.txt" "$work/dist" ||
  fail "payload dist failed"
dist=$work/dist

# The program folder holds the product's files byte for byte, and setup's own beside them.
check_product() {
  local name
  diff <( (cd "$product" && find . -type f && printf './%s\n' setup.log Uninstaller.exe Uninstaller.lst) | sort) \
    <(cd "$program" && find . -type f | sort) || fail "the program folder's files differ (above)"
  while read -r name; do
    cmp "$product/$name" "$program/$name" || fail "$name differs"
  done < <(cd "$product" && find . -type f)
}

begin first
to_ready_page
install_and_finish
end
check_product
echo "install: every check passed"

# Someone replaces a sub-folder by a link to a folder of their own choice.
outside=$work/outside
mkdir -p "$outside/de"
printf "someone else's" >"$outside/de/strings.txt"
mv "$program/plug ins/.lang" "$work/lang"
ln -s "$outside" "$program/plug ins/.lang"
outside_before=$(cd "$outside" && find . -exec md5sum {} + 2>/dev/null; find . | sort)
program_before=$(cd "$program" && find . -type f -exec md5sum {} + | sort)
refusal="Refused folder \"$windows_program\\plug ins\\.lang\": it is a link to another place, not a real folder inside \"$windows_program\\\". Remove the link, then try again."

begin_in_this_prefix again
to_ready_page
press_install
gui_wait_for "Quorvel Setup" 'Refused folder'
gui_settle refused
"${GUI_PROBE[@]}" "Quorvel Setup" | tr -d '\r' | grep -qF "$refusal" ||
  fail "the refusal does not read: $refusal"
answer_setup_box 'Refused folder'
gui_window "Quorvel Setup" 640 510
gui_click 448 495 exit # Exit setup
end 1602
[ "$(cd "$outside" && find . -exec md5sum {} + 2>/dev/null; find . | sort)" = "$outside_before" ] ||
  fail "setup wrote through the link"
[ "$(cd "$program" && find . -type f -exec md5sum {} + | sort)" = "$program_before" ] ||
  fail "the refused run changed the installation"
echo "link refused by setup: every check passed"

uninstall 'could not be removed completely'
grep -qF "$refusal" <<<"$report" || fail "the uninstaller's report does not name the link: $report"
[ "$(cat "$outside/de/strings.txt")" = "someone else's" ] || fail "the uninstaller removed through the link"
[ -f "$program/Uninstaller.exe" ] && [ -f "$program/setup.log" ] ||
  fail "the uninstaller left no way to finish the removal"
echo "link refused by the uninstaller: every check passed"

rm "$program/plug ins/.lang"
mv "$work/lang" "$program/plug ins/.lang"
printf 'mine' >"$program/plug ins/.lang/mine.txt"
uninstall 'except for these items'
grep -qF "$windows_program\\plug ins\\.lang: it holds files that setup did not install" <<<"$report" ||
  fail "the kept sub-folder is not reported: $report"
[ "$(cd "$program" && find . | sort | tr '\n' ' ')" = ". ./plug ins ./plug ins/.lang ./plug ins/.lang/mine.txt " ] ||
  fail "unexpected paths left: $(cd "$program" && find .)"
[ "$(cat "$program/plug ins/.lang/mine.txt")" = mine ] || fail "the user's file changed"
[ ! -e "$group" ] || fail "the Start Menu group stayed"
echo "uninstall: every check passed"
