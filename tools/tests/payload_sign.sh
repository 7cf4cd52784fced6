#!/usr/bin/env bash
# Signs the real programs of a distribution with the Linux payload tool and a throw-away CA made here:
# the password from a file and from PAYLOAD_SIGN_PASSWORD, both signatures accepted by osslsigncode
# against that CA; a wrong password or a missing osslsigncode fails and leaves no part of a distribution.
# Usage: payload_sign.sh WORKDIR PAYLOAD KIT   (KIT holds setup.exe and Uninstaller.exe)
set -euo pipefail
work=$1
payload=$2
kit=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
quiet() {
  "$@" >log.txt 2>&1 || fail "$* failed: $(cat log.txt)"
}

# A password with a blank: it must reach osslsigncode whole.
printf 'correct horse\n' >password.txt
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj '/CN=Quorvel Test CA' \
  -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign
quiet openssl req -newkey rsa:2048 -nodes -keyout vendor.key -out vendor.csr -subj '/CN=Quorvel Test Vendor'
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >vendor.ext
quiet openssl x509 -req -in vendor.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile vendor.ext \
  -out vendor.crt
quiet openssl pkcs12 -export -inkey vendor.key -in vendor.crt -certfile ca.crt -passout file:password.txt \
  -out vendor.pfx

mkdir product
printf 'main program\n' >product/Quorvel.exe
printf 'license\r\n' >license.txt
kit_sums=$(cd "$kit" && sha256sum setup.exe Uninstaller.exe)

signed() { # PROGRAM
  osslsigncode verify -CAfile ca.crt -in "$1" >verify.txt 2>&1 || fail "$1 has no valid signature: $(cat verify.txt)"
}
# The signature covers setup.exe with the digests of the other files filled in.
check_signed() { # OUT_DIR
  signed "$1/setup.exe"
  quiet "$payload" verify "$1"
  mkdir "$1-unpacked"
  quiet "$payload" extract "$1/Uninstaller.dat" "$1-unpacked"
  signed "$1-unpacked/Uninstaller.exe"
}

quiet "$payload" dist --programs "$kit" --sign vendor.pfx --password-file password.txt product license.txt by-file
check_signed by-file
# The real setup.exe vouches for each block of 64 KiB: a bit changed in the last one of Uninstaller.dat
# is named with that block.
cp -r by-file damaged
size=$(stat -c %s damaged/Uninstaller.dat)
blocks=$(((size + 65535) / 65536))
perl -e 'open(my $f, "+<:raw", $ARGV[0]) or die; seek($f, -1, 2); read($f, my $b, 1); seek($f, -1, 2);
  print $f chr(ord($b) ^ 1)' damaged/Uninstaller.dat
status=0
"$payload" verify damaged >log.txt 2>&1 || status=$?
[ $status -eq 1 ] && grep -qx "payload: Uninstaller.dat is not the file this setup was made with: its block $blocks of \
$blocks, at byte $(((blocks - 1) * 65536)), differs: \"damaged/Uninstaller.dat\"" log.txt ||
  fail "verify does not name the last block of Uninstaller.dat ($status): $(cat log.txt)"
PAYLOAD_SIGN_PASSWORD='correct horse' quiet "$payload" dist --programs "$kit" --sign vendor.pfx product license.txt \
  by-environment
check_signed by-environment
[ "$(cd "$kit" && sha256sum setup.exe Uninstaller.exe)" = "$kit_sums" ] || fail "the kit's programs were changed"

# Failures: exit status 1, the file and the likely cause named, no output folder made and none of the
# distribution's files in one that was there; no work folder left.
printf 'wrong\n' >wrong.txt
mkdir earlier
printf 'notes\n' >earlier/notes.txt
failed() { # REASON OUT_DIR COMMAND...
  local reason=$1 out=$2 status=0
  shift 2
  "$@" >log.txt 2>&1 || status=$?
  [ $status -eq 1 ] || fail "$* exited with $status, expected 1: $(cat log.txt)"
  grep -q -- "$reason" log.txt || fail "$* does not say: $reason; it said: $(cat log.txt)"
  if [ "$out" = earlier ]; then
    [ "$(ls -A earlier)" = notes.txt ] || fail "$* changed the folder earlier: $(ls -A earlier)"
  else
    [ ! -e "$out" ] || fail "$* left $out behind: $(ls -A "$out")"
  fi
  ! ls -A | grep -q partial || fail "$* left its work folder: $(ls -A)"
}
failed 'signing "Uninstaller.exe" failed (osslsigncode exit status [0-9]*): check the certificate file and its password' \
  fresh "$payload" dist --programs "$kit" --sign vendor.pfx --password-file wrong.txt product license.txt fresh
failed 'signing "Uninstaller.exe" failed (osslsigncode exit status [0-9]*): check the certificate file and its password' \
  earlier env PAYLOAD_SIGN_PASSWORD=wrong "$payload" dist --programs "$kit" --sign vendor.pfx product license.txt earlier
failed 'osslsigncode was not found; install it' \
  fresh env PATH=/nonexistent "$payload" dist --programs "$kit" --sign vendor.pfx --password-file password.txt \
  product license.txt fresh
echo "payload signing: all checks passed"
