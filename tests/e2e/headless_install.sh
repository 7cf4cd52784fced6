#!/usr/bin/env bash
# A complete installation, run without any window in a fresh Wine prefix, checked from outside: the
# files, setup.log byte for byte, the links through lnkinfo, the registry through reg.exe, the page
# the browser was asked to open. Before it, folders of the system reached through links are refused.
# What the installation made is summed up in WORK/result.txt; another build's summary, if given, must
# be the same.
#   headless_install.sh WORK WINE_RUN PAYLOAD_EXE HEADLESS_INSTALL_EXE URL_RECORDER_EXE [RESULT_TO_MATCH]
set -euo pipefail
work=$1 run=$2 payload=$3 install=$4 recorder=$5 to_match=${6:-}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$(dirname "$run")/e2e-wine/prefix
home=$(dirname "$prefix")/home
"$run" --stop
rm -rf "$work" "$prefix" "$home"
mkdir -p "$work/stage" "$work/source"
trap '"$run" --stop' EXIT
"$run" --start

# Bytes that look random but are the same in every run, so that two builds' installations compare.
bytes() { # COUNT SEED
  head -c "$1" /dev/zero | openssl enc -aes-128-ctr -nosalt -K "$(printf %032x "$2")" -iv 0
}
bytes 300000 1 >"$work/stage/Quorvel.exe"
printf 'Quorvel\r\n' >"$work/stage/readme.txt"
: >"$work/stage/empty.dat"
bytes 70000 2 >"$work/stage/Uninstaller.exe"
"$run" "$payload" create "$(winpath "$work/source/Setup.dat")" -C "$(winpath "$work/stage")" \
  Quorvel.exe readme.txt empty.dat
"$run" "$payload" create "$(winpath "$work/source/Uninstaller.dat")" -C "$(winpath "$work/stage")" Uninstaller.exe

# The browser is a recorder: nothing real is opened. It also records who opened the page.
browser="\"$(winpath "$recorder")\" \"$(winpath "$work/opened.txt")\" \"%1\" \"$(winpath "$work/openers.txt")\""
for scheme in http https; do
  "$run" --again-if-not-started reg.exe add "HKCR\\$scheme\\shell\\open\\command" /ve /f /d "$browser" >/dev/null
done

query() { "$run" --again-if-not-started reg.exe query "$@" | tr -d '\r'; }

# Folders of the system reached through symbolic links made from Linux (which Wine shows as folders with a
# reparse point) are refused by the run, naming where they lead, before anything is made.
ln -s windows "$prefix/drive_c/QuorvelToWindows"
ln -s 'Program Files' "$prefix/drive_c/QuorvelToPrograms"
ln -s . "$prefix/drive_c/QuorvelToRoot"
refused=(
  'C:\QuorvelToWindows\Quorvel' '(which is "C:\windows\Quorvel\"): it is the Windows folder or a folder inside it.'
  'C:\QuorvelToPrograms' '(which is "C:\Program Files\"): it is a folder of the system'
  'C:\QuorvelToRoot' '(which is "C:\"): it is the root of a drive or share.'
)
for ((i = 0; i < ${#refused[@]}; i += 2)); do
  status=0
  (cd "$work/source" && "$run" "$install" --program-folder "${refused[i]}") 2>"$work/refused.txt" || status=$?
  [ $status -eq 1 ] && grep -qF "Setup cannot install into \"${refused[i]}\\\" ${refused[i + 1]}" "$work/refused.txt" ||
    fail "${refused[i]}: the run ended with $status and said: $(cat "$work/refused.txt")"
done
for path in windows/Quorvel "Program Files/Quorvel.exe" "Program Files/setup.log" Quorvel.exe setup.log \
  "users/All Users/Application Data/Braxhollow" "ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"; do
  [ ! -e "$prefix/drive_c/$path" ] || fail "a refused run made C:\\$path"
done
! query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' >/dev/null 2>&1 ||
  fail "a refused run made the entry among the installed programs"
rm "$prefix/drive_c/QuorvelToWindows" "$prefix/drive_c/QuorvelToPrograms" "$prefix/drive_c/QuorvelToRoot"
echo "folders of the system through links: every check passed"

(cd "$work/source" && "$run" "$install" --associate --start-page)

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
for name in Quorvel.exe readme.txt empty.dat Uninstaller.exe; do
  cmp "$work/stage/$name" "$program/$name" || fail "$name differs"
done
[ "$(cd "$program" && ls | sort | tr '\n' ' ')" = "Quorvel.exe Uninstaller.exe empty.dat readme.txt setup.log " ] ||
  fail "unexpected files: $(ls "$program")"
[ -d "$prefix/drive_c/users/All Users/Application Data/Braxhollow/Quorvel" ] || fail "no settings folder"

printf '%s\r\n' "Program Name:" "Quorvel" "Program folder:" 'C:\Program Files\Braxhollow\Quorvel\' \
  "Settings folder:" 'C:\users\All Users\Application Data\Braxhollow\Quorvel\' "Extension:" "xxx" \
  "Is extension associated:" "-1" "Start menu folder:" "Quorvel" "Current user:" "$(id -un)" >"$work/setup.log"
cmp "$work/setup.log" "$program/setup.log" || fail "setup.log differs"

source "$(dirname "$0")/links.sh"
folder='C:\Program Files\Braxhollow\Quorvel\'
# An administrator's installation is for all users: its links are where every user sees them.
group="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
link_desktop="$prefix/drive_c/users/Public/Desktop"
check_link "$group/Quorvel.lnk" "${folder}Quorvel.exe" "$folder"
check_link "$group/Uninstall Quorvel.lnk" "${folder}Uninstaller.exe" "$folder"
check_link "$link_desktop/Quorvel.lnk" "${folder}Quorvel.exe" "$folder"
[ ! -e "$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvel" ] &&
  [ ! -e "$prefix/drive_c/users/$(id -un)/Desktop/Quorvel.lnk" ] || fail "links were made for the user alone"

query 'HKCR\.xxx' /ve | grep -q 'REG_SZ *xxxfile$' || fail "no .xxx association"
query 'HKCR\xxxfile\DefaultIcon' /ve | grep -qF 'C:\Program Files\Braxhollow\Quorvel\Quorvel.exe,0' ||
  fail "no icon"
query 'HKCR\xxxfile\shell\open\command' /ve |
  grep -qF '"C:\Program Files\Braxhollow\Quorvel\Quorvel.exe" "%1"' || fail "no open command"
query 'HKCU\Software\Microsoft\Internet Explorer\Main' /v 'Start Page' |
  grep -q 'REG_SZ *www.braxhollow.example$' || fail "no start page"

for _ in $(seq 100); do [ -s "$work/opened.txt" ] && break; sleep 0.2; done
[ "$(tr -d '\r' <"$work/opened.txt")" = "https://video.braxhollow.example/quorvel-celebration" ] ||
  fail "the browser was asked for: $(cat "$work/opened.txt" 2>/dev/null)"
# Wine's every program is an elevated administrator: the page is opened by the desktop's Explorer or
# with a standard user's rights, never by the run with its own.
opener=$(tr -d '\r' <"$work/openers.txt")
case $opener in
explorer.exe\ * | *\ user) ;;
*) fail "the page was opened by: $opener" ;;
esac
echo "headless installation: every check passed"

# Every file below the program and settings folders, the program group and the public desktop with its
# digest, every link's fields, and the keys that the run wrote.
folders=("Program Files/Braxhollow" "users/All Users/Application Data/Braxhollow"
  "ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel" "users/Public/Desktop")
{
  (cd "$prefix/drive_c" && find -L "${folders[@]}" -printf '%y %p\n' | sort)
  (cd "$prefix/drive_c" && find -L "${folders[@]}" -type f ! -name '*.lnk' -print0 | sort -z | xargs -0 sha256sum)
  for link in "$group/Quorvel.lnk" "$group/Uninstall Quorvel.lnk" "$link_desktop/Quorvel.lnk"; do
    info=$(lnkinfo "$link")
    for field in "Local path" "Working directory" "Command line arguments" "Description" "Icon location"; do
      echo "${link#"$prefix"/}: $field: $(link_field "$info" "$field")"
    done
  done
  for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' 'HKCR\.xxx' 'HKCR\xxxfile'; do
    query "$key" /s | grep -v 'InstallDate\|^$'
  done
  query 'HKCU\Software\Microsoft\Internet Explorer\Main' /v 'Start Page' | grep -v '^$'
} >"$work/result.txt"
if [ -n "$to_match" ]; then
  [ -f "$to_match" ] || fail "no result of the other build to compare with: $to_match"
  diff "$to_match" "$work/result.txt" || fail "the installation differs from the other build's (above: < other, > this)"
  echo "the same installation as the other build's: every check passed"
fi

# A disk that fills up: the run's process gets a file size limit (and ignores the signal it would bring),
# so a write beyond it fails as on a full disk. Over the installation above, a payload with a file larger
# than the limit fails, says so, and leaves every file of the prefix and the entry as they were.
mkdir -p "$work/full"
head -c 3000000 /dev/urandom >"$work/stage/large.dat"
"$run" "$payload" create "$(winpath "$work/full/Setup.dat")" -C "$(winpath "$work/stage")" \
  Quorvel.exe readme.txt large.dat
cp "$work/source/Uninstaller.dat" "$work/full/"
digests() {
  (cd "$prefix" && find drive_c -path drive_c/windows -prune -o -path '*/Temp' -prune -o -type f -print0 |
    sort -z | xargs -0 md5sum)
}
before=$(digests)
before_entry=$(query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel')
status=0
(cd "$work/full" && trap '' XFSZ && ulimit -f 1000 && "$run" "$install" --associate) 2>"$work/full.txt" ||
  status=$?
[ $status -ne 0 ] || fail "the run on a full disk succeeded"
grep -qiE 'write error|disk|space' "$work/full.txt" || fail "the message does not name a full disk: $(cat "$work/full.txt")"
diff <(echo "$before") <(digests) || fail "the failed run changed the prefix's files (above)"
[ "$(query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel')" = "$before_entry" ] ||
  fail "the failed run changed the entry among the installed programs"
echo "a full disk: every check passed"
