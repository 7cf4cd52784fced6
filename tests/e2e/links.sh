# Reads shell links from outside with lnkinfo. Source it from a script that defines fail MESSAGE.

link_field() { # INFO FIELD
  sed -n "s/^[[:space:]]*$2[[:space:]]*: \(.*\)$/\1/p" <<<"$1"
}

# What a link's local path keeps of TEXT: Wine writes it only in the system code page (Windows adds a
# copy in UTF-16), so each character that the page lacks is a "?" there.
in_code_page() { # TEXT CODE_PAGE
  perl -CSA -MEncode -e 'print decode($ARGV[1], encode($ARGV[1], $ARGV[0], sub { "?" }))' "$1" "$2"
}

# The working directory is kept in UTF-16, and so checked exactly.
check_link() { # LINK TARGET WORKING_DIRECTORY [CODE_PAGE, such as windows-1252]
  [ -f "$1" ] || fail "no link $1"
  local info code_page=${4:-windows-1252}
  info=$(lnkinfo -c "$code_page" "$1")
  [ "$(link_field "$info" "Local path")" = "$(in_code_page "$2" "$code_page")" ] ||
    fail "$1 does not point at $2: $info"
  [ "$(link_field "$info" "Working directory")" = "$3" ] || fail "$1 has the wrong working directory: $info"
  [ -z "$(link_field "$info" "Command line arguments")" ] || fail "$1 has arguments: $info"
}
