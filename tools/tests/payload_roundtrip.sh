#!/usr/bin/env bash
# Round-trips a folder tree with sub-folders through "payload create" and "payload extract".
# Usage: payload_roundtrip.sh WORKDIR PAYLOAD-COMMAND...   (the command may start with an emulator)
set -euo pipefail
work=$1
shift
payload=("$@")
rm -rf "$work"
mkdir -p "$work"
cd "$work"

mkdir -p tree/bin/plugins tree/docs/en tree/docs/de tree/data
printf 'Quorvel\r\n' >tree/readme.txt
: >tree/data/empty.cfg
head -c 700000 /dev/urandom >tree/bin/app.exe
seq 1 200000 >tree/data/numbers.txt
for lang in en de; do awk -v l="$lang" 'BEGIN { for (i = 0; i < 5000; i++) print "manual " l " page " i }' >"tree/docs/$lang/manual.txt"; done
head -c 65536 /dev/zero >tree/bin/plugins/zeros.bin
head -c 61441 /dev/urandom >tree/bin/plugins/odd.bin

"${payload[@]}" create tree.dat -C tree .
mkdir target
"${payload[@]}" extract tree.dat target
diff -r tree target
# A second extraction overwrites the files with the same content.
"${payload[@]}" extract tree.dat target/
diff -r tree target
echo "payload round trip: tree restored"
