#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""packaging/windows/pe-align.py on small PE files made here (no Windows Qt):

- a PE file of any length comes out padded with zero bytes to a multiple of 8,
  its other bytes kept, its header checksum the one of the padded bytes (as a
  separate computation here and osslsigncode compute it), and --check passes it;
- a second run changes nothing, and signing it with a throwaway certificate and
  removing the signature again (osslsigncode) gives back its very bytes;
- --check fails on each planted fault, naming it;
- input that is no PE file fails with one line, and the file is left as it was.

Needs Debian's python3, x86_64-w64-mingw32-gcc, osslsigncode and openssl; exits
77 (skipped) naming what is missing (scripts/setup.sh installs them).
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
TOOL = os.path.join(ROOT, "packaging", "windows", "pe-align.py")
PYTHON = "/usr/bin/python3"
NEEDED = ["x86_64-w64-mingw32-gcc", "osslsigncode", "openssl"]

# A PE file made with struct: DOS header, "PE\0\0" at 0x80, the COFF file
# header and a PE32+ optional header of 240 bytes; CheckSum 64 bytes into it.
PE_AT = 0x80
CHECKSUM_AT = PE_AT + 4 + 20 + 64
HEADERS = PE_AT + 4 + 20 + 240
work = None
# A program of the cross compiler (setUpModule).
program = None


def pe_file(length, seed=1, checksum=0):
    """LENGTH bytes of a PE file with random bytes after its headers (many
    0xFF words, so the checksum's carries are exercised) and CHECKSUM."""
    data = bytearray(b"MZ" + bytes(PE_AT - 2))
    struct.pack_into("<I", data, 0x3C, PE_AT)
    data += b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, 0, 0, 0, 0, 240, 0x22)
    data += struct.pack("<H", 0x20B) + bytes(238)
    struct.pack_into("<I", data, CHECKSUM_AT, checksum)
    rng = random.Random(seed)
    data += bytes(rng.choice((0x00, 0xFF, rng.randrange(256))) for _ in range(length - len(data)))
    assert len(data) == length
    return bytes(data)


def reference_checksum(data, at):
    """Windows' PE checksum, computed apart from the tool: the checksum field
    as zero, every 16-bit word summed, the carries folded back, plus the
    length."""
    words = bytearray(data)
    words[at : at + 4] = bytes(4)
    if len(words) % 2:
        words.append(0)
    total = sum(int.from_bytes(words[i : i + 2], "little") for i in range(0, len(words), 2))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def with_checksum(data, at=CHECKSUM_AT):
    return data[:at] + struct.pack("<I", reference_checksum(data, at)) + data[at + 4 :]


def write(name, data):
    path = os.path.join(work.name, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args):
    return subprocess.run([PYTHON, "-B", TOOL, *args], capture_output=True, text=True)


def checksum_offset(data):
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    return pe + 4 + 20 + 64


def setUpModule():
    global work, program
    work = tempfile.TemporaryDirectory(prefix="test_pe_align.")
    source = write("probe.c", b"int main(void) { return 0; }\n")
    exe = os.path.join(work.name, "probe.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc", "-s", "-o", exe, source], check=True)
    program = read(exe)


def tearDownModule():
    work.cleanup()


class Align(unittest.TestCase):
    # name, length of the input (its remainder by 8), seed of its bytes
    ROWS = [
        ("a multiple of 8 already", 4096, 1),
        ("one byte over", 4097, 2),
        ("odd, 3 bytes short", 4101, 3),
        ("even, 2 bytes short", 4102, 4),
        ("7 bytes over", 4103, 5),
        ("headers only, 4 bytes over", HEADERS + 4, 6),
        ("large, 5 bytes over", 200_005, 7),
    ]

    def test_pads_and_writes_the_checksum(self):
        for name, length, seed in self.ROWS:
            with self.subTest(input=name):
                before = pe_file(length, seed, checksum=0x12345678)
                path = write("align.exe", before)
                result = run(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(path)
                self.assertEqual(len(after), -(-length // 8) * 8)
                # Only the checksum field differs; what is appended is zeros.
                self.assertEqual(after[:CHECKSUM_AT], before[:CHECKSUM_AT])
                self.assertEqual(after[CHECKSUM_AT + 4 : length], before[CHECKSUM_AT + 4 :])
                self.assertEqual(after[length:], bytes(len(after) - length))
                (stored,) = struct.unpack_from("<I", after, CHECKSUM_AT)
                self.assertEqual(stored, reference_checksum(after, CHECKSUM_AT))
                check = run("--check", path)
                self.assertEqual((check.returncode, check.stdout), (0, ""))
                # A second run leaves the file as it is.
                self.assertEqual(run(path).returncode, 0)
                self.assertEqual(read(path), after)

    def test_checksum_agrees_with_osslsigncode(self):
        # The program with bytes appended after its sections.
        exe = write("checksum.exe", program + b"tail5")
        self.assertNotEqual(len(program + b"tail5") % 8, 0)
        self.assertEqual(run(exe).returncode, 0)
        data = read(exe)
        at = checksum_offset(data)
        (stored,) = struct.unpack_from("<I", data, at)
        self.assertEqual(stored, reference_checksum(data, at))
        verify = subprocess.run(["osslsigncode", "verify", "-in", exe], capture_output=True, text=True)
        report = verify.stdout + verify.stderr
        # osslsigncode names both checksums only when they differ.
        self.assertNotIn("Calculated PE checksum", report)
        self.assertIn(f"PE checksum   : {stored:08X}", report)

    def test_signature_removed_gives_the_same_bytes(self):
        key, cert = os.path.join(work.name, "key.pem"), os.path.join(work.name, "cert.pem")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
             "-subj", "/CN=Probe"],
            check=True, capture_output=True,
        )

        def round_trip(path):
            signed, unsigned = path + ".signed", path + ".unsigned"
            for args in (["sign", "-certs", cert, "-key", key, "-in", path, "-out", signed],
                         ["remove-signature", "-in", signed, "-out", unsigned]):
                # osslsigncode overwrites no file.
                if os.path.exists(args[-1]):
                    os.remove(args[-1])
                subprocess.run(["osslsigncode", *args], check=True, capture_output=True)
            return read(unsigned)

        unaligned = program + b"odd"
        self.assertNotEqual(len(unaligned) % 8, 0)
        path = write("round.exe", unaligned)
        # The fault the tool is for: the signing tool's padding stays behind.
        self.assertNotEqual(round_trip(path), unaligned)
        self.assertEqual(run(path).returncode, 0)
        aligned = read(path)
        self.assertEqual(round_trip(path), aligned)


class Check(unittest.TestCase):
    def test_planted_faults_fail(self):
        good = with_checksum(pe_file(4096, seed=11))
        self.assertEqual(run("--check", write("good.exe", good)).returncode, 0)
        flipped = bytearray(good)
        flipped[3000] ^= 0x01
        rows = [
            # name, bytes, the words of each line --check prints
            ("a byte changed after the checksum was written", bytes(flipped), ["header checksum"]),
            ("checksum field zero", good[:CHECKSUM_AT] + bytes(4) + good[CHECKSUM_AT + 4 :],
             ["header checksum 00000000"]),
            ("length 4 over a multiple of 8, checksum right", with_checksum(good + bytes(4)),
             ["length 4100 is not a multiple of 8"]),
            ("odd length, checksum right", with_checksum(good + b"\x01"), ["length 4097 is not a multiple of 8"]),
            ("length and checksum wrong", good + b"\x01\x02\x03",
             ["length 4099 is not a multiple of 8", "header checksum"]),
        ]
        for name, data, words in rows:
            with self.subTest(fault=name):
                path = write("planted.exe", data)
                result = run("--check", path)
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), len(words), result.stdout)
                for line, want in zip(lines, words):
                    self.assertTrue(line.startswith(path + ": "), line)
                    self.assertIn(want, line)
                self.assertEqual(read(path), data)

    def test_checksum_named_with_the_right_value(self):
        good = with_checksum(pe_file(2048, seed=12))
        bad = good[:CHECKSUM_AT] + struct.pack("<I", 0xDEADBEEF) + good[CHECKSUM_AT + 4 :]
        result = run("--check", write("named.exe", bad))
        (right,) = struct.unpack_from("<I", good, CHECKSUM_AT)
        self.assertIn(f"header checksum deadbeef, the bytes give {right:08x}", result.stdout)


class BadInput(unittest.TestCase):
    def test_fails_cleanly(self):
        good = pe_file(1024, seed=13)
        pe_far = bytearray(good)
        struct.pack_into("<I", pe_far, 0x3C, 1 << 20)
        rows = [
            # name, bytes
            ("empty file", b""),
            ("text", b"Z-Achse Steuerung\r\n" * 8),
            ("MZ alone", b"MZ"),
            ("no PE signature where the DOS header points", good[:PE_AT] + b"PX\0\0" + good[PE_AT + 4 :]),
            ("DOS header pointing past the end", bytes(pe_far)),
            ("cut off inside the optional header, before the checksum", good[: CHECKSUM_AT - 8]),
            ("cut off inside the checksum field", good[: CHECKSUM_AT + 2]),
        ]
        for name, data in rows:
            for mode in ("fix", "--check"):
                with self.subTest(input=name, mode=mode):
                    path = write("bad.exe", data)
                    result = run(path) if mode == "fix" else run("--check", path)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertNotIn("Traceback", result.stderr)
                    self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                    self.assertIn(path, result.stderr)
                    self.assertEqual(read(path), data)

    def test_missing_file_and_usage(self):
        missing = os.path.join(work.name, "no-such.exe")
        for args in ([missing], ["--check", missing]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 1)
                self.assertNotIn("Traceback", result.stderr)
                self.assertIn(missing, result.stderr)
                self.assertFalse(os.path.exists(missing))
        for args in ([], ["a.exe", "b.exe"], ["--check", "a.exe", "b.exe"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("pe-align.py FILE", result.stderr)


if __name__ == "__main__":
    missing = [tool for tool in NEEDED if not shutil.which(tool)]
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/setup.sh installs it)")
        sys.exit(77)
    unittest.main(verbosity=2)
