#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""release/sbom.py on a small .deb (dpkg-deb --build on a tiny tree), zip and
MSI (wixl) made here, beside what test_sbom_vex.py checks (the identifiers and
Qt's pedigree of a zip's bill of materials):

- every file of each package is a component with the SHA-256 computed here
  from the files themselves, its path, and the component that owns it (the
  preferred one of those holding it, the others nested in it, the licence
  notices the program's); nothing else is listed as a file;
- the .deb's package, its files' kinds and what is compiled into them, and its
  dependencies as the control file declares them (alternatives, folded lines),
  at the versions this machine has;
- the time is SOURCE_DATE_EPOCH and nothing else depends on it; two runs (other
  temporary folder, other hash seed) write the same bytes;
- the .deb's and the MSI's bills of materials pass release/check-sbom.py (when
  CycloneDX's schema is in tools/sbom/, which test_sbom_vex.py fetches);
- each fault (a file without a component, a zip of two folders, an installer
  with files outside its folder, an unknown or unreadable dependency, no
  SOURCE_DATE_EPOCH, a missing input) stops it, and nothing is written.

Needs Debian's python3 with python3-fonttools, dpkg-deb, wixl and msiextract
(msitools), and the Debian packages the .deb's bill of materials looks up
(nlohmann-json3-dev, fonts-liberation2, python3-sphinx); exits 77 (skipped)
naming what is missing.
"""
import datetime
import hashlib
import importlib.util
import io
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import uuid
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TOOL = os.path.join(ROOT, "release", "sbom.py")
PYTHON = "/usr/bin/python3"
EPOCH = "1797552000"  # 2026-12-18
SCHEMA = os.path.join(ROOT, "tools", "sbom", "node_modules", "@cyclonedx", "cyclonedx-library", "res", "schema")
BOM_NAMESPACE = uuid.UUID("8a4f3b9e-2d61-4c7a-b5e0-93f1c6d27a48")
MSI_FOLDER = "Z-Achse Steuerung"
# The Windows folder: path -> bytes (the components of release/tests/components.json,
# with the platform plugin added to Qt's files, and two licence notices).
WINDOWS = {
    "zachs-panel.exe": b"MZ panel",
    "LIESMICH.txt": b"\xef\xbb\xbfZ-Achse Steuerung\r\n",
    "Qt6Core.dll": b"MZ core",
    "Qt6SerialPort.dll": b"MZ serial",
    "libstdc++-6.dll": b"MZ stdc++",
    "platforms/qwindows.dll": b"MZ qwindows",
    "Lizenzen/UEBERSICHT.txt": b"\xef\xbb\xbfLizenzen\r\n",
    "Lizenzen/qt/HINWEIS.txt": b"\xef\xbb\xbfQt 6.4.2\r\n",
}
WINDOWS_OWNERS = [
    # file, kind, owning component, the components nested in it
    ("zachs-panel.exe", "application", "zachs-panel", ["mingw-w64-crt", "nlohmann-json"]),
    ("LIESMICH.txt", "file", "zachs-panel", []),
    ("Qt6Core.dll", "library", "qtbase", ["mingw-w64-crt", "qt:md5", "qt:pcre2", "qt:zlib"]),
    ("Qt6SerialPort.dll", "library", "qtserialport", ["mingw-w64-crt"]),
    ("libstdc++-6.dll", "library", "gcc-runtime", ["mingw-w64-crt"]),
    ("platforms/qwindows.dll", "library", "qtbase", ["mingw-w64-crt"]),
    ("Lizenzen/UEBERSICHT.txt", "file", "zachs-panel", []),
    ("Lizenzen/qt/HINWEIS.txt", "file", "zachs-panel", []),
]
# The .deb: path -> bytes, and its control file.
DEB = {
    "usr/bin/zachs-panel": b"\x7fELF panel",
    "usr/bin/zachs-sim": b"\x7fELF sim",
    "usr/share/applications/zachs-panel.desktop": b"[Desktop Entry]\nName=Z-Achse Steuerung\n",
    "usr/share/doc/zachs-panel/Bedienungsanleitung.pdf": b"%PDF-1.4\n%fixture\n",
    "usr/share/doc/zachs-panel/html/index.html": b"<html></html>\n",
    "usr/share/doc/zachs-panel/html/_static/basic.css": b"body { margin: 0 }\n",
}
DEB_FILES = [
    # file, kind, supplier, licence, key, the components nested in it
    ("usr/bin/zachs-panel", "application", "Vantrel", "MIT", "zachs-panel", ["nlohmann-json", "zachs-symbols"]),
    ("usr/bin/zachs-sim", "application", "Vantrel", "MIT", "zachs-panel", []),
    ("usr/share/applications/zachs-panel.desktop", "file", "Vantrel", "MIT", "zachs-panel", []),
    ("usr/share/doc/zachs-panel/Bedienungsanleitung.pdf", "file", "Vantrel", "MIT", "zachs-panel",
     ["liberation-fonts", "zachs-symbols"]),
    ("usr/share/doc/zachs-panel/html/index.html", "file", "Vantrel", "MIT", "zachs-panel", []),
    ("usr/share/doc/zachs-panel/html/_static/basic.css", "file", "the Sphinx team", "BSD-2-Clause",
     "sphinx-static", []),
]
DEPENDS = "libc6 (>= 2.34), libstdc++6 (>= 11) | libstdc++6-12-dbg,\n libqt6core6:any (>= 6.4.0), fonts-liberation2"
DEPENDENCIES = [
    # package, as declared
    ("fonts-liberation2", "fonts-liberation2"),
    ("libc6", "libc6 (>= 2.34)"),
    ("libqt6core6", "libqt6core6:any (>= 6.4.0)"),
    ("libstdc++6", "libstdc++6 (>= 11) | libstdc++6-12-dbg"),
]
# The Debian patch series as the stand-in of --qt-source has it.
SERIES = {"cve-2023-32762.diff": "--- a/x\n+++ b/x\n", "cross.patch": "--- a/y\n+++ b/y\n"}
work = None


def path_of(*names):
    return os.path.join(work.name, *names)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def run(*args, env=None, out=None):
    """sbom.py ARGS --out OUT; the result and OUT."""
    out = out or path_of("out", f"{len(os.listdir(path_of('out')))}.cdx.json")
    environment = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH, LC_ALL="C.UTF-8")
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    result = subprocess.run([PYTHON, "-B", TOOL, *args, "--out", out], capture_output=True, text=True,
                            env=environment)
    return result, out


def windows_args(kind, package, components=None, qt_source=None):
    return [kind, package, "--components", components or path_of("components.json"), "--version", "1.0",
            "--qt-source", qt_source or path_of("qt-source")]


def make_zip(name, files, top="zachs-panel-1.0"):
    path = path_of(name)
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(f"{top}/platforms/", b"")  # a folder entry: no file
        for rel, data in files.items():
            z.writestr(f"{top}/{rel}", data)
    return path


def ident(kind, rel):
    return kind + hashlib.sha1(rel.encode()).hexdigest()[:12]


def wxs_folder(rels, below="", indent="          "):
    """The Component and Directory elements of the files RELS (paths below the
    folder BELOW), their sources in src/."""
    out = []
    inner = sorted({rel.split("/", 1)[0] for rel in rels if "/" in rel})
    for rel in sorted(r for r in rels if "/" not in r):
        c = ident("c", below + rel)
        out.append(f'{indent}<Component Id="{c}" Guid="*" Win64="yes"><File Id="f{c}" Name="{rel}" '
                   f'Source="src/{below}{rel}" KeyPath="yes"/></Component>')
    for head in inner:
        out.append(f'{indent}<Directory Id="{ident("d", below + head)}" Name="{head}">')
        out += wxs_folder([r.split("/", 1)[1] for r in rels if r.startswith(head + "/")], f"{below}{head}/",
                          indent + "  ")
        out.append(f"{indent}</Directory>")
    return out


def make_msi(name, files, outside=None):
    """An installer of FILES into Program Files/Z-Achse Steuerung; OUTSIDE, a
    file name, is installed into another folder."""
    folder = tempfile.mkdtemp(dir=work.name)
    for rel, data in list(files.items()) + ([(outside, b"outside")] if outside else []):
        os.makedirs(os.path.dirname(os.path.join(folder, "src", rel)), exist_ok=True)
        with open(os.path.join(folder, "src", rel), "wb") as f:
            f.write(data)
    body = wxs_folder(list(files))
    refs = [ident("c", rel) for rel in files]
    other = ""
    if outside:
        other = (f'<Directory Id="CommonAppDataFolder"><Directory Id="OTHER" Name="Vantrel">'
                 f'<Component Id="c_outside" Guid="*" Win64="yes"><File Id="f_outside" Name="{outside}" '
                 f'Source="src/{outside}" KeyPath="yes"/></Component></Directory></Directory>')
        refs.append("c_outside")
    newline = "\n"
    wxs = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="0F0E0D0C-0B0A-4908-8706-050403020100" Name="Probe" Version="1.0.0" Manufacturer="Vantrel"
           Language="1031" Codepage="1252" UpgradeCode="3A1B7C5D-2E4F-4A6B-8C9D-0E1F2A3B4C5D">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" Description="Probe"
             Manufacturer="Vantrel" Languages="1031" SummaryCodepage="1252"/>
    <Media Id="1" Cabinet="probe.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="{MSI_FOLDER}">
{newline.join(body)}
        </Directory>
      </Directory>
      {other}
    </Directory>
    <Feature Id="Main" Level="1">{"".join(f'<ComponentRef Id="{r}"/>' for r in refs)}</Feature>
  </Product>
</Wix>
"""
    with open(os.path.join(folder, "probe.wxs"), "w", encoding="utf-8") as f:
        f.write(wxs)
    subprocess.run(["wixl", "-a", "x64", "-o", path_of(name), "probe.wxs"], cwd=folder, check=True,
                   capture_output=True)
    return path_of(name)


def make_deb(name, depends=DEPENDS, files=None):
    tree = tempfile.mkdtemp(dir=work.name)
    for rel, data in (files or DEB).items():
        os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
        with open(os.path.join(tree, rel), "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(tree, "DEBIAN"))
    with open(os.path.join(tree, "DEBIAN", "control"), "w", encoding="utf-8") as f:
        f.write("Package: zachs-panel\nVersion: 1.0\nArchitecture: amd64\nMaintainer: Vantrel <info@vantrel.example>\n"
                f"Depends: {depends}\n"
                "Description: control panel for a motorised Z axis on a USB serial port\n"
                " Z-Achse Steuerung is a desktop panel.\n .\n Deutsch: Bedienfeld.\n")
    subprocess.run(["dpkg-deb", "--nocheck", "--root-owner-group", "-Zxz", "--build", tree, path_of(name)],
                   check=True, capture_output=True)
    return path_of(name)


def setUpModule():
    global work
    work = tempfile.TemporaryDirectory(prefix="test_sbom.")
    os.makedirs(path_of("out"))
    os.makedirs(path_of("qt-source"))
    with tarfile.open(path_of("qt-source", "qt6-base_6.4.2+dfsg-10.debian.tar.xz"), "w:xz") as tar:
        members = {"debian/patches/series": "\n".join(SERIES) + "\n"}
        members.update({f"debian/patches/{n}": text for n, text in SERIES.items()})
        for name, text in members.items():
            info = tarfile.TarInfo(name)
            info.size = len(text.encode())
            tar.addfile(info, io.BytesIO(text.encode()))
    listed = load(os.path.join(HERE, "components.json"))
    for c in listed["components"]:
        if c["key"] in ("qt", "mingw-w64-crt"):
            c["files"] = sorted(c["files"] + ["platforms/qwindows.dll"])
    with open(path_of("components.json"), "w", encoding="utf-8") as f:
        json.dump(listed, f)
    make_zip("windows.zip", WINDOWS)
    make_msi("windows.msi", WINDOWS)
    make_deb("zachs-panel_1.0_amd64.deb")


def tearDownModule():
    work.cleanup()


def made(*args):
    result, out = run(*args)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return load(out)


def by_ref(components):
    return {c["bom-ref"]: c for c in components}


def key_of(component):
    return next(p["value"] for p in component["properties"] if p["name"] == "zachs:key")


def debian_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                          check=True).stdout


def upstream(version):
    return version.split(":", 1)[-1].rsplit("-", 1)[0].split("+")[0]


class Files(unittest.TestCase):
    def test_every_file_of_the_windows_packages(self):
        rows = [
            # kind, package, the prefix of the files' paths
            ("zip", path_of("windows.zip"), "zachs-panel-1.0/"),
            ("msi", path_of("windows.msi"), None),
        ]
        for kind, package, prefix in rows:
            with self.subTest(package=kind):
                doc = made(*windows_args(kind, package))
                files = by_ref(doc["components"])
                self.assertEqual(sorted(files), sorted(f"file:{rel}" for rel in WINDOWS))
                self.assertEqual([c["bom-ref"] for c in doc["components"]], sorted(files))
                for rel, data in WINDOWS.items():
                    c = files[f"file:{rel}"]
                    self.assertEqual(c["name"], rel)
                    self.assertEqual(c["hashes"], [{"alg": "SHA-256", "content": sha256(data)}])
                    path = next(p["value"] for p in c["properties"] if p["name"] == "zachs:path")
                    if prefix:
                        self.assertEqual(path, prefix + rel)
                    else:
                        self.assertTrue(path.endswith(f"{MSI_FOLDER}/{rel}"), path)
                main = doc["metadata"]["component"]
                self.assertEqual(main["hashes"], [{"alg": "SHA-256", "content": sha256(read(package))}])
                self.assertEqual(main["description"], f"Z-Achse Steuerung for Windows x64 ({kind})")
                self.assertEqual(doc["serialNumber"], f"urn:uuid:{uuid.uuid5(BOM_NAMESPACE, sha256(read(package)))}")

    def test_owner_of_each_windows_file(self):
        doc = made(*windows_args("msi", path_of("windows.msi")))
        files = by_ref(doc["components"])
        listed = {c["key"]: c for c in load(path_of("components.json"))["components"]}
        for rel, kind, owner, nested in WINDOWS_OWNERS:
            with self.subTest(file=rel):
                c = files[f"file:{rel}"]
                self.assertEqual(c["type"], kind)
                self.assertEqual(key_of(c), owner)
                source = listed["qt" if owner.startswith("qt") else owner]
                self.assertEqual(c["supplier"], {"name": source["supplier"]})
                self.assertEqual(c["description"], source["name"])
                inside = c.get("components", [])
                self.assertEqual([key_of(n) for n in inside], nested)
                self.assertEqual([n["bom-ref"] for n in inside], [f"file:{rel}#{k}" for k in nested])
                self.assertEqual("pedigree" in c, owner.startswith("qt"))

    def test_every_file_of_the_deb(self):
        doc = made("deb", path_of("zachs-panel_1.0_amd64.deb"))
        files = {c["bom-ref"]: c for c in doc["components"] if c["bom-ref"].startswith("file:")}
        self.assertEqual(sorted(files), sorted(f"file:/{rel}" for rel in DEB))
        refs = [c["bom-ref"] for c in doc["components"]]
        self.assertEqual(refs, sorted(refs))
        versions = {
            "nlohmann-json": upstream(debian_version("nlohmann-json3-dev")),
            "liberation-fonts": upstream(debian_version("fonts-liberation2")),
            "sphinx-static": upstream(debian_version("python3-sphinx")),
        }
        for rel, kind, supplier, licence, key, nested in DEB_FILES:
            with self.subTest(file=rel):
                c = files[f"file:/{rel}"]
                self.assertEqual(c["name"], "/" + rel)
                self.assertEqual(c["hashes"], [{"alg": "SHA-256", "content": sha256(DEB[rel])}])
                self.assertEqual(c["type"], kind)
                self.assertEqual(c["supplier"], {"name": supplier})
                self.assertEqual(c["licenses"], [{"license": {"id": licence}}])
                self.assertEqual(key_of(c), key)
                self.assertEqual(c["version"], versions.get(key, "1.0"))
                if key == "zachs-panel":
                    self.assertEqual(c["purl"], "pkg:deb/vantrel/zachs-panel@1.0?arch=amd64")
                else:
                    self.assertTrue(c["purl"].startswith("pkg:deb/debian/python3-sphinx@"), c["purl"])
                inside = c.get("components", [])
                self.assertEqual([key_of(n) for n in inside], nested)
                for n in inside:
                    self.assertEqual(n["bom-ref"], f"file:/{rel}#{key_of(n)}")
                    if key_of(n) in versions:
                        self.assertEqual(n["version"], versions[key_of(n)])
                    else:
                        self.assertRegex(n["version"], r"^\d+(\.\d+)*$")

    def test_the_deb_itself_and_its_dependencies(self):
        deb = path_of("zachs-panel_1.0_amd64.deb")
        doc = made("deb", deb)
        main = doc["metadata"]["component"]
        self.assertEqual(main["name"], "zachs-panel")
        self.assertEqual(main["version"], "1.0")
        self.assertEqual(main["purl"], "pkg:deb/vantrel/zachs-panel@1.0?arch=amd64")
        self.assertEqual(main["description"], "control panel for a motorised Z axis on a USB serial port")
        self.assertEqual(main["hashes"], [{"alg": "SHA-256", "content": sha256(read(deb))}])
        self.assertEqual(doc["serialNumber"], f"urn:uuid:{uuid.uuid5(BOM_NAMESPACE, sha256(read(deb)))}")
        deps = {c["bom-ref"]: c for c in doc["components"] if c["bom-ref"].startswith("deb:")}
        self.assertEqual(sorted(deps), [f"deb:{d}" for d, _ in DEPENDENCIES])
        self.assertEqual(doc["dependencies"], [{"ref": "package", "dependsOn": [f"deb:{d}" for d, _ in DEPENDENCIES]}])
        for dep, declared in DEPENDENCIES:
            with self.subTest(dependency=dep):
                c = deps[f"deb:{dep}"]
                version = debian_version(dep)
                self.assertEqual(c["name"], dep)
                self.assertEqual(c["version"], version)
                self.assertEqual(c["scope"], "required")
                self.assertEqual(c["supplier"], {"name": "Debian"})
                self.assertTrue(c["purl"].startswith(f"pkg:deb/debian/{dep.replace('+', '%2B')}@"), c["purl"])
                props = {p["name"]: p["value"] for p in c["properties"]}
                self.assertEqual(props["zachs:declared"], declared)
                self.assertTrue(props["zachs:debian-source"].split(" ")[1])

    @unittest.skipUnless(os.path.isdir(SCHEMA), "CycloneDX's schema not in tools/sbom/ (test_sbom_vex.py fetches it)")
    def test_deb_and_msi_pass_check_sbom(self):
        rows = [
            ("deb", path_of("zachs-panel_1.0_amd64.deb"), ["deb", path_of("zachs-panel_1.0_amd64.deb")]),
            ("msi", path_of("windows.msi"), windows_args("msi", path_of("windows.msi"))),
        ]
        for kind, package, args in rows:
            with self.subTest(package=kind):
                result, out = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                check = subprocess.run(
                    [PYTHON, "-B", os.path.join(ROOT, "release", "check-sbom.py"), "--schema", SCHEMA, out, package],
                    capture_output=True, text=True,
                )
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                self.assertIn(f"lists the {len(DEB if kind == 'deb' else WINDOWS)} files", check.stdout)


class Deterministic(unittest.TestCase):
    def test_time_is_source_date_epoch(self):
        deb = path_of("zachs-panel_1.0_amd64.deb")
        first = made("deb", deb)
        rows = [
            # SOURCE_DATE_EPOCH, the time in the bill of materials
            ("0", "1970-01-01T00:00:00Z"),
            ("951782400", "2000-02-29T00:00:00Z"),
            (EPOCH, "2026-12-18T00:00:00Z"),
        ]
        for epoch, stamp in rows:
            with self.subTest(epoch=epoch):
                # The operator's time zone changes nothing.
                result, out = run("deb", deb, env={"SOURCE_DATE_EPOCH": epoch, "TZ": "Europe/Berlin"})
                self.assertEqual(result.returncode, 0, result.stderr)
                doc = load(out)
                self.assertEqual(doc["metadata"].pop("timestamp"), stamp)
                self.assertEqual(
                    datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                    stamp)
                # Nothing else depends on the time.
                expected = json.loads(json.dumps(first))
                del expected["metadata"]["timestamp"]
                self.assertEqual(doc, expected)

    def test_two_runs_write_the_same_bytes(self):
        rows = [
            ("deb", ["deb", path_of("zachs-panel_1.0_amd64.deb")]),
            ("zip", windows_args("zip", path_of("windows.zip"))),
            ("msi", windows_args("msi", path_of("windows.msi"))),
        ]
        for kind, args in rows:
            with self.subTest(package=kind):
                first, one = run(*args)
                self.assertEqual(first.returncode, 0, first.stderr)
                other_tmp = tempfile.mkdtemp(dir=work.name)
                second, two = run(*args, env={"TMPDIR": other_tmp, "PYTHONHASHSEED": "4711"})
                self.assertEqual(second.returncode, 0, second.stderr)
                self.assertEqual(read(one), read(two))
                self.assertNotIn(work.name.encode(), read(one))


class Faults(unittest.TestCase):
    def expect_failure(self, args, words, env=None):
        result, out = run(*args, env=env)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn(words, result.stderr)
        self.assertFalse(os.path.exists(out))
        return result

    def test_planted_faults_fail(self):
        unlisted = make_zip("unlisted.zip", {**WINDOWS, "extra.dll": b"MZ extra"})
        two_folders = path_of("two-folders.zip")
        with zipfile.ZipFile(two_folders, "w") as z:
            z.writestr("zachs-panel-1.0/zachs-panel.exe", WINDOWS["zachs-panel.exe"])
            z.writestr("zachs-panel-1.1/LIESMICH.txt", WINDOWS["LIESMICH.txt"])
        msi_unlisted = make_msi("unlisted.msi", {**WINDOWS, "platforms/qoffscreen.dll": b"MZ offscreen"})
        msi_outside = make_msi("outside.msi", WINDOWS, outside="zachs.ini")
        no_licence = make_deb("no-licence.deb", depends="libc6 (>= 2.34), dpkg (>= 1.20)")
        unreadable = make_deb("unreadable.deb", depends="libc6 (>= 2.34), Libc6")
        empty_source = tempfile.mkdtemp(dir=work.name)
        rows = [
            # name, arguments, environment, words of the message
            ("a zip's file in no component", windows_args("zip", unlisted), None,
             f"extra.dll: no component in {path_of('components.json')}"),
            ("an installer's file in no component", windows_args("msi", msi_unlisted), None,
             "platforms/qoffscreen.dll: no component in"),
            ("a zip of two folders", windows_args("zip", two_folders), None,
             "not one folder (['zachs-panel-1.0', 'zachs-panel-1.1'])"),
            ("an installer with a file outside its folder", windows_args("msi", msi_outside), None,
             f"its files are not all in one folder '{MSI_FOLDER}'"),
            ("a dependency without a known licence", ["deb", no_licence], None,
             "no licence known for the dependency dpkg"),
            ("a dependency that cannot be read", ["deb", unreadable], None, "cannot read the dependency 'Libc6'"),
            ("no SOURCE_DATE_EPOCH", ["deb", path_of("zachs-panel_1.0_amd64.deb")], {"SOURCE_DATE_EPOCH": None},
             "SOURCE_DATE_EPOCH is not set"),
            ("SOURCE_DATE_EPOCH not a number", windows_args("zip", path_of("windows.zip")),
             {"SOURCE_DATE_EPOCH": "yesterday"}, "SOURCE_DATE_EPOCH is not set"),
            ("no --components", ["zip", path_of("windows.zip"), "--version", "1.0", "--qt-source",
                                 path_of("qt-source")], None, "--components, --version and --qt-source are needed"),
            ("--qt-source without the recipe's sources", windows_args("zip", path_of("windows.zip"),
                                                                      qt_source=empty_source), None,
             "qt6-base_6.4.2+dfsg-10.debian.tar.xz missing: --qt-source must hold the recipe's sources"),
        ]
        for name, args, env, words in rows:
            with self.subTest(fault=name):
                result = self.expect_failure(args, words, env)
                self.assertEqual(result.returncode, 1)
                self.assertNotIn("Traceback", result.stderr)

    def test_missing_input_fails(self):
        rows = [
            ("deb", ["deb", path_of("no-such.deb")], path_of("no-such.deb")),
            ("zip", windows_args("zip", path_of("no-such.zip")), path_of("no-such.zip")),
            ("msi", windows_args("msi", path_of("no-such.msi")), path_of("no-such.msi")),
            ("components", windows_args("zip", path_of("windows.zip"), components=path_of("no-such.json")),
             path_of("no-such.json")),
        ]
        for name, args, missing in rows:
            with self.subTest(missing=name):
                self.expect_failure(args, missing)


def missing_prerequisites():
    missing = [tool for tool in ("dpkg-deb", "dpkg-query", "wixl", "msiextract") if not shutil.which(tool)]
    if importlib.util.find_spec("fontTools") is None:
        missing.append("python3-fonttools")
    for package in ("nlohmann-json3-dev", "fonts-liberation2", "python3-sphinx"):
        if subprocess.run(["dpkg-query", "-W", package], capture_output=True).returncode != 0:
            missing.append(package)
    return missing


if __name__ == "__main__":
    missing = missing_prerequisites()
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/setup.sh installs it)")
        sys.exit(77)
    unittest.main(verbosity=2)
