#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Makes a PE file keep its bytes through an Authenticode signature and its
removal: the signature is appended at an 8-byte boundary, so a signing tool
pads a file whose length is not a multiple of 8, and removing the signature
leaves that padding. A file already padded, with its header checksum right for
the padded bytes, comes back byte for byte.

    pe-align.py FILE          pads FILE with zero bytes to a multiple of 8 and
                              writes the header checksum of the result
    pe-align.py --check FILE  exits 1 unless FILE is so (prints why)

The checksum is Windows' (CheckSumMappedFile): the 16-bit one's-complement sum
of the file's words, the checksum field taken as zero, plus the file's length.
"""
import struct
import sys


def checksum_offset(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise ValueError("not a PE file (no MZ header)")
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file (no PE signature)")
    # The optional header follows the 20-byte file header; CheckSum is at 64.
    at = pe + 4 + 20 + 64
    if at + 4 > len(data):
        raise ValueError("not a PE file (its headers are cut off)")
    return at


def pe_checksum(data, at):
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    # The checksum field itself counts as zero.
    for (word,) in struct.iter_unpack("<H", data[at : at + 4]):
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def problems(data):
    at = checksum_offset(data)
    found = []
    if len(data) % 8:
        found.append(f"length {len(data)} is not a multiple of 8")
    (stored,) = struct.unpack_from("<I", data, at)
    if stored != pe_checksum(data, at):
        found.append(f"header checksum {stored:08x}, the bytes give {pe_checksum(data, at):08x}")
    return found


def main(argv):
    try:
        return align(argv)
    except (OSError, ValueError) as e:
        print(f"pe-align: {argv[-1]}: {e.strerror if isinstance(e, OSError) else e}", file=sys.stderr)
        return 1


def align(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as f:
            found = problems(f.read())
        for p in found:
            print(f"{argv[2]}: {p}")
        return 1 if found else 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    at = checksum_offset(data)
    data += b"\0" * (-len(data) % 8)
    data = data[:at] + struct.pack("<I", pe_checksum(data, at)) + data[at + 4 :]
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
