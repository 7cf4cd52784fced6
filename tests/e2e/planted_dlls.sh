#!/usr/bin/env bash
# DLLs named like system ones, left beside setup.exe as a web page may leave them in the Downloads folder,
# and beside the installed Uninstaller.exe: a clicked installation and uninstallation load none of them.
# Wine prefers its own copies of system DLLs, so a planted one would never load and this test could not
# fail: the names are set native-first, which makes Wine search the program's folder as Windows does.
# Two probes show first that a planted DLL is then loaded by a program that does not restrict its DLL
# search, or that imports it.
#   planted_dlls.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE PLANTED_FOLDER DLL_PROBE_EXE
#                   DWM_IMPORTER_EXE NAME...
set -euo pipefail
source "$(dirname "$0")/wizard_steps.sh" "$@"
planted=$7 probe=$8 importer=$9
shift 9
names=("$@")

QUORVEL_DLL_OVERRIDES="$(IFS=,; echo "${names[*]}")=n,b"
export QUORVEL_DLL_OVERRIDES
dlls=("${names[@]/%/.dll}")
# The markers left by planted DLLs that were loaded, each naming the program that loaded it.
markers() { find "$@" -name '*.dll.loaded' -printf '%p: ' -exec iconv -f UTF-16LE -t UTF-8 {} \; 2>/dev/null; }

probes=$work/probes
"$run" --stop
rm -rf "$prefix" "$root/home" "$root/drive_d" "$work"
mkdir -p "$probes"
"$run" --start
cp "$planted"/*.dll "$probe" "$importer" "$probes/"

(cd "$probes" && "$run" "$(basename "$probe")" "${dlls[@]}")
for dll in "${dlls[@]}"; do
  [ -e "$probes/$dll.loaded" ] || fail "$dll beside a program that does not restrict its search was not loaded"
done
rm "$probes"/*.loaded
(cd "$probes" && "$run" "$(basename "$importer")") || true
[ -e "$probes/dwmapi.dll.loaded" ] || fail "dwmapi.dll beside a program that imports it was not loaded"
rm "$probes"/*.loaded
(cd "$probes" && "$run" "$(basename "$probe")" --restricted "${dlls[@]}")
[ -z "$(markers "$probes")" ] || fail "loaded despite the restriction: $(markers "$probes")"
echo "probes: the planted DLLs load beside a program without the restriction, and not with it"

dist_extras=("$planted"/*.dll)
begin planted
to_ready_page
install_and_finish
end
program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
check_files "$program"
cp "$planted"/*.dll "$program/"
uninstall
[ ! -e "$program/Uninstaller.exe" ] || fail "the uninstaller did not run: $report"
found=$(markers "$work" "$prefix/drive_c")
[ -z "$found" ] || fail "planted DLLs were loaded: $found"
echo "setup.exe and Uninstaller.exe loaded none of: ${dlls[*]}"
