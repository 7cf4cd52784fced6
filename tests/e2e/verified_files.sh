#!/usr/bin/env bash
# A setup.exe made by "payload dist" vouches for the files beside it, checked from outside:
# - signed with the throw-away CA of payload.sign: the signature and the digests verify, and it installs
#   by clicks; meanwhile another program can neither write, delete nor rename a checked file, and the
#   installation matches the archives byte for byte;
# - one byte changed in each of the three files, and Setup.dat cut short: setup names the file with its path
#   before any page (after the splash's INSTALL!, then in the logs of very silent runs), ends with 1603, and
#   nothing is written (files and entries compared before and after);
# - the kit's setup.exe, with no digests, installs other valid archives as before.
#   verified_files.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE HOST_PAYLOAD SIGNING_FOLDER
#                     TRY_CHANGE_EXE
set -euo pipefail
payload=$7 signing=$8 try_change=$9
source "$(dirname "$0")/wizard_steps.sh" "$@"

entries() {
  query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' || true
  query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' || true
}

# A signed distribution of the real product, made with the key of payload.sign.
rm -rf "$work"
mkdir -p "$work"
"$payload" dist --programs "$kit" --sign "$signing/vendor.pfx" --password-file "$signing/password.txt" \
  "$stage/Setup.dat" "$dist/license.txt" "$work/signed-dist" >"$work/dist.txt" 2>&1 ||
  fail "payload dist --sign failed: $(cat "$work/dist.txt")"
osslsigncode verify -CAfile "$signing/ca.crt" -in "$work/signed-dist/setup.exe" >"$work/verify.txt" 2>&1 ||
  fail "the signature of setup.exe does not verify: $(cat "$work/verify.txt")"
"$payload" verify "$work/signed-dist" >/dev/null || fail "payload verify refuses the signed distribution"

# Installed by clicks from it; on the ready page, the checked files resist another program.
dist=$work/signed-dist
begin signed
to_ready_page
for file in Setup.dat Uninstaller.dat license.txt; do
  status=0
  said=$("$run" "$try_change" "$(winpath "$work/signed/dist/$file")" | tr -d '\r') || status=$?
  [ $status -eq 0 ] || fail "$file could be changed while setup held it: $said"
  for attempt in "open for writing" delete rename; do
    grep -q "^$attempt: refused" <<<"$said" || fail "$file: $attempt was not refused: $said"
  done
done
install_and_finish
end
# Byte for byte the checked archives' files (the uninstaller signed with the rest).
program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
mkdir "$work/unpacked"
"$payload" extract "$work/signed-dist/Uninstaller.dat" "$work/unpacked"
cmp "$stage/Setup.dat/Quorvel.exe" "$program/Quorvel.exe" && cmp "$work/unpacked/Uninstaller.exe" "$program/Uninstaller.exe" ||
  fail "the installation differs from the checked archives"
echo "signed and held: every check passed"

# Each file that differs: named before any page, nothing written.
before_files=$(prefix_digests)
before_entries=$(entries)
damages=(Setup.dat byte Uninstaller.dat byte license.txt byte Setup.dat cut)
for ((i = 0; i < ${#damages[@]}; i += 2)); do
  file=${damages[i]}
  rm -rf "$work/damaged"
  cp -r "$dist" "$work/damaged"
  if [ "${damages[i + 1]}" = cut ]; then
    truncate -s -1 "$work/damaged/$file"
  else
    printf '\x5a' | dd of="$work/damaged/$file" bs=1 seek=40 conv=notrunc status=none
    cmp -s "$dist/$file" "$work/damaged/$file" &&
      printf '\x5b' | dd of="$work/damaged/$file" bs=1 seek=40 conv=notrunc status=none
  fi
  log_switch="/LOG=$(winpath "$work/damaged.log")"
  if [ $i -eq 0 ]; then
    # Shown to a person once: the splash's INSTALL! leads to the message, and no further.
    (cd "$work" && exec "$run" "$(winpath "$work/damaged/setup.exe")" "$log_switch") &
    setup=$!
    gui_window "Quorvel Setup" 514 327
    xdotool mousemove "$((gui_left + 243))" "$((gui_top + 312))" click 1 # INSTALL!
    gui_wait_for "Quorvel Setup" "^Static"$'\t1\t1\t'"$file is not the file this setup was made with\\. Download"
    # The box has no owner to take the keyboard from: it is given the focus, then OK is pressed.
    deadline=$((SECONDS + 60))
    while kill -0 "$setup" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || fail "the message about $file stayed"
      for box in $(xdotool search --onlyvisible --name '^Quorvel Setup$' 2>/dev/null); do
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
      done
      sleep 1
    done
    end 1603
  else
    status=0
    (cd "$work" && "$run" "$(winpath "$work/damaged/setup.exe")" /VERYSILENT /SUPPRESSMSGBOXES "$log_switch") ||
      status=$?
    [ $status -eq $((1603 % 256)) ] || fail "setup with a changed $file ended with $status"
    grep -qF "$file is not the file this setup was made with. Download the complete setup again." \
      "$work/damaged.log" || fail "the log does not name $file: $(cat "$work/damaged.log")"
  fi
  grep -qF "\"$(winpath "$work/damaged/$file")\"" "$work/damaged.log" ||
    fail "the refusal does not name the file's path: $(cat "$work/damaged.log")"
  [ "$(prefix_digests)" = "$before_files" ] && [ "$(entries)" = "$before_entries" ] ||
    fail "setup with a changed $file wrote something"
done
echo "changed files: every check passed"

# The kit's setup.exe beside other archives: installed as before, without any check.
mkdir -p "$work/other-stage"
cp "$stage/Setup.dat/Quorvel.exe" "$work/other-stage/"
printf 'another file\r\n' >"$work/other-stage/notes.txt"
"$payload" create "$work/other.dat" -C "$work/other-stage" Quorvel.exe notes.txt
begin kit "$work/other.dat"
to_ready_page
install_and_finish
end
cmp "$work/other-stage/notes.txt" "$prefix/drive_c/Program Files/Braxhollow/Quorvel/notes.txt" ||
  fail "the kit's setup.exe did not install the other archive"
echo "the kit's setup.exe: every check passed"
