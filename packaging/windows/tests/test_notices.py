#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""packaging/windows/notices.py on a small Windows folder made here (no Windows
Qt): fake DLLs of a few bytes, a fake Qt prefix (its feature headers), stand-ins
for the Qt sources (qt_attribution.json entries and their licence texts in
tarballs), a one-page PDF as the manual, a tiny symbol font; the compiler's
runtime and Qt's catalogue are named by their real files of this machine's
Debian packages, as the packing step names them.

- every shipped file belongs to a component, every component names only
  shipped files, and the components are the expected ones with their files,
  licences and origins; UEBERSICHT.txt says the same as the components list;
- every licence text named is there, not empty, with a byte-order mark and CRLF,
  holds what it is made from, and Lizenzen/ holds nothing else;
- which of Qt's third-party entries are listed follows the Qt's features and
  the Qt libraries shipped;
- two runs in other folders write the same bytes;
- each fault (an unknown file, plugin, third-party entry or font, a missing or
  empty licence text, missing sources) stops it, and no components list is
  written;
- the pure helpers (feature conditions, SPDX names, Debian versions) on tables.

Needs Debian's python3 with python3-fonttools, poppler-utils (pdffonts), and the
Debian packages whose files the notices cover (nlohmann-json3-dev,
g++-mingw-w64-x86-64-posix, qt6-translations-l10n, fonts-liberation2); exits 77
(skipped) naming what is missing.
"""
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

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
TOOL = os.path.join(ROOT, "packaging", "windows", "notices.py")
PYTHON = "/usr/bin/python3"
COMPILER = "x86_64-w64-mingw32-g++"
VERSION = "9.8.7"
QT_CATALOGUE = "/usr/share/qt6/translations/qt_de.qm"
LICENSE = "MIT License\n\nCopyright (c) 2026 Vantrel\n\nPermission is hereby granted, free of charge, ...\n"
QTBASE = "qtbase-everywhere-src-6.4.2"
SERIAL = "qtserialport-everywhere-src-6.4.2"
work = None


def attribution(ident, name, licence_id=None, files=None, **more):
    entry = {"Id": ident, "Name": name, "QtUsage": f"{name} in Qt.", "Copyright": f"Copyright {name} authors"}
    if licence_id:
        entry["LicenseId"] = licence_id
    if files:
        entry["LicenseFiles"] = files
    entry.update(more)
    return entry


def default_spec():
    """The fixture: the folder's files and their origins, the Qt's features,
    the Qt sources' files, the manual's fonts, the program's licence, the
    symbol font's names."""
    return {
        "files": {
            "zachs-panel.exe": "-",
            "LIESMICH.txt": "-",
            "Bedienungsanleitung.pdf": "manual",
            "Qt6Core.dll": "qt:bin/Qt6Core.dll",
            "Qt6Gui.dll": "qt:bin/Qt6Gui.dll",
            "Qt6SerialPort.dll": "qt:bin/Qt6SerialPort.dll",
            "platforms/qwindows.dll": "qt:plugins/platforms/qwindows.dll",
            "libstdc++-6.dll": "compiler:libstdc++-6.dll",
            "libgcc_s_seh-1.dll": "compiler:libgcc_s_seh-1.dll",
            "libwinpthread-1.dll": "compiler:libwinpthread-1.dll",
            "translations/qt_de.qm": QT_CATALOGUE,
        },
        # Header -> features (on/off), as Qt's configuration headers have them.
        "features": {
            "QtCore/qtcore-config.h": {"regularexpression": True, "easingcurve": False},
            "QtCore/private/qtcore-config_p.h": {
                "system_pcre2": False, "system_zlib": False,
                "doubleconversion": True, "system_doubleconversion": True,
            },
            "QtGui/private/qtgui-config_p.h": {"freetype": True, "system_freetype": False, "harfbuzz": False},
            "QtCore/private/qconfig_p.h": {"opengl": False},
        },
        # Path in the tarball (below its top folder) -> text or JSON.
        "qtbase": {
            "src/3rdparty/zlib/qt_attribution.json": attribution(
                "zlib", "Data Compression Library (zlib)", "Zlib", ["LICENSE"], Version="1.2.13",
                License="zlib License", Homepage="https://zlib.net/"),
            "src/3rdparty/zlib/LICENSE": "zlib licence of the fixture\n",
            "src/3rdparty/pcre2/qt_attribution.json": [
                attribution("pcre2", "PCRE2", "BSD-3-Clause", ["LICENCE"], Version="10.40", License="BSD 3-clause"),
                attribution("pcre2-sljit", "PCRE2 - Stack-less Just-In-Time compiler", "BSD-2-Clause",
                            ["LICENCE-SLJIT"], License="BSD 2-clause"),
            ],
            "src/3rdparty/pcre2/LICENCE": "PCRE2 licence of the fixture\n",
            "src/3rdparty/pcre2/LICENCE-SLJIT": "SLJIT licence of the fixture\n",
            "src/3rdparty/md5/qt_attribution.json": attribution("md5", "MD5", License="Public Domain"),
            "src/3rdparty/freetype/qt_attribution.json": attribution(
                "freetype", "Freetype 2", "FTL or GPL-2.0", ["LICENSE.txt", "docs/FTL.TXT"], Version="2.12.1"),
            "src/3rdparty/freetype/LICENSE.txt": "FreeType's choice of licences (fixture)\n",
            "src/3rdparty/freetype/docs/FTL.TXT": "The FreeType Project LICENSE (fixture)\n",
            # Not shipped with these features: their licence texts are not
            # needed, and not there.
            "src/3rdparty/double-conversion/qt_attribution.json": attribution(
                "doubleconversion", "Double Conversion", "BSD-3-Clause", ["LICENSE"]),
            "src/3rdparty/harfbuzz-ng/qt_attribution.json": attribution(
                "harfbuzz-ng", "HarfBuzz-NG", "MIT", ["COPYING"], Version="4.2.1"),
            "src/gui/painting/qt_attribution.json": [
                attribution("icc-sRGB-color-profile", "sRGB color profile icc file", "ICC License",
                            ["../../3rdparty/icc/LICENSE.txt"]),
                attribution("grayraster", "Anti-aliasing rasterizer from FreeType 2", "FTL", ["FTL.TXT"]),
                attribution("opengl-headers", "OpenGL Headers", "MIT", ["OPENGL_LICENSE"]),
            ],
            "src/3rdparty/icc/LICENSE.txt": "ICC licence of the fixture\n",
            "src/gui/painting/FTL.TXT": "The FreeType Project LICENSE, in painting (fixture)\n",
            # Never on Windows, and in a library not shipped.
            "src/corelib/io/qt_attribution.json": attribution("forkfd", "forkfd", "MIT", ["LICENSE"]),
            "src/network/kernel/qt_attribution.json": attribution("psl", "Public Suffix List", "MPL-2.0", ["PSL"]),
        },
        "serialport": {"README": "Qt Serial Port 6.4.2 (fixture)\n"},
        "sources": ["qt6-base_6.4.2+dfsg.orig.tar.xz", "qtserialport-6.4.2.tar.xz"],
        "manual": ["ABCDEF+LiberationSans-Regular", "GHIJKL+LiberationMono", "MNOPQR+Z-AchseSymbole"],
        "license": LICENSE,
        "font": {"version": "Version 9.87; probe", "copyright": "Copyright (c) Probe Author",
                 "licenseDescription": "Free for any use (probe)"},
    }


def small_spec(*keep):
    """The fixture without the manual and the Debian files but those named in
    KEEP: enough for the Qt parts, and quicker (dpkg-query -S is slow)."""
    spec = default_spec()
    for rel in ("Bedienungsanleitung.pdf", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll",
                "translations/qt_de.qm"):
        if rel not in keep:
            del spec["files"][rel]
    return spec


def with_runtime():
    return small_spec("libstdc++-6.dll", "libgcc_s_seh-1.dll")


def with_catalogue():
    return small_spec("translations/qt_de.qm")


def with_manual():
    return small_spec("Bedienungsanleitung.pdf")


def compiler_file(name):
    found = subprocess.run([COMPILER, f"-print-file-name={name}"], capture_output=True, text=True, check=True)
    return os.path.realpath(found.stdout.strip())


def pdf(fonts):
    """A one-page PDF whose page uses FONTS (named, not embedded: pdffonts
    lists them all the same)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"]
    names = " ".join(f"/F{i} {5 + i} 0 R" for i in range(len(fonts)))
    objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                   f"/Resources << /Font << {names} >> >> >>")
    content = "BT " + " ".join(f"/F{i} 12 Tf 10 {20 + 20 * i} Td (x) Tj" for i in range(len(fonts))) + " ET"
    objects.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
    objects += [f"<< /Type /Font /Subtype /Type1 /BaseFont /{f} >>" for f in fonts]
    out = b"%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{i} 0 obj\n{o}\nendobj\n".encode()
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return out


def font(path, names):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder([".notdef"])
    builder.setupCharacterMap({})
    builder.setupGlyf({".notdef": TTGlyphPen(None).glyph()})
    builder.setupHorizontalMetrics({".notdef": (500, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Z-Achse Symbole", "styleName": "Regular", **names})
    builder.setupOS2()
    builder.setupPost()
    builder.save(path)


def tarball(path, top, members):
    with tarfile.open(path, "w:xz") as tar:
        for name, content in sorted(members.items()):
            data = (content if isinstance(content, str) else json.dumps(content, indent=4)).encode()
            info = tarfile.TarInfo(f"{top}/{name}")
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))


def build(spec):
    """Makes the fixture SPEC in a new folder; returns the tool's arguments
    and the folder."""
    base = tempfile.mkdtemp(dir=work.name)
    folder, qt, source = (os.path.join(base, n) for n in ("Z-Achse Steuerung", "qt", "qt-source"))
    os.makedirs(source)
    lines = []
    for rel, origin in spec["files"].items():
        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
        content = b"MZ " + rel.encode()
        if origin == "manual":
            content = pdf(spec["manual"]) if spec["manual"] is not None else b"not a PDF\n"
        elif origin.startswith("qt:"):
            origin = os.path.join(qt, origin[3:])
            os.makedirs(os.path.dirname(origin), exist_ok=True)
            with open(origin, "wb") as f:
                f.write(content)
        elif origin.startswith("compiler:"):
            origin = compiler_file(origin[9:])
        with open(os.path.join(folder, rel), "wb") as f:
            f.write(content)
        lines.append(f"{rel}\t{origin}\n")
    for header, features in spec["features"].items():
        path = os.path.join(qt, "include", header)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(f"#define QT_FEATURE_{name} {1 if on else -1}\n" for name, on in features.items()))
    os.makedirs(os.path.join(qt, "bin"), exist_ok=True)
    origins = os.path.join(base, "origins.tsv")
    with open(origins, "w", encoding="utf-8") as f:
        f.writelines(lines)
    for name, top, members in (("qt6-base_6.4.2+dfsg.orig.tar.xz", QTBASE, spec["qtbase"]),
                               ("qtserialport-6.4.2.tar.xz", SERIAL, spec["serialport"])):
        if name in spec["sources"]:
            tarball(os.path.join(source, name), top, members)
    licence = os.path.join(base, "LICENSE")
    if spec["license"] is not None:
        with open(licence, "w", encoding="utf-8") as f:
            f.write(spec["license"])
    symbols = os.path.join(base, "zachs-symbols.ttf")
    font(symbols, spec["font"])
    args = ["--folder", folder, "--origins", origins, "--qt", qt, "--qt-source", source, "--license", licence,
            "--version", VERSION, "--components-out", os.path.join(base, "components.json"),
            "--symbols-font", symbols]
    return args, base


def run(spec, hash_seed="0"):
    args, base = build(spec)
    result = subprocess.run([PYTHON, "-B", TOOL, *args], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONHASHSEED=hash_seed))
    return result, base


def folder_of(base):
    return os.path.join(base, "Z-Achse Steuerung")


def components_of(base):
    with open(os.path.join(base, "components.json"), encoding="utf-8") as f:
        return json.load(f)


def text_of(base, rel):
    """A notice as the operator's editor shows it: without the byte-order mark,
    LF line ends."""
    with open(os.path.join(folder_of(base), rel), encoding="utf-8", newline="") as f:
        return f.read().removeprefix("\ufeff").replace("\r\n", "\n")


def tree(base):
    """Every file the tool wrote: path -> bytes."""
    out = {}
    top = os.path.join(folder_of(base), "Lizenzen")
    for here, _dirs, names in os.walk(top):
        for name in names:
            with open(os.path.join(here, name), "rb") as f:
                out[os.path.relpath(os.path.join(here, name), top)] = f.read()
    with open(os.path.join(base, "components.json"), "rb") as f:
        out["components.json"] = f.read()
    return out


def debian_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                          check=True).stdout


good = None  # the good run: its result and folder


def setUpModule():
    global work, good
    work = tempfile.TemporaryDirectory(prefix="test_notices.")
    good = run(default_spec())


def tearDownModule():
    work.cleanup()


ALL_PE = ["Qt6Core.dll", "Qt6Gui.dll", "Qt6SerialPort.dll", "libgcc_s_seh-1.dll", "libstdc++-6.dll",
          "libwinpthread-1.dll", "platforms/qwindows.dll", "zachs-panel.exe"]
QT_FILES = ["Qt6Core.dll", "Qt6Gui.dll", "Qt6SerialPort.dll", "platforms/qwindows.dll"]
EXPECTED = [
    # key, files, licence, Debian package it came from (None: not from one)
    ("zachs-panel", ["Bedienungsanleitung.pdf", "LIESMICH.txt", "zachs-panel.exe"], "MIT", None),
    ("nlohmann-json", ["zachs-panel.exe"], "MIT", "nlohmann-json3-dev"),
    ("zachs-symbols", ["Bedienungsanleitung.pdf", "zachs-panel.exe"], "LicenseRef-Symbola", None),
    ("liberation-fonts", ["Bedienungsanleitung.pdf"], "OFL-1.1", "fonts-liberation2"),
    ("mingw-w64-crt", ALL_PE, "ZPL-2.1 AND LicenseRef-public-domain", "mingw-w64-x86-64-dev"),
    ("gcc-runtime", ["libgcc_s_seh-1.dll", "libstdc++-6.dll"], "GPL-3.0-or-later WITH GCC-exception-3.1",
     "gcc-mingw-w64-x86-64-posix-runtime"),
    ("winpthreads", ["libwinpthread-1.dll"], "MIT AND BSD-3-Clause", "mingw-w64-x86-64-dev"),
    ("qt-translations", ["translations/qt_de.qm"], "GPL-3.0-only WITH Qt-GPL-exception-1.0", "qt6-translations-l10n"),
    ("qt", QT_FILES, "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only", None),
    ("qt:freetype", ["Qt6Gui.dll"], "FTL OR GPL-2.0-only", None),
    ("qt:grayraster", ["Qt6Gui.dll"], "FTL", None),
    ("qt:icc-sRGB-color-profile", ["Qt6Gui.dll"], "LicenseRef-ICC", None),
    ("qt:md5", ["Qt6Core.dll"], "LicenseRef-public-domain", None),
    ("qt:pcre2", ["Qt6Core.dll"], "BSD-3-Clause", None),
    ("qt:pcre2-sljit", ["Qt6Core.dll"], "BSD-2-Clause", None),
    ("qt:zlib", ["Qt6Core.dll"], "Zlib", None),
]


class Components(unittest.TestCase):
    def setUp(self):
        result, self.base = good
        self.assertEqual(result.returncode, 0, result.stderr)
        self.doc = components_of(self.base)
        self.by_key = {c["key"]: c for c in self.doc["components"]}

    def test_every_shipped_file_is_covered(self):
        shipped = set(default_spec()["files"])
        named = {f for c in self.doc["components"] for f in c["files"]}
        self.assertEqual(named, shipped)

    def test_the_expected_components(self):
        self.assertEqual(sorted(self.by_key), sorted(row[0] for row in EXPECTED))
        self.assertEqual(len(self.doc["components"]), len(EXPECTED))
        for key, files, licence, package in EXPECTED:
            with self.subTest(component=key):
                c = self.by_key[key]
                self.assertEqual(c["files"], files)
                self.assertEqual(c["license"], licence)
                self.assertTrue(c["name"] and c["supplier"] and c["version"] and c["texts"])
                if package:
                    origin = c["debian"]
                    self.assertEqual(origin["package"], package)
                    self.assertEqual(origin["version"], debian_version(package))
                    # The upstream version, as the bill of materials names it.
                    self.assertTrue(origin["version"].split(":")[-1].startswith(c["version"] + "-")
                                    or origin["version"].startswith(c["version"] + "+"), c["version"])
                    self.assertTrue(origin["source"] and origin["source_version"] and origin["arch"])
                else:
                    self.assertNotIn("debian", c)

    def test_versions_and_origins(self):
        rows = [
            # key, version, where Qt's source keeps it (None: not from Qt's source)
            ("zachs-panel", VERSION, None),
            ("zachs-symbols", "9.87", None),
            ("qt", "6.4.2", None),
            ("qt:zlib", "1.2.13", "src/3rdparty/zlib"),
            ("qt:pcre2-sljit", "unspecified (bundled with Qt 6.4.2)", "src/3rdparty/pcre2"),
            ("qt:icc-sRGB-color-profile", "unspecified (bundled with Qt 6.4.2)", "src/gui/painting"),
        ]
        for key, version, path in rows:
            with self.subTest(component=key):
                c = self.by_key[key]
                self.assertEqual(c["version"], version)
                if path:
                    self.assertEqual(c["qt_source"], {"module": "qtbase", "version": "6.4.2", "path": path})
                else:
                    self.assertNotIn("qt_source", c)
        self.assertEqual(self.by_key["zachs-panel"]["copyright"], "Copyright (c) 2026 Vantrel")
        self.assertEqual(self.by_key["qt:zlib"]["copyright"], "Copyright Data Compression Library (zlib) authors")

    def test_overview_says_what_the_list_says(self):
        self.assertEqual(self.doc["overview"], "Lizenzen/UEBERSICHT.txt")
        text = text_of(self.base, "Lizenzen/UEBERSICHT.txt")
        self.assertTrue(text.startswith(f"Lizenzen von Z-Achse Steuerung {VERSION} für Windows\n"))
        blocks = [b for b in text.split("\n\n") if b.startswith("Bestandteil: ")]
        self.assertEqual(len(blocks), len(self.doc["components"]))
        for block, c in zip(blocks, self.doc["components"]):
            with self.subTest(component=c["key"]):
                fields = dict(line.split(":", 1) for line in block.splitlines())
                fields = {k: v.strip() for k, v in fields.items()}
                self.assertEqual(fields["Bestandteil"], c["name"])
                self.assertEqual(fields["Version"], c["version"])
                self.assertEqual(fields["Lizenz"], c["license"])
                self.assertEqual(fields["Von"], c["supplier"])
                self.assertEqual(fields["Dateien"].split(", "), c["files"])
                self.assertEqual(fields["Texte"].split(", "), c["texts"])


class Texts(unittest.TestCase):
    def setUp(self):
        result, self.base = good
        self.assertEqual(result.returncode, 0, result.stderr)
        self.doc = components_of(self.base)

    def test_every_text_there_and_nothing_else(self):
        named = {t for c in self.doc["components"] for t in c["texts"]} | {self.doc["overview"]}
        written = {"Lizenzen/" + rel for rel in tree(self.base) if rel != "components.json"}
        self.assertEqual(written, named)
        for rel in sorted(named):
            with self.subTest(text=rel):
                with open(os.path.join(folder_of(self.base), rel), "rb") as f:
                    data = f.read()
                self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertTrue(data[3:].strip())

    def test_texts_hold_their_sources(self):
        def system(path):
            with open(path, encoding="utf-8") as f:
                return f.read().rstrip("\n") + "\n"

        rows = [
            # notice, what it must hold (the whole text when it is a file's)
            ("Lizenzen/zachs-panel/LICENSE.txt", [LICENSE]),
            ("Lizenzen/texte/GPL-3.0.txt", [system("/usr/share/common-licenses/GPL-3")]),
            ("Lizenzen/texte/LGPL-3.0.txt", [system("/usr/share/common-licenses/LGPL-3")]),
            ("Lizenzen/nlohmann-json/copyright.txt", [system("/usr/share/doc/nlohmann-json3-dev/copyright")]),
            ("Lizenzen/qt-uebersetzungen/copyright.txt",
             [system("/usr/share/doc/qt6-translations-l10n/copyright")]),
            ("Lizenzen/qt/drittkomponenten/zlib.txt",
             ["Data Compression Library (zlib)\n\nVersion:     1.2.13\nLizenz:      zlib License (Zlib)\n"
              "Enthalten in: Qt6Core.dll\n", "Homepage:    https://zlib.net/\n",
              "--- src/3rdparty/zlib/LICENSE (aus dem Quelltext von Qt) ---\n\nzlib licence of the fixture\n"]),
            ("Lizenzen/qt/drittkomponenten/freetype.txt",
             ["--- src/3rdparty/freetype/LICENSE.txt (aus dem Quelltext von Qt) ---\n\n"
              "FreeType's choice of licences (fixture)\n",
              "--- src/3rdparty/freetype/docs/FTL.TXT (aus dem Quelltext von Qt) ---\n\n"
              "The FreeType Project LICENSE (fixture)\n", "Enthalten in: Qt6Gui.dll\n"]),
            ("Lizenzen/qt/drittkomponenten/icc-sRGB-color-profile.txt",
             ["--- src/3rdparty/icc/LICENSE.txt (aus dem Quelltext von Qt) ---\n\nICC licence of the fixture\n"]),
            ("Lizenzen/qt/drittkomponenten/md5.txt",
             ["Version:     (ohne eigene Angabe; wie in Qt 6.4.2 enthalten)\nLizenz:      Public Domain\n",
              "Copyright:\nCopyright MD5 authors\n"]),
            ("Lizenzen/qt/HINWEIS.txt",
             ["\n".join(f"  {f}" for f in QT_FILES) + "\n", f"zachs-panel-{VERSION}-qt-6.4.2-source.tar.xz"]),
            ("Lizenzen/symbola/LIZENZ.txt",
             ["Version 9.87; probe von George Douros, als Ressource in zachs-panel.exe und eingebettet in die "
              "Bedienungsanleitung (PDF).", "Copyright: Copyright (c) Probe Author\n",
              "Lizenz (aus der Schrift): Free for any use (probe)\n"]),
        ]
        for rel, wanted in rows:
            with self.subTest(text=rel):
                text = text_of(self.base, rel)
                for piece in wanted:
                    self.assertIn(piece, text)
        whole = [(rel, wanted[0]) for rel, wanted in rows[:5]]
        for rel, source in whole:
            with self.subTest(whole=rel):
                self.assertEqual(text_of(self.base, rel), source)

    def test_gcc_runtime_exception_cut_from_debians_copyright(self):
        text = text_of(self.base, "Lizenzen/gcc/GCC-Runtime-Library-Exception-3.1.txt")
        self.assertTrue(text.startswith("GCC RUNTIME LIBRARY EXCEPTION\n"))
        self.assertTrue(text.endswith("requirements of the license of GCC.\n"))
        self.assertIn("Version 3.1, 31 March 2009", text)
        self.assertLess(len(text.splitlines()), 100)


class ThirdParty(unittest.TestCase):
    def test_features_and_libraries_decide(self):
        base_keys = {"qt:freetype", "qt:grayraster", "qt:icc-sRGB-color-profile", "qt:md5", "qt:pcre2",
                     "qt:pcre2-sljit", "qt:zlib"}

        def system_zlib(spec):
            spec["features"]["QtCore/private/qtcore-config_p.h"]["system_zlib"] = True

        def no_regular_expressions(spec):
            spec["features"]["QtCore/qtcore-config.h"]["regularexpression"] = False

        def bundled_harfbuzz(spec):
            spec["features"]["QtGui/private/qtgui-config_p.h"]["harfbuzz"] = True
            spec["qtbase"]["src/3rdparty/harfbuzz-ng/COPYING"] = "HarfBuzz licence of the fixture\n"

        def no_qt_gui(spec):
            del spec["files"]["Qt6Gui.dll"], spec["files"]["platforms/qwindows.dll"]

        def network_shipped(spec):
            spec["files"]["Qt6Network.dll"] = "qt:bin/Qt6Network.dll"
            spec["qtbase"]["src/network/kernel/PSL"] = "PSL licence of the fixture\n"

        rows = [
            # name, change of the small fixture, qt:* keys added, qt:* keys gone
            ("as the fixture", None, set(), set()),
            ("system zlib", system_zlib, set(), {"qt:zlib"}),
            ("no regular expressions", no_regular_expressions, set(), {"qt:pcre2", "qt:pcre2-sljit"}),
            ("bundled HarfBuzz", bundled_harfbuzz, {"qt:harfbuzz-ng"}, set()),
            ("Qt GUI not shipped", no_qt_gui, set(), {"qt:freetype", "qt:grayraster", "qt:icc-sRGB-color-profile"}),
            ("Qt Network shipped", network_shipped, {"qt:psl"}, set()),
        ]
        for name, change, added, gone in rows:
            with self.subTest(qt=name):
                spec = small_spec()
                if change:
                    change(spec)
                result, base = run(spec)
                self.assertEqual(result.returncode, 0, result.stderr)
                doc = components_of(base)
                keys = {c["key"] for c in doc["components"] if c["key"].startswith("qt:")}
                self.assertEqual(keys, (base_keys | added) - gone)
                for c in doc["components"]:
                    self.assertTrue(set(c["files"]) <= set(spec["files"]), c["key"])
                self.assertEqual({f for c in doc["components"] for f in c["files"]}, set(spec["files"]))


class Deterministic(unittest.TestCase):
    def test_two_runs_write_the_same_bytes(self):
        result, base = good
        self.assertEqual(result.returncode, 0, result.stderr)
        # Another folder, another Qt prefix, another hash seed.
        again, other = run(default_spec(), hash_seed="4711")
        self.assertEqual(again.returncode, 0, again.stderr)
        first, second = tree(base), tree(other)
        self.assertEqual(sorted(first), sorted(second))
        for rel in first:
            self.assertEqual(first[rel], second[rel], rel)
        self.assertNotIn(work.name.encode(), b"".join(first.values()))


# Faults planted in a copy of the fixture.
def add_file(rel, origin):
    def plant(spec):
        spec["files"][rel] = origin

    return plant


def file_outside_debian(spec):
    # A file of this machine that no Debian package installed.
    spec["files"]["helper.dll"] = TOOL


def no_program(spec):
    del spec["files"]["zachs-panel.exe"]


def unclassified(where):
    def plant(spec):
        spec[where]["src/3rdparty/mystery/qt_attribution.json"] = attribution("mystery", "Mystery", "MIT")

    return plant


def licence_text(text):
    def plant(spec):
        if text is None:
            del spec["qtbase"]["src/3rdparty/zlib/LICENSE"]
        else:
            spec["qtbase"]["src/3rdparty/zlib/LICENSE"] = text

    return plant


def source_missing(name):
    def plant(spec):
        spec["sources"].remove(name)

    return plant


def no_features(spec):
    spec["features"] = {}


def manual_font(spec):
    spec["manual"].append("STUVWX+DejaVuSans")


def manual_not_pdf(spec):
    spec["manual"] = None


def program_licence(text):
    def plant(spec):
        spec["license"] = text

    return plant


def font_without_version(spec):
    spec["font"]["version"] = "Probe"


FAULTS = [
    # name, planted fault, fixture it is planted in (each passes as it is), words of the message
    ("a file from no Debian package", file_outside_debian, small_spec,
     f"helper.dll: no notice known for {TOOL} (neither ours, Qt's nor from a Debian package)"),
    ("a file of a Debian package without a rule", add_file("dpkg-deb.exe", "/usr/bin/dpkg-deb"), small_spec,
     "no notice known for dpkg-deb.exe (Debian package dpkg)"),
    ("another DLL of the compiler's runtime package", add_file("libatomic-1.dll", "compiler:libatomic-1.dll"),
     with_runtime, "no notice known for libatomic-1.dll, libgcc_s_seh-1.dll, libstdc++-6.dll (Debian package"),
    ("not only catalogues from Qt's translations",
     add_file("translations/copyright", "/usr/share/doc/qt6-translations-l10n/copyright"), with_catalogue,
     "(Debian package qt6-translations-l10n)"),
    ("a Qt plugin not known", add_file("imageformats/qjpeg.dll", "qt:plugins/imageformats/qjpeg.dll"), small_spec,
     "imageformats/qjpeg.dll: a Qt plugin not known here"),
    ("the program not in the folder", no_program, small_spec, "zachs-panel.exe is not in the folder"),
    ("an unclassified entry of qtbase", unclassified("qtbase"), small_spec,
     f"{QTBASE}/src/3rdparty/mystery/qt_attribution.json: third-party entry mystery not classified"),
    ("an unclassified entry of qtserialport", unclassified("serialport"), small_spec,
     f"{SERIAL}/src/3rdparty/mystery/qt_attribution.json: third-party entry mystery not classified"),
    ("a licence text missing", licence_text(None), small_spec,
     f"zlib: licence text {QTBASE}/src/3rdparty/zlib/LICENSE missing or empty"),
    ("a licence text empty", licence_text(" \n\n"), small_spec,
     f"zlib: licence text {QTBASE}/src/3rdparty/zlib/LICENSE missing or empty"),
    ("qtbase's source missing", source_missing("qt6-base_6.4.2+dfsg.orig.tar.xz"), small_spec,
     "qt6-base_6.4.2+dfsg.orig.tar.xz missing"),
    ("qtserialport's source missing", source_missing("qtserialport-6.4.2.tar.xz"), small_spec,
     "qtserialport-6.4.2.tar.xz missing"),
    ("no feature headers in the Qt", no_features, small_spec, "no QT_FEATURE_ definitions under"),
    ("an unknown font in the manual", manual_font, with_manual,
     "Bedienungsanleitung.pdf: no notice known for the embedded fonts DejaVuSans"),
    ("the manual no PDF", manual_not_pdf, with_manual, "pdffonts cannot read"),
    ("the program's licence missing", program_licence(None), small_spec, "the program's licence"),
    ("the program's licence empty", program_licence("\n  \n"), small_spec, "the program's licence"),
    ("a symbol font without a version", font_without_version, small_spec, "no version in the font's names"),
]


class Faults(unittest.TestCase):
    def test_fixtures_pass(self):
        # The faults below are planted in these (small_spec: ThirdParty, "as the fixture").
        for fixture in (with_runtime, with_catalogue, with_manual):
            with self.subTest(fixture=fixture.__name__):
                result, _ = run(fixture())
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_planted_faults_fail(self):
        for name, plant, fixture, words in FAULTS:
            with self.subTest(fault=name):
                spec = fixture()
                plant(spec)
                result, base = run(spec)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("windows-notices: "), result.stderr)
                self.assertIn(words, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(base, "components.json")))


def load_tool():
    spec = importlib.util.spec_from_file_location("notices", TOOL)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Helpers(unittest.TestCase):
    tool = None

    @classmethod
    def setUpClass(cls):
        cls.tool = load_tool()

    def test_holds(self):
        rows = [
            # condition, features on, features off (the others absent), holds
            ("always", set(), set(), True),
            ("png and not system_png", {"png"}, {"system_png"}, True),
            ("png and not system_png", {"png"}, set(), True),
            ("png and not system_png", {"png", "system_png"}, set(), False),
            ("png and not system_png", set(), {"png", "system_png"}, False),
            ("png and not system_png", set(), set(), False),
            ("not system_zlib", set(), set(), True),
            ("not system_zlib", {"system_zlib"}, set(), False),
            ("cborstreamreader or cborstreamwriter", {"cborstreamwriter"}, {"cborstreamreader"}, True),
            ("cborstreamreader or cborstreamwriter", {"cborstreamreader"}, set(), True),
            ("cborstreamreader or cborstreamwriter", set(), {"cborstreamreader", "cborstreamwriter"}, False),
            ("a and not b or c", {"a", "b"}, set(), False),
            ("a and not b or c", {"a", "b", "c"}, set(), True),
        ]
        for condition, on, off, holds in rows:
            with self.subTest(condition=condition, on=sorted(on), off=sorted(off)):
                features = {**{name: True for name in on}, **{name: False for name in off}}
                self.assertIs(self.tool.holds(condition, features), holds)

    def test_every_condition_names_known_words(self):
        # A typo in the table ("not  png", "adn") would silently never hold.
        for ident, (dll, condition) in self.tool.QT_THIRD_PARTY.items():
            with self.subTest(entry=ident):
                self.assertRegex(dll, r"^Qt6\w+\.dll$")
                self.assertRegex(condition, r"^(always|(not )?\w+( (and|or) (not )?\w+)*)$")
        self.assertFalse(set(self.tool.QT_THIRD_PARTY) & set(self.tool.NOT_SHIPPED))

    def test_spdx(self):
        rows = [
            # Qt's LicenseId, SPDX expression
            (None, "LicenseRef-public-domain"),
            ("", "LicenseRef-public-domain"),
            ("BSD-3-Clause", "BSD-3-Clause"),
            ("FTL or GPL-2.0", "FTL OR GPL-2.0-only"),
            ("MIT and BSD-2-Clause", "MIT AND BSD-2-Clause"),
            ("GPL-2.0-or-later", "GPL-2.0-or-later"),
            # Qt's D-Bus headers.
            ("AFL-2.1 OR GPL-2.0-or-later", "AFL-2.1 OR GPL-2.0-or-later"),
            ("AFL-2.1 or GPL-2.0-or-later", "AFL-2.1 OR GPL-2.0-or-later"),
            ("LGPL-2.0", "LGPL-2.0"),
            ("GPL-2.0+", "GPL-2.0+"),
            ("ICC License", "LicenseRef-ICC"),
            ("urn:dje:license:bitstream", "LicenseRef-Bitstream-Vera"),
            ("Bitstream-Vera and urn:dje:license:bitstream", "Bitstream-Vera AND LicenseRef-Bitstream-Vera"),
        ]
        for given, want in rows:
            with self.subTest(license=given):
                self.assertEqual(self.tool.spdx(given), want)

    def test_upstream(self):
        rows = [
            ("6.4.2+dfsg-10", "6.4.2"),
            ("12.2.0-14+deb12u1", "12.2.0"),
            ("12.2.0-14+deb12u1+25.2+b1", "12.2.0"),
            ("2:1.0-1", "1.0"),
            ("3.11.2-2", "3.11.2"),
            ("10.0.0-3", "10.0.0"),
            ("2.1.5~ds1-1", "2.1.5"),
            ("1.2+repack-1", "1.2"),
            ("1.0", "1.0"),
        ]
        for given, want in rows:
            with self.subTest(version=given):
                self.assertEqual(self.tool.upstream(given), want)

    def test_empty_notice_stops(self):
        folder = tempfile.mkdtemp(dir=work.name)
        notices = self.tool.Notices(folder)
        for text in ("", " \n\r\n\t"):
            with self.subTest(text=text):
                with self.assertRaises(SystemExit) as stop:
                    notices.write("leer/LIZENZ.txt", text)
                self.assertEqual(stop.exception.code, 1)
                self.assertFalse(os.path.exists(os.path.join(folder, "Lizenzen", "leer", "LIZENZ.txt")))
        self.assertEqual(notices.write("voll/LIZENZ.txt", "x"), "Lizenzen/voll/LIZENZ.txt")
        self.assertEqual(notices.written, ["Lizenzen/voll/LIZENZ.txt"])

    def test_crlf(self):
        rows = [
            ("a\nb\n", "\ufeffa\r\nb\r\n"),
            ("a\r\nb", "\ufeffa\r\nb\r\n"),
            ("a\n\n\n", "\ufeffa\r\n"),
            ("a\n\nb\n", "\ufeffa\r\n\r\nb\r\n"),
        ]
        for given, want in rows:
            with self.subTest(text=given):
                self.assertEqual(self.tool.crlf(given), want)


def missing_prerequisites():
    missing = [tool for tool in ("pdffonts", "dpkg-query", COMPILER) if not shutil.which(tool)]
    if importlib.util.find_spec("fontTools") is None:
        missing.append("python3-fonttools")
    for path, package in (("/usr/include/nlohmann/json.hpp", "nlohmann-json3-dev"),
                          (QT_CATALOGUE, "qt6-translations-l10n"),
                          ("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"),
                          ("/usr/x86_64-w64-mingw32/lib/crt2.o", "mingw-w64-x86-64-dev")):
        if not os.path.exists(path):
            missing.append(package)
    return missing


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    missing = missing_prerequisites()
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/setup.sh installs it)")
        sys.exit(77)
    unittest.main(verbosity=2)
