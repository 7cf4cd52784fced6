#!/usr/bin/env bash
# Fails when the shipped setup.exe outgrows its 0.9 MiB, or links what once made it 2.3 MiB: the C++
# library's locales and iostreams (which std::filesystem's paths, string streams, std::regex or
# std::put_time bring along) or its demangler (which its default handler of an uncaught exception uses).
# The linker map (-Wl,-Map) names the object that asked for them.
#   check_size.sh NM SHIPPED_SETUP UNSTRIPPED_SETUP
set -euo pipefail
nm=$1 shipped=$2 unstripped=$3
limit=943718
status=0
size=$(stat -c %s "$shipped")
echo "$shipped: $size bytes, at most $limit"
if [ "$size" -gt "$limit" ]; then
  echo "$shipped is larger than 0.9 MiB"
  status=1
fi
# Itanium names: std::locale, std::ios_base, __cxa_demangle.
found=$("$nm" -j "$unstripped" | grep -E '^_+ZNSt6locale|^_+ZNSt8ios_base|^_+cxa_demangle' | sort -u | head -5 || true)
if [ -n "$found" ]; then
  echo "$unstripped links the C++ library's locales, iostreams or demangler:"
  echo "$found"
  status=1
fi
exit $status
