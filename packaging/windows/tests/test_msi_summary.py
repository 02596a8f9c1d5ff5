#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""packaging/windows/msi-summary.py on small installers that wixl builds here
from a few lines of WiX (no Windows Qt):

- the summary's creation and save times become the given SOURCE_DATE_EPOCH and
  its package code the name-based UUID of the package's bytes with that code
  zeroed (recomputed here; read back with olefile and msiinfo, not with the
  tool); every other stream and summary property stays as wixl wrote it, and
  the file keeps its size;
- two builds of the same files, made at other times, come out byte for byte
  alike, and a second run changes nothing; other files or another time give
  another code;
- a summary lacking a time or the code, or holding them as other types, and
  input that is no MSI fail, and the file is left as it was.

Needs Debian's python3 with python3-olefile, and wixl and msiinfo (msitools);
exits 77 (skipped) naming what is missing (scripts/setup.sh installs it).
"""
import datetime
import hashlib
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
TOOL = os.path.join(ROOT, "packaging", "windows", "msi-summary.py")
PYTHON = "/usr/bin/python3"
EPOCH = 1797552000  # 2026-12-18 00:00:00 UTC
STREAM = "\x05SummaryInformation"
# The namespace of the package codes, as the installers carry them.
PACKAGE_NAMESPACE = uuid.UUID("5c1f0a52-7d3e-4b8e-9a61-2f4de0c7b813")
ZERO_CODE = b"{00000000-0000-0000-0000-000000000000}"
WXS = """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="0F0E0D0C-0B0A-4908-8706-050403020100" Name="Probe" Version="1.0.0" Manufacturer="Vantrel"
           Language="1031" Codepage="1252" UpgradeCode="3A1B7C5D-2E4F-4A6B-8C9D-0E1F2A3B4C5D">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" Description="Probe"
             Manufacturer="Vantrel" Languages="1031" SummaryCodepage="1252"/>
    <Media Id="1" Cabinet="probe.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Z-Achse Steuerung">
          <Component Id="c_liesmich" Guid="*" Win64="yes">
            <File Id="f_liesmich" Name="LIESMICH.txt" Source="LIESMICH.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="c_liesmich"/></Feature>
  </Product>
</Wix>
"""
NEEDED = ["wixl", "msiinfo"]
work = None


def path_of(name):
    return os.path.join(work.name, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(name, data):
    with open(path_of(name), "wb") as f:
        f.write(data)
    return path_of(name)


def wixl(name, text):
    """An installer of one file LIESMICH.txt holding TEXT, as wixl builds it
    (the file's time, which its cabinet keeps, as the packing step sets it)."""
    folder = tempfile.mkdtemp(dir=work.name)
    with open(os.path.join(folder, "LIESMICH.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    os.utime(os.path.join(folder, "LIESMICH.txt"), (EPOCH, EPOCH))
    with open(os.path.join(folder, "probe.wxs"), "w", encoding="utf-8") as f:
        f.write(WXS)
    subprocess.run(["wixl", "-a", "x64", "-o", path_of(name), "probe.wxs"], cwd=folder, check=True,
                   capture_output=True)
    return path_of(name)


def copy(source, name):
    shutil.copyfile(source, path_of(name))
    return path_of(name)


def run(*args):
    return subprocess.run([PYTHON, "-B", TOOL, *map(str, args)], capture_output=True, text=True)


def streams(path):
    import olefile

    with olefile.OleFileIO(path) as ole:
        return {"/".join(s): ole.openstream(s).read() for s in ole.listdir()}


def metadata(path):
    import olefile

    with olefile.OleFileIO(path) as ole:
        meta = ole.get_metadata()
        return {name: getattr(meta, name) for name in meta.SUMMARY_ATTRIBS}


def suminfo(path):
    """msiinfo's reading of the summary: field -> value."""
    out = subprocess.run(["msiinfo", "suminfo", path], capture_output=True, text=True, check=True,
                         env=dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def with_summary(source, name, change):
    """A copy of SOURCE whose summary stream CHANGE (bytes -> bytes of the
    same length) has changed."""
    import olefile

    path = copy(source, name)
    with olefile.OleFileIO(path, write_mode=True) as ole:
        data = ole.openstream(STREAM).read()
        changed = change(bytearray(data))
        assert len(changed) == len(data)
        ole.write_stream(STREAM, bytes(changed))
    return path


def property_entry(data, pid):
    """Offset of the (pid, offset) entry of PID and offset of its value's
    type, in the summary's one section."""
    (section,) = struct.unpack_from("<I", data, 44)
    (count,) = struct.unpack_from("<I", data, section + 4)
    for i in range(count):
        at = section + 8 + 8 * i
        found, offset = struct.unpack_from("<II", data, at)
        if found == pid:
            return at, section + offset
    raise AssertionError(f"no property {pid} in the fixture's summary")


def setUpModule():
    global work
    work = tempfile.TemporaryDirectory(prefix="test_msi_summary.")
    wixl("built.msi", "Z-Achse Steuerung 1.0\r\n")
    wixl("other-files.msi", "Z-Achse Steuerung 1.1\r\n")


def tearDownModule():
    work.cleanup()


def fixed(source, name, epoch=EPOCH):
    path = copy(source, name)
    result = run(path, epoch)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return path, result.stdout.strip()


class Summary(unittest.TestCase):
    def test_times_and_code(self):
        path, printed = fixed(path_of("built.msi"), "fixed.msi")
        data = read(path)
        code = printed.encode()
        # The code: uppercase {GUID}, a version 5 UUID of the bytes with the
        # code zeroed.
        self.assertRegex(printed, r"^\{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}$")
        self.assertEqual(data.count(code), 1)
        digest = hashlib.sha256(data.replace(code, ZERO_CODE)).hexdigest()
        self.assertEqual(printed, "{%s}" % str(uuid.uuid5(PACKAGE_NAMESPACE, digest)).upper())
        when = datetime.datetime(2026, 12, 18, 0, 0)
        meta = metadata(path)
        self.assertEqual((meta["create_time"], meta["last_saved_time"]), (when, when))
        self.assertEqual(meta["revision_number"], code)
        info = suminfo(path)
        self.assertEqual(info["Revision number (UUID)"], printed)
        self.assertEqual(info["Created"], "Fri Dec 18 00:00:00 2026")
        self.assertEqual(info["Last saved"], "Fri Dec 18 00:00:00 2026")
        shown = run("--show", path)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(shown.stdout.splitlines(), [f"code {printed}", f"created {EPOCH}", f"saved {EPOCH}"])

    def test_nothing_else_changes(self):
        before = path_of("built.msi")
        after, _ = fixed(before, "only-summary.msi")
        self.assertEqual(os.path.getsize(after), os.path.getsize(before))
        old, new = streams(before), streams(after)
        self.assertEqual(sorted(old), sorted(new))
        for name in old:
            if name != STREAM:
                self.assertEqual(new[name], old[name], name)
        old, new = metadata(before), metadata(after)
        for name in ("create_time", "last_saved_time", "revision_number"):
            self.assertNotEqual(new.pop(name), old.pop(name), name)
        self.assertEqual(new, old)
        # Within the file only the two times (8 bytes each) and the code's 36
        # characters between its braces may differ.
        a, b = read(before), read(after)
        self.assertLessEqual(sum(x != y for x, y in zip(a, b)), 8 + 8 + 36)

    def test_same_files_give_the_same_bytes(self):
        first, code = fixed(path_of("built.msi"), "first.msi")
        # Built again (another random code, maybe another time); one first set
        # to another time; the tool's own output run again.
        rebuilt = wixl("rebuilt.msi", "Z-Achse Steuerung 1.0\r\n")
        self.assertNotEqual(read(rebuilt), read(path_of("built.msi")))
        other_time, _ = fixed(path_of("built.msi"), "other-time.msi", epoch=1)
        again = copy(first, "again.msi")
        for name, path in (("rebuilt", rebuilt), ("set to another time before", other_time), ("run twice", again)):
            with self.subTest(package=name):
                result = run(path, EPOCH)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.strip(), code)
                self.assertEqual(read(path), read(first))

    def test_other_package_or_time_other_code(self):
        _, code = fixed(path_of("built.msi"), "code.msi")
        rows = [
            # name, package, epoch
            ("another file", path_of("other-files.msi"), EPOCH),
            ("another time", path_of("built.msi"), EPOCH + 1),
        ]
        for name, source, epoch in rows:
            with self.subTest(change=name):
                path, other = fixed(source, "other.msi", epoch)
                self.assertNotEqual(other, code)
                meta = metadata(path)
                when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=epoch)
                self.assertEqual((meta["create_time"], meta["last_saved_time"]), (when, when))


def drop_creation_time(data):
    at, _ = property_entry(data, 12)
    struct.pack_into("<I", data, at, 11)  # now "last printed"
    return data


def drop_save_time(data):
    at, _ = property_entry(data, 13)
    struct.pack_into("<I", data, at, 11)
    return data


def drop_code(data):
    at, _ = property_entry(data, 9)
    struct.pack_into("<I", data, at, 8)  # now "last saved by"
    return data


def time_as_number(data):
    _, value = property_entry(data, 12)
    struct.pack_into("<I", data, value, 3)  # VT_I4
    return data


def code_as_number(data):
    _, value = property_entry(data, 9)
    struct.pack_into("<I", data, value, 3)
    return data


def code_too_short(data):
    _, value = property_entry(data, 9)
    struct.pack_into("<I", data, value + 4, 10)
    return data


def code_not_ended(data):
    _, value = property_entry(data, 9)
    data[value + 8 + len(ZERO_CODE)] = ord("X")
    return data


def no_section(data):
    struct.pack_into("<I", data, 24, 0)
    return data


class Faults(unittest.TestCase):
    def test_planted_faults_fail(self):
        rows = [
            # name, change of the summary stream, the words of the message
            ("creation time missing", drop_creation_time, "summary lacks properties [12]"),
            ("save time missing", drop_save_time, "summary lacks properties [13]"),
            ("package code missing", drop_code, "summary lacks properties [9]"),
            ("creation time not a time", time_as_number, "property 12 is not a time"),
            ("package code not a string", code_as_number, "the package code is not a string"),
            ("package code shorter than a GUID", code_too_short, "the package code is not a {GUID}"),
            ("package code longer than a GUID", code_not_ended, "the package code is not a {GUID}"),
            ("no property section", no_section, "no property section"),
        ]
        for name, change, words in rows:
            with self.subTest(fault=name):
                path = with_summary(path_of("built.msi"), "planted.msi", change)
                before = read(path)
                result = run(path, EPOCH)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(words, result.stderr)
                self.assertEqual(read(path), before)

    def test_no_msi_fails(self):
        built = read(path_of("built.msi"))
        name = "SummaryInformation".encode("utf-16-le")
        self.assertEqual(built.count(name), 1)
        rows = [
            # name, bytes
            ("empty file", b""),
            ("text", b"Z-Achse Steuerung\r\n" * 64),
            ("bytes that are no compound file", bytes(range(256)) * 16),
            ("an OLE file cut in half", built[: len(built) // 2]),
            ("no summary stream", built.replace(name, "SummaryInformatioX".encode("utf-16-le"))),
        ]
        for label, data in rows:
            with self.subTest(input=label):
                path = write("garbage.msi", data)
                result = run(path, EPOCH)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertEqual(read(path), data)
                self.assertNotEqual(run("--show", path).returncode, 0)
        result = run(path_of("no-such.msi"), EPOCH)
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(path_of("no-such.msi")))

    def test_usage(self):
        path = copy(path_of("built.msi"), "usage.msi")
        before = read(path)
        for args in ([path, "yesterday"], [path, "-5"], [path, ""], [path], [path, EPOCH, "extra"]):
            with self.subTest(args=args[1:]):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("msi-summary.py MSI EPOCH", result.stderr)
                self.assertEqual(read(path), before)


if __name__ == "__main__":
    missing = [tool for tool in NEEDED if not shutil.which(tool)]
    if importlib.util.find_spec("olefile") is None:
        missing.append("python3-olefile")
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/setup.sh installs it)")
        sys.exit(77)
    unittest.main(verbosity=2)
