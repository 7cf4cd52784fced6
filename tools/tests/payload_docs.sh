#!/usr/bin/env bash
# The synopsis of the payload tool in the shipping guide is the tool's own: the command lines of
# "payload --help" (each "  payload ..." line and the lines that continue it), in the same order.
#   payload_docs.sh GUIDE PAYLOAD
set -euo pipefail
guide=$1 payload=$2
synopsis() { grep -E '^  payload |^ {15}[^ ]'; }
from_tool=$("$payload" --help 2>&1 | synopsis)
from_guide=$(awk '/^## The `payload` tool/ { section = 1 } section && /^```/ { if (inside) exit; inside = 1; next }
  inside' "$guide" | synopsis)
[ -n "$from_tool" ] || { echo "payload --help printed no command line" >&2; exit 1; }
if [ "$from_tool" != "$from_guide" ]; then
  echo "the synopsis in $guide differs from payload --help:" >&2
  diff <(echo "$from_guide") <(echo "$from_tool") >&2 || true
  exit 1
fi
echo "the guide's synopsis is the tool's"
