# Reads shell links from outside with lnkinfo. Source it from a script that defines fail MESSAGE.

link_field() { # INFO FIELD
  sed -n "s/^[[:space:]]*$2[[:space:]]*: \(.*\)$/\1/p" <<<"$1"
}

check_link() { # LINK TARGET WORKING_DIRECTORY
  [ -f "$1" ] || fail "no link $1"
  local info
  info=$(lnkinfo "$1")
  [ "$(link_field "$info" "Local path")" = "$2" ] || fail "$1 does not point at $2: $info"
  [ "$(link_field "$info" "Working directory")" = "$3" ] || fail "$1 has the wrong working directory: $info"
  [ -z "$(link_field "$info" "Command line arguments")" ] || fail "$1 has arguments: $info"
}
