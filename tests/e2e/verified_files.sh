#!/usr/bin/env bash
# A setup.exe made by "payload dist" vouches for the files beside it, checked from outside:
# - signed with the throw-away CA of payload.sign: the signature and the digests verify, and it installs
#   by clicks; meanwhile another program can neither write, delete nor rename a checked file, and the
#   installation matches the archives byte for byte;
# - Setup.dat rewritten in place with another valid archive while setup waits on its first page (as a
#   file server may change what a handle on this machine holds): the run refuses it at its first block
#   with the message that names it, ends with 1603, and the installation and its entries stay as they were;
# - one byte changed in each of the three files (in the last block of Uninstaller.dat), and Setup.dat cut
#   short: very silent runs name the file with its path in their logs, end with 1603, and nothing is
#   written (files and entries compared before and after); payload verify names the block;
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

# Setup.dat rewritten under the held handle while the wizard waits on its welcome page: another valid
# archive, with another Quorvel.exe, over the same file. Linux ignores what Windows' sharing denies, as a
# file server would.
before_files=$(prefix_digests)
before_entries=$(entries)
mkdir -p "$work/attack-stage"
printf 'not the vendor'"'"'s program\r\n' >"$work/attack-stage/Quorvel.exe"
"$payload" create "$work/attack.dat" -C "$work/attack-stage" Quorvel.exe
begin_in_this_prefix rewritten
gui_click 243 312 welcome # INSTALL!
gui_window "Quorvel Setup" 640 510
dd if="$work/attack.dat" of="$work/rewritten/dist/Setup.dat" conv=notrunc status=none
cmp -s -n "$(stat -c %s "$work/attack.dat")" "$work/attack.dat" "$work/rewritten/dist/Setup.dat" ||
  fail "Setup.dat was not rewritten"
welcome_to_ready_page
# Install: the message, and no further.
gui_click_once 340 495
gui_wait_for "Quorvel Setup" "Setup.dat is not the file this setup was made with\\. Download"
answer_setup_box "Setup.dat is not the file this setup was made with"
end 1603
[ "$(prefix_digests)" = "$before_files" ] && [ "$(entries)" = "$before_entries" ] ||
  fail "setup with a rewritten Setup.dat changed the installation"
echo "rewritten while held: every check passed"

# Each file that differs, very silently: named in the log, nothing written.
damages=(Setup.dat first Uninstaller.dat last license.txt first Setup.dat cut)
for ((i = 0; i < ${#damages[@]}; i += 2)); do
  file=${damages[i]}
  rm -rf "$work/damaged"
  cp -r "$dist" "$work/damaged"
  size=$(stat -c %s "$dist/$file")
  case ${damages[i + 1]} in
  cut) truncate -s -1 "$work/damaged/$file" ;;
  first) offset=40 ;;
  last) offset=$((size - 10)) ;;
  esac
  if [ "${damages[i + 1]}" != cut ]; then
    printf '\x5a' | dd of="$work/damaged/$file" bs=1 seek=$offset conv=notrunc status=none
    cmp -s "$dist/$file" "$work/damaged/$file" &&
      printf '\x5b' | dd of="$work/damaged/$file" bs=1 seek=$offset conv=notrunc status=none
  fi
  log_switch="/LOG=$(winpath "$work/damaged.log")"
  status=0
  (cd "$work" && "$run" "$(winpath "$work/damaged/setup.exe")" /VERYSILENT /SUPPRESSMSGBOXES "$log_switch") ||
    status=$?
  [ $status -eq $((1603 % 256)) ] || fail "setup with a changed $file ended with $status"
  grep -qF "$file is not the file this setup was made with. Download the complete setup again." \
    "$work/damaged.log" || fail "the log does not name $file: $(cat "$work/damaged.log")"
  grep -qF "\"$(winpath "$work/damaged/$file")\"" "$work/damaged.log" ||
    fail "the refusal does not name the file's path: $(cat "$work/damaged.log")"
  [ "$(prefix_digests)" = "$before_files" ] && [ "$(entries)" = "$before_entries" ] ||
    fail "setup with a changed $file wrote something"
  said=$("$payload" verify "$work/damaged" 2>&1) && fail "payload verify passed a changed $file"
  grep -qF "$file" <<<"$said" || fail "payload verify does not name $file: $said"
  if [ "${damages[i + 1]}" = last ]; then
    grep -Eq "its block ([0-9]+) of \1, at byte [0-9]+, differs" <<<"$said" || fail "payload verify names no block: $said"
  fi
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
