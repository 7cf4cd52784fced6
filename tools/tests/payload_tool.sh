#!/usr/bin/env bash
# Checks the payload tool from the outside: help and usage errors, create/list/extract, determinism,
# the refusal of names that extraction would refuse and of links and pipes, and whole distributions made
# by dist.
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
expect 2 create x.dat -l 13 a
expect 2 extract x.dat
expect 2 dist product license.txt
expect 2 dist --frobnicate product license.txt out
expect 2 dist --password-file password.txt product license.txt out
expect 2 dist --sign vendor.pfx --timestamp ftp://timestamp.example product license.txt out
grep -q 'must start with http:// or https://' err.txt || fail "a timestamp server of another scheme is not refused"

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
# dist: a whole distribution from a product with a sub-folder; small stand-ins for the two programs.
mkdir -p product/docs kit
printf 'main program\n' >product/Quorvel.exe
printf 'manual\n' >product/docs/manual.txt
# The stand-in for setup.exe has the room for what vouches for the other files, zeros after a marker.
{ printf 'setup Quorvel digests/2'; head -c 16384 /dev/zero; printf ' end\n'; } >kit/setup.exe
printf 'uninstaller\n' >kit/Uninstaller.exe
printf 'license\r\n' >license.txt
expect 0 dist --programs kit product license.txt dist
[ "$(cd dist && LC_ALL=C ls -A | tr '\n' ' ')" = "Setup.dat Uninstaller.dat license.txt setup.exe " ] ||
  fail "dist holds other files than the distribution's: $(ls -A dist)"
# setup.exe is the program's copy with its room filled, written here from the files themselves: the block
# size (the smallest, 64 KiB, for archives this small), the three sizes, the license's SHA-256, then that of
# each block of Setup.dat and of Uninstaller.dat.
filled_setup() { # DIST: setup.exe's copy with what its room should hold, or a failure
  python3 - "$1" <<'PY'
import hashlib, struct, sys, zlib
folder = sys.argv[1]
setup, uninstaller, license = (open(f"{folder}/{name}", "rb").read() for name in ("Setup.dat", "Uninstaller.dat", "license.txt"))
block = 1 << 16
room = struct.pack("<IQQQ", block, len(setup), len(uninstaller), len(license)) + hashlib.sha256(license).digest()
for archive in (setup, uninstaller):
    room += b"".join(hashlib.sha256(archive[at:at + block]).digest() for at in range(0, len(archive), block))

def entry_starts(archive):  # where each entry's header starts, then where the last stream ends
    count, = struct.unpack_from("<i", archive, 0)
    at, starts = 4, []
    for _ in range(max(count, 0)):
        starts.append(at)
        length, = struct.unpack_from("<i", archive, at)
        at += 4 + length + 4
        stream = zlib.decompressobj()
        stream.decompress(archive[at:])
        at = len(archive) - len(stream.unused_data)
    return starts, at

program = open(f"{folder}/setup.exe", "rb").read()
marker = b"Quorvel digests/2"
found = program.index(marker) + len(marker)
at = found + len(room)
if program[found:at] != room:
    sys.exit("the digests differ")
# Each index: its points' count, then (entry, offset) pairs that name entry starts, the last the end.
for archive in (setup, uninstaller):
    starts, end = entry_starts(archive)
    points, = struct.unpack_from("<I", program, at)
    at += 4
    index = [struct.unpack_from("<IQ", program, at + 12 * i) for i in range(points)]
    at += 12 * points
    if not index or index[0] != (0, 4) or index[-1] != (len(starts), end):
        sys.exit(f"the index {index[:1]}...{index[-1:]} does not begin and end the archive")
    if any(offset != starts[entry] for entry, offset in index[:-1]) or index != sorted(set(index)):
        sys.exit("an index point is no entry's start")
if program[at:found + 16384].strip(b"\0"):
    sys.exit("the room holds more")
sys.stdout.buffer.write(program)
PY
}
filled_setup dist | cmp -s - dist/setup.exe || fail "setup.exe is not the program's copy with the digests"
expect 0 verify dist
grep -q 'every file is the one its setup.exe was made with' out.txt || fail "verify does not say that all is well"

# A distribution whose archives span several blocks: Setup.dat 5, Uninstaller.dat 4 (incompressible data).
mkdir -p large-product large-kit
cp product/Quorvel.exe large-product/
head -c 300000 /dev/urandom >large-product/data.bin
cp kit/setup.exe large-kit/
head -c 200000 /dev/urandom >large-kit/Uninstaller.exe
expect 0 dist --programs large-kit large-product license.txt blocks
filled_setup blocks | cmp -s - blocks/setup.exe || fail "setup.exe of several blocks is not filled as it should be"
expect 0 verify blocks
grep -q 'every file is the one its setup.exe was made with' out.txt || fail "verify does not accept the blocks"
size() { stat -c %s "blocks/$1"; }
S=$(size Setup.dat) U=$(size Uninstaller.dat) L=$(size license.txt) block=65536
ns=$(((S + block - 1) / block)) nu=$(((U + block - 1) / block))
[ "$ns" -eq 5 ] && [ "$nu" -eq 4 ] || fail "the archives span $ns and $nu blocks, not 5 and 4"
last=$(((nu - 1) * block))
# FILE|DAMAGES (operation and argument, in turn)|what verify then says after the file's name. One file is
# damaged: verify names it alone, with its path, and the first block that differs.
not='is not the file this setup was made with:'
sep='[/\]' # Windows writes "\" between folders
cases=(
  "Setup.dat|flip 0|$not its block 1 of $ns, at byte 0, differs"
  "Setup.dat|flip $((block - 1))|$not its block 1 of $ns, at byte 0, differs"
  "Setup.dat|flip $block|$not its block 2 of $ns, at byte $block, differs"
  "Setup.dat|flip $((S - 1)) flip $((2 * block + 7))|$not its block 3 of $ns, at byte $((2 * block)), differs"
  "Setup.dat|cut 1|$not it is $((S - 1)) bytes long instead of $S"
  "Setup.dat|gone -|is missing"
  "Uninstaller.dat|flip $((U - 1))|$not its block $nu of $nu, at byte $last, differs"
  "Uninstaller.dat|flip $last|$not its block $nu of $nu, at byte $last, differs"
  "Uninstaller.dat|flip $((last - 1))|$not its block $((nu - 1)) of $nu, at byte $((last - block)), differs"
  "Uninstaller.dat|grow 1|$not it is $((U + 1)) bytes long instead of $U"
  "Uninstaller.dat|size $last|$not it is $last bytes long instead of $U"
  "Uninstaller.dat|gone -|is missing"
  "license.txt|flip 0|$not its content differs"
  "license.txt|cut 1|$not it is $((L - 1)) bytes long instead of $L"
  "license.txt|grow 1|$not it is $((L + 1)) bytes long instead of $L"
  "license.txt|gone -|is missing"
)
flip() { # FILE OFFSET: one bit of the byte there
  perl -e 'open(my $f, "+<:raw", $ARGV[0]) or die; seek($f, $ARGV[1], 0); read($f, my $b, 1) == 1 or die;
    seek($f, $ARGV[1], 0); print $f chr(ord($b) ^ 1)' "$1" "$2"
}
for case in "${cases[@]}"; do
  IFS='|' read -r file damages said <<<"$case"
  rm -rf damaged
  cp -r blocks damaged
  set -- $damages
  while [ $# -gt 0 ]; do
    case $1 in
    flip) flip "damaged/$file" "$2" ;;
    cut) truncate -s "-$2" "damaged/$file" ;;
    grow) head -c "$2" /dev/zero >>"damaged/$file" ;;
    size) truncate -s "$2" "damaged/$file" ;;
    gone) rm "damaged/$file" ;;
    esac
    shift 2
  done
  expect 1 verify damaged
  want=$(printf '%s' "payload: $file $said: \"damaged${sep}$file\"" | sed 's/\./\\./g')
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -qx "$want" err.txt || fail "verify does not say of $file ($damages): $said"
done
# A kit's setup.exe vouches for nothing, and one whose room holds what no dist writes vouches for nothing
# either (the block size made 65537).
rm -rf damaged
cp -r dist damaged
cp kit/setup.exe damaged/setup.exe
expect 1 verify damaged
grep -q 'holds no digests' err.txt || fail "verify takes a kit's setup.exe: $(cat err.txt)"
cp dist/setup.exe damaged/setup.exe
flip damaged/setup.exe 23
expect 1 verify damaged
grep -q 'setup.exe" are damaged' err.txt || fail "verify takes a damaged room: $(cat err.txt)"
# dist refuses a setup.exe whose room is filled, by an earlier dist or in its last byte alone.
mkdir -p filled-kit last-byte-kit
cp dist/setup.exe kit/Uninstaller.exe filled-kit/
cp kit/setup.exe kit/Uninstaller.exe last-byte-kit/
flip last-byte-kit/setup.exe $((23 + 16384 - 1))
for folder in filled-kit last-byte-kit; do
  expect 1 dist --programs $folder product license.txt refilled
  grep -q 'are filled already: take setup.exe from the build' err.txt || fail "dist takes the setup.exe of $folder"
  [ ! -e refilled ] || fail "a refused dist left a distribution"
done
mkdir -p oldkit
printf 'setup\n' >oldkit/setup.exe
cp kit/Uninstaller.exe oldkit/
expect 1 dist --programs oldkit product license.txt noroom
grep -q 'has no room for the digests' err.txt || fail "a setup.exe without the room is taken"
[ ! -e noroom ] || fail "a refused dist left a distribution"
cmp -s license.txt dist/license.txt || fail "license.txt is not the license's copy"
expect 0 create product.dat -C product .
cmp -s product.dat dist/Setup.dat || fail "Setup.dat differs from what create makes of the product folder"
expect 0 list dist/Setup.dat
printf '%12d  %s\n' 13 Quorvel.exe 7 'docs\manual.txt' >want.txt
diff want.txt out.txt >/dev/null || fail "Setup.dat holds the wrong entries"
expect 0 list dist/Uninstaller.dat
printf '%12d  %s\n' 12 Uninstaller.exe 30 Uninstaller.lst >want.txt
diff want.txt out.txt >/dev/null || fail "Uninstaller.dat holds the wrong entries"
mkdir unpacked
expect 0 extract dist/Uninstaller.dat unpacked
cmp -s kit/Uninstaller.exe unpacked/Uninstaller.exe || fail "Uninstaller.exe is not the program's copy"
printf 'Quorvel.exe\r\ndocs\\manual.txt\r\n' | cmp -s - unpacked/Uninstaller.lst ||
  fail "Uninstaller.lst does not list Setup.dat's names"

# A folder that holds any one file of a distribution is refused and left as it was.
for file in Setup.dat Uninstaller.dat setup.exe license.txt; do
  mkdir held
  printf 'earlier\n' >"held/$file"
  expect 1 dist --programs kit product license.txt held
  grep -q 'already holds a distribution' err.txt || fail "a folder holding $file is not refused"
  [ "$(ls -A held)" = "$file" ] && [ "$(cat "held/$file")" = earlier ] || fail "the folder holding $file changed"
  rm -r held
done

# Refused before anything is made: exit status 1, the reason, no output folder and no work folder.
mkdir -p noprogram twice/docs named
printf 'readme\n' >noprogram/readme.txt
for folder in twice named; do cp product/Quorvel.exe "$folder/"; done
# Names the file system keeps apart and Windows does not (Windows has no file named like a device).
: >twice/docs/README.TXT
: >twice/docs/Readme.txt
: >named/Uninstaller.lst
refused() { # REASON ARGUMENT...
  local reason=$1
  shift
  expect 1 dist "$@"
  grep -q -- "$reason" err.txt || fail "dist $* does not say: $reason"
  [ ! -e fresh ] && [ ! -e product/fresh ] && ! ls -A | grep -q partial ||
    fail "dist $* left files behind: $(ls -A)"
}
refused "holds no Quorvel.exe, the product's main program" --programs kit noprogram license.txt fresh
refused 'Refused file name "docs\\Readme.txt"' --programs kit twice license.txt fresh
refused 'holds Uninstaller.lst at its top' --programs kit named license.txt fresh
refused 'license text "missing.txt" is missing' --programs kit product missing.txt fresh
refused 'lies inside the product folder' --programs kit product license.txt product/fresh
refused 'setup.exe" is missing; --programs names' --programs nokit product license.txt fresh
# Without --programs, the programs are looked for beside the payload program itself.
refused 'setup.exe" is missing; --programs names' product license.txt fresh
# A link in the product would pack another place's bytes (a vendor's key) under the product's names, and a
# pipe has none: every one is named, with its reason.
mkdir -p linked/docs private
cp product/Quorvel.exe linked/
printf 'private key\n' >private/vendor.key
ln -s ../../private/vendor.key linked/docs/vendor.key
ln -s ../private linked/extras
mkfifo linked/pipe
reasons=("\"linked${sep}extras\" is a link to another place")
cases=('.|extras' 'extras/|extras' 'extras/vendor.key|extras')
# Wine 8 shows a Windows program a Unix link to a file as that file, and no pipe at all.
if [ ${#payload[@]} -eq 1 ]; then
  reasons+=("\"linked${sep}docs${sep}vendor.key\" is a link to another place"
    "\"linked${sep}pipe\" is not a regular file")
  cases+=("docs/vendor.key|docs${sep}vendor.key" 'pipe|pipe')
fi
refused 'Refused entries below "linked" that are not real files or folders' --programs kit linked license.txt fresh
for line in "${reasons[@]}"; do
  grep -q "$line" err.txt || fail "dist does not say: $line"
done
# create packs from the same collection: a folder argument, what an argument names, and the folders it
# goes through.
for case in "${cases[@]}"; do
  argument=${case%%|*} entry=${case#*|}
  expect 1 create linked.dat -C linked "$argument"
  grep -q "\"linked${sep}$entry\" is" err.txt || fail "create -C linked $argument does not name $entry"
  [ ! -e linked.dat ] || fail "an archive was written although $argument holds a link or a pipe"
done
# The product folder itself may be a link: only what lies below it is packed by name.
ln -s product product-link
expect 0 dist --programs kit product-link license.txt dist-link
cmp -s dist/Setup.dat dist-link/Setup.dat || fail "a linked product folder gave another Setup.dat"
# Signing goes through osslsigncode, which the Windows build does not run (payload_sign.sh signs).
: >vendor.pfx
printf 'secret\n' >password.txt
if [ ${#payload[@]} -eq 1 ]; then
  unset PAYLOAD_SIGN_PASSWORD
  refused 'The password of the certificate is not given' --programs kit --sign vendor.pfx product license.txt fresh
else
  refused 'works only in the Linux build' --programs kit --sign vendor.pfx --password-file password.txt \
    product license.txt fresh
fi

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
