#!/usr/bin/env python3
"""Writes the smallest Windows program header that describes a setup.exe to winget's manifests: a PE header
of the given processor and a version resource of the given version, then the bytes of REST (a stand-in for
the program's own, such as its digests' room).
Usage: make_pe.py x86|x64|arm64 VERSION REST OUT"""
import struct
import sys

arch, version, rest_path, out = sys.argv[1:]
machine = {"x86": 0x14C, "x64": 0x8664, "arm64": 0xAA64}[arch]
wide = arch != "x86"
numbers = [int(part) for part in version.split(".")] + [0] * (4 - len(version.split(".")))
ms, ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]

section_rva, section_file = 0x1000, 0x200
fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 1, 0, 0, 0)
key = "VS_VERSION_INFO\0".encode("utf-16-le")
info = struct.pack("<3H", 6 + len(key) + 2 + len(fixed), len(fixed), 0) + key + b"\0\0" + fixed
directory = lambda entry_id, target: struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", entry_id, target)
resources = (directory(16, 0x80000018) + directory(1, 0x80000030) + directory(0x409, 0x48) +
             struct.pack("<IIII", section_rva + 0x58, len(info), 0, 0) + info)

optional_size = 240 if wide else 224
optional = bytearray(optional_size)
struct.pack_into("<H", optional, 0, 0x20B if wide else 0x10B)
count_at = 108 if wide else 92
struct.pack_into("<I", optional, count_at, 16)
struct.pack_into("<II", optional, count_at + 4 + 2 * 8, section_rva, len(resources))
coff = struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, optional_size, 0x0102)
section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(resources), section_rva, len(resources), section_file,
                      0, 0, 0, 0, 0x40000040)
header = bytearray(section_file)
header[0:2] = b"MZ"
struct.pack_into("<I", header, 0x3C, 0x40)
headers = b"PE\0\0" + coff + bytes(optional) + section
header[0x40:0x40 + len(headers)] = headers
with open(rest_path, "rb") as rest, open(out, "wb") as program:
    program.write(bytes(header) + resources + rest.read())
