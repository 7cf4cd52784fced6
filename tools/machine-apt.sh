# Sourced. A private apt state whose sources are the machine's own apt sources (one-line .list files and
# deb822 .sources files) in another form: the same addresses (a mirror, a proxy), components and keys.
# Nothing in /etc/apt, nor dpkg's database, is changed.

release=$(. /etc/os-release && echo "$VERSION_CODENAME")

# machine_sources KIND: the machine's binary sources as KIND:
#   deb-src     the source packages of every suite
#   backports   the release's backports suite, at each address that serves the release
#   mirror      the address of each source that serves the release
machine_sources() {
  local kind=$1 file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v kind="$kind" -v release="$release" '
      $1 != "deb" { next }
      {
        options = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) { options = options " " $i; if ($i ~ /\]$/) { i++; break } }
        }
        uri = $i; suite = $(i + 1); components = ""
        for (j = i + 2; j <= NF; j++) components = components " " $j
        if (kind == "deb-src") print "deb-src" options " " uri " " suite components
        else if (suite == release && kind == "backports") print "deb" options " " uri " " release "-backports" components
        else if (suite == release && kind == "mirror") print uri
      }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Stanzas whose types include deb; stanzas set off are left out.
    awk -v kind="$kind" -v release="$release" 'BEGIN { RS = ""; FS = "\n" }
      {
        binary = 0; enabled = 1; serves = 0; uris = ""; out = ""
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[[:space:]]*#/) continue
          if (tolower(line) ~ /^types:/) { if (line ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1; continue }
          if (tolower(line) ~ /^enabled:[[:space:]]*no/) enabled = 0
          if (tolower(line) ~ /^uris:/) uris = substr(line, 6)
          if (tolower(line) ~ /^suites:/) {
            if ((" " substr(line, 8) " ") ~ ("[[:space:]]" release "[[:space:]]")) serves = 1
            if (kind == "backports") continue
          }
          out = out line "\n"
        }
        if (!binary || !enabled) next
        if (kind == "deb-src") printf "Types: deb-src\n%s\n", out
        else if (serves && kind == "backports") printf "Types: deb\nSuites: %s-backports\n%s\n", release, out
        else if (serves && kind == "mirror") { n = split(uris, list, /[[:space:]]+/); for (u = 1; u <= n; u++) if (list[u] != "") print list[u] }
      }' "$file"
  done
}

# private_apt KIND DIR: an apt state in DIR with the machine's sources as KIND, updated; sets apt_private
# to the options that make apt-get use it.
private_apt() {
  local kind=$1 dir=$2
  mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial"
  # One-line and deb822 entries go to files of their own kinds.
  machine_sources "$kind" | awk '/^(deb|deb-src) / { print > "'"$dir/parts/machine.list"'"; next }
                                { print > "'"$dir/parts/machine.sources"'" }'
  apt_private=(-o "Dir::Etc::SourceList=$dir/none.list" -o "Dir::Etc::SourceParts=$dir/parts"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache")
  # apt's download user cannot reach a private folder of root's.
  if [ "$(id -u)" -eq 0 ]; then apt_private+=(-o APT::Sandbox::User=root); fi
  apt-get "${apt_private[@]}" update -q >/dev/null
}
