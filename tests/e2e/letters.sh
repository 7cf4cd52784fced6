#!/usr/bin/env bash
# The wizard and the uninstaller for people whose names and folders have letters of any language, clicked
# through in fresh prefixes and checked from outside:
# - the user "Paweł" on a Western system (code page 1252, which has no "ł"), installing into a folder
#   typed in Cyrillic;
# - the user "Иван", installing into a folder picked on the desktop whose name has Cyrillic letters;
# - a Japanese system (code page 932), with a folder and a Start Menu group that end in a character whose
#   second byte is a backslash's.
# Each time: the files, setup.log, the links, the entry among the installed programs, and an
# uninstallation that leaves the prefix as it was and nothing in the temporary folder.
#   letters.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE COMMIT_TEXT_EXE
set -euo pipefail
commit_text=$7
source "$(dirname "$0")/wizard_steps.sh" "$@"

settings='C:\users\All Users\Application Data\Braxhollow\Quorvel\'

# Replaces the text of the box at X,Y with TEXT as a user's input method enters letters outside the
# keyboard's layout: the box clicked and its text selected, TEXT committed as Unicode characters. Then
# waits until the box holds exactly TEXT: on a busy machine it may take the characters a while after the
# window looked still.
enter_text() { # X Y TEXT
  local deadline said box
  gui_click "$1" "$2" box
  gui_keys End shift+Home
  said=$("$run" "$commit_text" "Quorvel Setup" "$3" | tr -d '\r') || gui_fail "\"$3\" was not entered: $said"
  box=$(printf 'Edit\t1\t1\t%s' "$3")
  deadline=$((SECONDS + 60))
  until "${GUI_PROBE[@]}" "Quorvel Setup" 2>/dev/null | tr -d '\r' | grep -qxF "$box"; do
    [ $SECONDS -lt $deadline ] || { gui_shoot entered-in-vain; gui_fail "the box at $1,$2 never held \"$3\""; }
    sleep 0.2
  done
  gui_settle entered
}

# The values of a registry key as text, through an export (the console would show them in its code page).
key_text() { # KEY
  rm -f "$work/key.reg"
  reg export "$1" "$(winpath "$work/key.reg")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r'
}

check_entry() { # PROGRAM (Windows path, with its final "\")
  local text
  text=$(key_text "$uninstall_key")
  grep -qF "\"InstallLocation\"=\"${1//\\/\\\\}\"" <<<"$text" ||
    gui_fail "the entry among the installed programs does not name $1: $text"
}

# Every link of the installation points at the program folder.
check_links() { # GROUP (Linux path) PROGRAM (Windows path, with its final "\") [CODE_PAGE]
  check_link "$1/Quorvel.lnk" "${2}Quorvel.exe" "$2" "${3:-windows-1252}"
  check_link "$1/Uninstall Quorvel.lnk" "${2}Uninstaller.exe" "$2" "${3:-windows-1252}"
  check_link "$link_desktop/Quorvel.lnk" "${2}Quorvel.exe" "$2" "${3:-windows-1252}"
}

# Uninstalled from the Start Menu link: the prefix is as before the installation but for the folders
# given (setup made them for the program folder, which the uninstaller cannot know), the entry gone.
uninstall_completely() { # [FOLDER (path in the prefix)...]
  uninstall
  diff <({ echo "$before_files"; [ $# -eq 0 ] || printf '%s\n' "$@"; } | sort) <(prefix_files) ||
    gui_fail "the prefix differs from before the installation (above)"
  [ -z "$(key_text "$uninstall_key")" ] || gui_fail "the entry among the installed programs stayed"
}

# Paweł types a folder in Cyrillic: neither his name nor the folder fits the code page, so setup.log is
# written in UTF-8.
export LC_ALL=C.UTF-8
use_user Paweł
begin pawel
[ -d "$prefix/drive_c/users/Paweł" ] || gui_fail "the prefix has no profile of Paweł: $(ls "$prefix/drive_c/users")"
before_files=$(prefix_files)
to_destination_page
enter_text 390 322 'C:\Программы\Quorvel'
destination_to_ready_page
install_and_finish
end
program="$prefix/drive_c/Программы/Quorvel"
windows='C:\Программы\Quorvel\'
check_files "$program"
check_log "$program" "$windows" "$settings" Quorvel UTF-8
check_links "$group" "$windows"
check_entry "$windows"
uninstaller_program="${windows}Uninstaller.exe"
uninstall_completely drive_c/Программы
echo "Paweł, a typed folder: every check passed"

# Иван picks a folder on his desktop with the folder picker: its name is typed in the tree by its
# first letters.
use_user Иван
begin ivan
before_files=$(prefix_files)
mkdir -p "$desktop/Quorvel Пикник"
to_destination_page
gui_click_once 509 354 # Browse...
gui_window BrowseDirDialog 239 228
gui_keys End
gui_click 58 17 picker-desktop
gui_type 'Quorvel '
gui_click 65 216 picker-closed # OK
gui_window "Quorvel Setup" 640 510
gui_settle destination-picked
destination_to_ready_page
install_and_finish
end
program="$desktop/Quorvel Пикник"
windows='C:\users\Иван\Desktop\Quorvel Пикник\'
check_files "$program"
check_log "$program" "$windows" "$settings" Quorvel UTF-8
check_links "$group" "$windows"
check_entry "$windows"
uninstaller_program="${windows}Uninstaller.exe"
uninstall_completely
echo "Иван, a picked folder: every check passed"

# On a Japanese system, "能" and "表" are 0x94 0x5C and 0x95 0x5C in the code page: names that end in
# them must not be taken for names that end in a backslash. Everything fits the code page, so setup.log
# is written in it.
export LC_ALL=ja_JP.UTF-8
use_user "$(id -un)"
yes_button='はい(&Y)'
begin japanese
before_files=$(prefix_files)
to_destination_page
enter_text 390 322 'C:\機能'
gui_click 340 495 start-menu
enter_text 390 370 'データ表'
gui_settle group-typed
gui_click 340 495 tasks
gui_click 243 352 no-music
gui_click 340 495 ready
install_and_finish
end
program="$prefix/drive_c/機能"
windows='C:\機能\'
group="${group%/Quorvel}/データ表"
check_files "$program"
check_log "$program" "$windows" "$settings" データ表 CP932
check_links "$group" "$windows" windows-932
check_entry "$windows"
uninstaller_program="${windows}Uninstaller.exe"
uninstall_completely
echo "a Japanese system: every check passed"
