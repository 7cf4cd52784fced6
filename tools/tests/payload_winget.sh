#!/usr/bin/env bash
# Checks dist --winget from the outside: the package folder beside the distribution, a zip that other
# readers accept and that holds the distribution's files, the same zip every time, manifests that parse and
# describe that zip and this build, and refusals that leave nothing behind.
# Usage: payload_winget.sh WORKDIR VERSION PAYLOAD-COMMAND...   (the command may start with an emulator)
set -euo pipefail
work=$1
version=$2
shift 2
payload=("$@")
tests=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  echo "--- stderr:" >&2
  cat err.txt >&2
  exit 1
}
# Runs the tool; leaves its exit status in $status and its standard error, without CRs, in err.txt.
run() {
  status=0
  "${payload[@]}" "$@" >out.raw 2>err.raw || status=$?
  tr -d '\r' <err.raw >err.txt
}
expect() {
  local want=$1
  shift
  run "$@"
  [ "$status" -eq "$want" ] || fail "payload $* exited with $status, expected $want"
}
listing() { (cd "$1" && LC_ALL=C ls -A | tr '\n' ' '); }

# Big enough for several blocks of the zip's streams: setup.exe deflated, Setup.dat stored.
mkdir -p product kit
printf 'main program\n' >product/Quorvel.exe
head -c 300000 /dev/urandom >product/data.bin
{ printf 'setup program %05d\n' {1..12000}; printf 'Quorvel digests/2'; head -c 16384 /dev/zero; } >setup.rest
# What the manifests say of setup.exe comes from its own PE header and version resource.
make_setup() { python3 "$tests/make_pe.py" "$1" "$2" setup.rest kit/setup.exe; }
make_setup x86 "$version"
printf 'uninstaller\n' >kit/Uninstaller.exe
printf 'Quorvel End User License\r\n\r\nTerms.\r\n' >license.txt

id=Braxhollow.Quorvel
zip=Quorvel-$version.zip
manifests="$id.installer.yaml $id.locale.en-US.yaml $id.yaml"
expect 0 dist --programs kit --winget "$id" product license.txt dist
[ "$(listing dist)" = "Setup.dat Uninstaller.dat license.txt setup.exe " ] ||
  fail "dist holds other files than the distribution's: $(listing dist)"
[ "$(listing dist-winget)" = "$manifests $zip " ] || fail "the package holds the wrong files: $(listing dist-winget)"
! ls -A | grep -q partial || fail "the work folder was left behind"

unzip -tq "dist-winget/$zip" >unzip.txt || fail "unzip rejects the zip: $(cat unzip.txt)"
# The members, their bytes and their order; the manifests and what they say of the zip and this build.
python3 - dist "dist-winget/$zip" "$(sha256sum "dist-winget/$zip" | cut -d' ' -f1)" "$version" \
  "https://example.invalid/$zip" 'Quorvel End User License' "dist-winget/$id" <<'EOF' || fail "the package is wrong"
import sys, zipfile, yaml
dist, zip_path, digest, version, url, license_name, prefix = sys.argv[1:]
problems = []
def check(condition, what):
    if not condition:
        problems.append(what)

with zipfile.ZipFile(zip_path) as archive:
    check(archive.testzip() is None, "a member's CRC is wrong")
    names = [info.filename for info in archive.infolist()]
    check(names == ["Setup.dat", "Uninstaller.dat", "license.txt", "setup.exe"], f"members {names}")
    for info in archive.infolist():
        with open(f"{dist}/{info.filename}", "rb") as original:
            check(archive.read(info) == original.read(), f"{info.filename} differs from the distribution's")
        check(info.date_time == (1980, 1, 1, 0, 0, 0), f"{info.filename} has the time {info.date_time}")
    methods = {info.filename: info.compress_type for info in archive.infolist()}
    check(methods["setup.exe"] == zipfile.ZIP_DEFLATED and methods["Setup.dat"] == zipfile.ZIP_STORED,
          f"compression methods {methods}")

def manifest(suffix, kind):
    path = f"{prefix}{suffix}.yaml"
    with open(path, encoding="utf-8") as file:
        text = file.read()
    check(text.startswith(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.1.6.0"
                          ".schema.json\n"), f"{path} does not start with its schema")
    data = yaml.safe_load(text)
    for key, value in [("ManifestType", kind), ("ManifestVersion", "1.6.0"),
                       ("PackageIdentifier", "Braxhollow.Quorvel"), ("PackageVersion", version)]:
        check(data.get(key) == value, f"{path}: {key} is {data.get(key)!r}, not {value!r}")
    return data

check(manifest("", "version").get("DefaultLocale") == "en-US", "the default locale is not en-US")
locale = manifest(".locale.en-US", "defaultLocale")
for key, value in [("PackageLocale", "en-US"), ("Publisher", "Braxhollow"), ("PackageName", "Quorvel"),
                   ("License", license_name)]:
    check(locale.get(key) == value, f"locale: {key} is {locale.get(key)!r}, not {value!r}")
check(len(locale.get("ShortDescription", "")) >= 3, "no short description")

installer = manifest(".installer", "installer")
# One installer for each scope, each with the mode's switch; only the machine's asks for elevation.
switches = {"Silent": "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART",
            "SilentWithProgress": "/SILENT /SUPPRESSMSGBOXES /NORESTART",
            "InstallLocation": '/DIR="<INSTALLPATH>"', "Log": '/LOG="<LOGPATH>"'}
common = {"Architecture": "x86", "InstallerUrl": url, "InstallerSha256": digest.upper()}
check(installer["Installers"] == [
    {**common, "Scope": "machine", "InstallerSwitches": {**switches, "Custom": "/ALLUSERS"},
     "ElevationRequirement": "elevationRequired"},
    {**common, "Scope": "user", "InstallerSwitches": {**switches, "Custom": "/CURRENTUSER"}}],
      f"installers {installer['Installers']}")
check(installer["InstallerType"] == "zip" and installer["NestedInstallerType"] == "exe" and
      installer["NestedInstallerFiles"] == [{"RelativeFilePath": "setup.exe"}], "not setup.exe in a zip")
check(installer["InstallModes"] == ["interactive", "silent", "silentWithProgress"], "install modes")
check(installer["UpgradeBehavior"] == "install", "the upgrade does not install")
# The schema's responses.
responses = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}
codes = {item["InstallerReturnCode"]: item["ReturnResponse"] for item in installer["ExpectedReturnCodes"]}
check(sorted(codes) == [32, 87, 112, 740, 1602, 1603, 1618, 1638, 1639, 15622], f"return codes {sorted(codes)}")
check(set(codes.values()) <= responses, f"responses outside the schema: {set(codes.values()) - responses}")
check(codes == {32: "fileInUse", 87: "invalidParameter", 112: "diskFull", 740: "blockedByPolicy",
                1602: "custom", 1603: "contactSupport", 1618: "installInProgress", 1638: "alreadyInstalled",
                1639: "alreadyInstalled", 15622: "downgrade"}, f"responses {codes}")
[custom] = [item for item in installer["ExpectedReturnCodes"] if item["ReturnResponse"] == "custom"]
check(custom.get("ReturnResponseUrl", "").startswith("https://"), f"the custom response has no page: {custom}")
check(installer["AppsAndFeaturesEntries"] == [{"DisplayName": "Quorvel", "Publisher": "Braxhollow",
                                                "DisplayVersion": version, "ProductCode": "Quorvel",
                                                "InstallerType": "exe"}],
      f"Apps & features entry {installer['AppsAndFeaturesEntries']}")
for problem in problems:
    print(f"FAIL: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

# The version and the processor are the packed setup.exe's own; a version asked for must be that one.
make_setup x64 7.12.3
expect 0 dist --programs kit --winget "$id" --winget-version 7.12.3 product license.txt newer
python3 - "newer-winget/$id.installer.yaml" <<'EOF' || fail "the 64-bit setup.exe 7.12.3 is described otherwise"
import sys, yaml
with open(sys.argv[1], encoding="utf-8") as file:
    data = yaml.safe_load(file)
got = (data["PackageVersion"], [entry["Architecture"] for entry in data["Installers"]],
       data["AppsAndFeaturesEntries"][0]["DisplayVersion"])
sys.exit(0 if got == ("7.12.3", ["x64", "x64"], "7.12.3") else repr(got))
EOF
[ -e newer-winget/Quorvel-7.12.3.zip ] || fail "the zip is not named after the setup's version: $(listing newer-winget)"
expect 1 dist --programs kit --winget "$id" --winget-version 7.12 product license.txt refused
grep -q 'asked for version 7.12, but .* is version 7.12.3' err.txt || fail "a version that disagrees is not named"
[ ! -e refused ] && [ ! -e refused-winget ] || fail "a refused version left files behind"
cp setup.rest kit/setup.exe
expect 1 dist --programs kit --winget "$id" product license.txt refused
grep -q 'is not a setup program winget can describe: it has no MZ header' err.txt ||
  fail "a setup.exe that is no program is not refused"
make_setup x86 "$version"

# The same files give the same package, byte for byte.
expect 0 dist --programs kit --winget "$id" product license.txt again
diff -r dist-winget again-winget >/dev/null || fail "the same distribution gave another package"
# Without --winget, no package.
expect 0 dist --programs kit product license.txt plain
[ ! -e plain-winget ] || fail "dist made a package without --winget"

# The given address; an identifier at the limits (8 parts, one of 32 characters); license names: the first
# line (after a byte order mark) when it can be one, quotes kept, else Proprietary.
part32=$(printf 'p%.0s' {1..32})
edge_id=A-b_1.c.d.e.f.g.h.$part32
license_cases=(
  'abc|abc'
  '  "Quoted" \ and: # kept  |"Quoted" \ and: # kept'
  'ab|Proprietary'
  "Caf$(printf '\303\251') License|Proprietary"
  "$(printf 'L%.0s' {1..512})|$(printf 'L%.0s' {1..512})"
  "$(printf 'L%.0s' {1..513})|Proprietary"
)
for case in "${license_cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  rm -rf named named-winget
  printf '\357\273\277%s\r\nmore\r\n' "$line" >named.txt
  expect 0 dist --programs kit --winget "$edge_id" --winget-url 'https://downloads.example/q/1.0.zip' product \
    named.txt named
  python3 - "named-winget/$edge_id" "$want" <<'EOF' || fail "the license line \"$line\" is not named \"$want\""
import sys, yaml
prefix, want = sys.argv[1:]
with open(f"{prefix}.locale.en-US.yaml", encoding="utf-8") as file:
    got = yaml.safe_load(file)["License"]
with open(f"{prefix}.installer.yaml", encoding="utf-8") as file:
    url = yaml.safe_load(file)["Installers"][0]["InstallerUrl"]
sys.exit(0 if got == want and url == "https://downloads.example/q/1.0.zip" else f"{got!r}, {url!r}")
EOF
done

# Wrong arguments: exit status 2 before anything is made.
usage_cases=(
  "--winget Quorvel" "--winget .Quorvel" "--winget Quorvel." "--winget Brax..Quorvel" "--winget Brax/x.Quorvel"
  "--winget Brax.Quor:vel" "--winget Brax.${part32}p" "--winget a.b.c.d.e.f.g.h.i"
  "--winget $part32.$part32.$part32.$part32" # 131 characters
  "--winget-url https://x.example/q.zip" "--winget-version 1.0" "--winget $id --winget-url ftp://x.example/q.zip"
  "--winget $id --winget-url https://"
)
for arguments in "${usage_cases[@]}"; do
  # shellcheck disable=SC2086 # the cases are split into arguments
  expect 2 dist --programs kit $arguments product license.txt fresh
  [ ! -e fresh ] && [ ! -e fresh-winget ] && ! ls -A | grep -q partial ||
    fail "dist $arguments left files behind: $(ls -A)"
done
expect 2 dist --programs kit --winget Quorvel product license.txt fresh
grep -q 'must be like Publisher.Package' err.txt || fail "a wrong identifier is not explained"

# A package folder that holds any one file of a package is refused and left as it was; no distribution is made.
for file in $zip $manifests; do
  mkdir -p held-winget
  printf 'earlier\n' >"held-winget/$file"
  expect 1 dist --programs kit --winget "$id" product license.txt held
  grep -q 'already holds a winget package' err.txt || fail "a package folder holding $file is not refused"
  [ "$(listing held-winget)" = "$file " ] && [ "$(cat "held-winget/$file")" = earlier ] ||
    fail "the package folder holding $file changed"
  [ ! -e held ] && ! ls -A | grep -q partial || fail "a refused package left files behind: $(ls -A)"
  rm -r held-winget
done
echo "payload winget: all checks passed"
