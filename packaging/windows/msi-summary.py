#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Gives an MSI package a fixed summary: wixl writes the time of the build as
the package's creation and last-save times and a random package code (the
summary's "revision number"), so two builds of the same files differ.

    msi-summary.py MSI EPOCH            creation and save time EPOCH (seconds
                                        since 1970, UTC); the package code a
                                        UUID derived from the package's bytes
    msi-summary.py --show MSI           prints code and both times

The package code is a name-based UUID (version 5) of the SHA-256 of the package
with its code and times already fixed and the code zeroed: the same files and
tables give the same code, any other package another one, as Windows Installer
requires. The summary stream is rewritten in place at the same size (olefile,
Debian's python3-olefile), so nothing else in the file moves.
"""
import hashlib
import struct
import sys
import uuid

import olefile

STREAM = "\x05SummaryInformation"
PID_REVNUMBER = 9
PID_CREATE_DTM = 12
PID_LASTSAVE_DTM = 13
VT_LPSTR = 30
VT_FILETIME = 64
# Seconds from 1601-01-01 (FILETIME's start) to 1970-01-01.
FILETIME_EPOCH_OFFSET = 11644473600
# The namespace of the package codes of this project (a fixed random UUID).
PACKAGE_NAMESPACE = uuid.UUID("5c1f0a52-7d3e-4b8e-9a61-2f4de0c7b813")
ZERO_CODE = b"{00000000-0000-0000-0000-000000000000}"


def properties(data):
    """Yields (pid, type, offset of the value) of the summary's one section."""
    (sections,) = struct.unpack_from("<I", data, 24)
    if sections < 1:
        raise ValueError("no property section")
    (section,) = struct.unpack_from("<I", data, 44)
    _size, count = struct.unpack_from("<II", data, section)
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        (vtype,) = struct.unpack_from("<I", data, section + offset)
        yield pid, vtype, section + offset + 4


def patched(data, epoch, code):
    out = bytearray(data)
    seen = set()
    for pid, vtype, at in properties(data):
        if pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
            if vtype != VT_FILETIME:
                raise ValueError(f"property {pid} is not a time")
            struct.pack_into("<Q", out, at, (epoch + FILETIME_EPOCH_OFFSET) * 10_000_000)
            seen.add(pid)
        elif pid == PID_REVNUMBER:
            if vtype != VT_LPSTR:
                raise ValueError("the package code is not a string")
            (length,) = struct.unpack_from("<I", data, at)
            if length < len(code) or data[at + 4 + len(code)] != 0:
                raise ValueError("the package code is not a {GUID}")
            out[at + 4 : at + 4 + len(code)] = code
            seen.add(pid)
    missing = {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM} - seen
    if missing:
        raise ValueError(f"summary lacks properties {sorted(missing)}")
    return bytes(out)


def rewrite(path, epoch, code):
    ole = olefile.OleFileIO(path, write_mode=True)
    try:
        data = ole.openstream(STREAM).read()
        ole.write_stream(STREAM, patched(data, epoch, code))
    finally:
        ole.close()


def show(path):
    ole = olefile.OleFileIO(path)
    try:
        data = ole.openstream(STREAM).read()
    finally:
        ole.close()
    for pid, vtype, at in properties(data):
        if pid == PID_REVNUMBER and vtype == VT_LPSTR:
            (length,) = struct.unpack_from("<I", data, at)
            print("code", data[at + 4 : at + 4 + length].rstrip(b"\0").decode())
        elif pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and vtype == VT_FILETIME:
            (ft,) = struct.unpack_from("<Q", data, at)
            name = "created" if pid == PID_CREATE_DTM else "saved"
            print(name, ft // 10_000_000 - FILETIME_EPOCH_OFFSET)


def main(argv):
    if len(argv) == 3 and argv[1] == "--show":
        show(argv[2])
        return 0
    if len(argv) != 3 or not argv[2].isdigit():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, epoch = argv[1], int(argv[2])
    rewrite(path, epoch, ZERO_CODE)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    code = "{%s}" % str(uuid.uuid5(PACKAGE_NAMESPACE, digest)).upper()
    rewrite(path, epoch, code.encode())
    print(code)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
