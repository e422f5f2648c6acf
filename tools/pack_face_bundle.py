#!/usr/bin/python3
"""Packs files into a face-landmarker bundle (the layout is described in
components/facemesh/bundle.h).

    pack_face_bundle.py OUT.task NAME=FILE [NAME=FILE ...]
"""

import os
import re
import struct
import sys

MAGIC = b"LUMFMESH"
VERSION = 1
MAX_BYTES = 32 << 20
MAX_ENTRIES = 16


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for b in data:
        value = ((value ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def pack(entries):
    if not 1 <= len(entries) <= MAX_ENTRIES:
        raise ValueError("a bundle holds 1 to %d entries" % MAX_ENTRIES)
    header = MAGIC + struct.pack("<II", VERSION, len(entries))
    for name, data in entries:
        raw = name.encode("ascii")
        if not re.fullmatch(r"[A-Za-z0-9._-]{1,64}", name):
            raise ValueError("bad entry name %r" % name)
        header += struct.pack("<B", len(raw)) + raw + struct.pack("<I", len(data))
    body = header + b"".join(data for _, data in entries)
    result = body + struct.pack("<Q", fnv1a64(body))
    if len(result) > MAX_BYTES:
        raise ValueError("the bundle would be %d bytes, more than 32 MiB" % len(result))
    return result


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    entries = []
    for argument in argv[2:]:
        name, sep, path = argument.partition("=")
        if not sep:
            sys.stderr.write("pack_face_bundle: expected NAME=FILE, got %r\n" % argument)
            return 2
        with open(path, "rb") as f:
            entries.append((name, f.read()))
    try:
        data = pack(entries)
    except ValueError as error:
        sys.stderr.write("pack_face_bundle: %s\n" % error)
        return 1
    tmp = argv[1] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
