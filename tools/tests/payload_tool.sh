#!/usr/bin/env bash
# Checks the payload tool from the outside: help and usage errors, create/list/extract, determinism and
# the refusal of names that extraction would refuse.
# Usage: payload_tool.sh WORKDIR PAYLOAD-COMMAND...   (the command may start with an emulator)
set -euo pipefail
work=$1
shift
payload=("$@")
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  echo "--- stdout:" >&2
  cat out.txt >&2
  echo "--- stderr:" >&2
  cat err.txt >&2
  exit 1
}
# Runs the tool; leaves its exit status in $status and its output, without CRs, in out.txt and err.txt.
run() {
  status=0
  "${payload[@]}" "$@" >out.raw 2>err.raw || status=$?
  tr -d '\r' <out.raw >out.txt
  tr -d '\r' <err.raw >err.txt
}
expect() {
  local want=$1
  shift
  run "$@"
  [ "$status" -eq "$want" ] || fail "payload $* exited with $status, expected $want"
}

expect 0 --help
grep -q 'payload create ARCHIVE' out.txt || fail "--help does not document create"
expect 2
expect 2 frobnicate
expect 2 create only.dat
expect 2 create x.dat -l 10 a
expect 2 extract x.dat
mkdir -p src/bin
printf 'first file\n' >src/a.txt
: >src/empty
head -c 3000 /dev/urandom >src/bin/app.exe

expect 0 create one.dat -C src a.txt empty bin/app.exe
[ ! -s err.txt ] || fail "create wrote to stderr"
expect 0 create two.dat -C src ./a.txt empty bin//app.exe
cmp -s one.dat two.dat || fail "the same files gave different archives"
expect 0 create tree.dat -C src .
cmp -s one.dat tree.dat && fail "a folder should add its files in name order (a.txt, bin\\app.exe, empty)"
expect 0 create tree2.dat -C src .
cmp -s tree.dat tree2.dat || fail "the same folder gave different archives"

expect 0 list one.dat
printf '%12d  %s\n' 11 a.txt 0 empty 3000 'bin\app.exe' >want.txt
diff want.txt out.txt >/dev/null || fail "list shows the wrong entries"
expect 0 list tree.dat
printf '%12d  %s\n' 11 a.txt 3000 'bin\app.exe' 0 empty >want.txt
diff want.txt out.txt >/dev/null || fail "a folder is not added in name order"

[ ! -s err.txt ] || fail "list wrote to stderr though it is not a terminal"
mkdir -p out/bin
expect 0 extract one.dat out
[ ! -s err.txt ] || fail "extract wrote to stderr though it is not a terminal"
for f in a.txt empty bin/app.exe; do cmp -s "src/$f" "out/$f" || fail "$f differs after extraction"; done
mkdir nobin
expect 0 extract one.dat nobin
cmp -s src/bin/app.exe nobin/bin/app.exe || fail "the missing sub-folder is not made by extraction"

expect 0 create fast.dat -C src -l 0 a.txt
expect 0 list fast.dat

head -c 20 one.dat >cut.dat
expect 1 list cut.dat
grep -q 'Stream read error' err.txt || fail "a cut archive is not reported"
expect 1 list missing.dat
grep -q 'Cannot open file "missing.dat"' err.txt || fail "a missing archive is not reported"

for name in ../a.txt /a.txt a:b 'x|y' 'q?' aux con.txt 'bin/../a.txt' 'bin/com1.txt'; do
  expect 1 create refused.dat -C src "$name"
  grep -q 'Refused file name' err.txt || fail "the name $name is not refused"
  [ ! -e refused.dat ] || fail "an archive was written although $name was refused"
done
# Found in a folder rather than given as an argument: the name reaches the tool as the file system has it.
mkdir -p accented
printf 'menu\n' >"accented/caf$(printf '\303\251').txt"
expect 1 create accented.dat -C accented .
grep -q 'outside ASCII' err.txt || fail "a name outside ASCII is not refused"
[ ! -e accented.dat ] || fail "an archive was written although a name outside ASCII was refused"
expect 1 create twice.dat -C src a.txt ./a.txt
grep -q 'same name when case is ignored' err.txt || fail "a name given twice is not refused"
# On a terminal, a line of bytes and percent, rewritten in place (checked for the native tool only).
if [ ${#payload[@]} -eq 1 ]; then
  head -c 2000000 /dev/urandom >src/large.bin
  expect 0 create large.dat -C src -l 1 large.bin
  mkdir -p large
  script -qec "$(printf '%q ' "${payload[0]}" extract large.dat large)" /dev/null >tty.txt </dev/null ||
    fail "extract on a terminal failed: $(cat tty.txt)"
  grep -qE $'\r[0-9]+ of [0-9]+ bytes \(100%\)' tty.txt ||
    fail "no progress line on a terminal: $(od -c tty.txt | head)"
  cmp -s src/large.bin large/large.bin || fail "large.bin differs after extraction"
fi
echo "payload tool: all checks passed"
