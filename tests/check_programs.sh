#!/usr/bin/env bash
# Fails when a shipped program could run someone else's code or does not ask for the rights it needs:
# - its import table names a DLL that Windows may take from the program's own folder: only the system's
#   KnownDLLs (always loaded from the system folder) and comctl32 (bound to the system's version 6 by the
#   manifest) are allowed; any other DLL must be loaded after the program has restricted the DLL search
#   to the system folder;
# - it has no manifest asking for the highest rights its user has (an administrator confirms once and
#   installs for all users; a standard user runs unprompted; without a level, Windows' installer
#   detection guesses one for programs named like setup.exe or Uninstaller.exe).
#   check_programs.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
allowed=(advapi32 comctl32 comdlg32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 ws2_32)
allowed=" ${allowed[*]/%/.dll} "
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^\tDLL Name: //p')
  [ -n "$dlls" ] || { echo "$program: no import table found"; status=1; continue; }
  while read -r dll; do
    if [[ "$allowed" != *" ${dll,,} "* ]]; then
      echo "$program imports $dll, which Windows may take from the program's folder"
      status=1
    fi
  done <<<"$dlls"
  echo "$program imports: $(echo $dlls)"
  if ! grep -aq 'requestedExecutionLevel level="highestAvailable"' "$program"; then
    echo "$program has no manifest that asks for its user's highest rights"
    status=1
  fi
done
exit $status
