#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_extract: small archives that reach every part of the reader."""
import pathlib
import struct
import zlib

def entry(name, data, level=9):
    return struct.pack("<i", len(name)) + name + struct.pack("<i", len(data)) + zlib.compress(data, level)

def archive(*entries):
    return struct.pack("<i", len(entries)) + b"".join(entries)

seeds = {
    "two-files": archive(entry(b"a.txt", b"Quorvel setup\r\n" * 8), entry(b"b.bin", bytes(range(64)))),
    "sub-folder": archive(entry(b"sub\\app.exe", b"MZ" + bytes(40)), entry(b"readme.txt", b"read me")),
    "empty-file": archive(entry(b"empty", b""), entry(b"next", b"next")),
    "stored-block": archive(entry(b"stored", b"not compressed at all", level=0)),
    "no-entries": struct.pack("<i", 0),
}
out = pathlib.Path(__file__).with_name("corpus")
out.mkdir(exist_ok=True)
for name, data in seeds.items():
    (out / name).write_bytes(data)
