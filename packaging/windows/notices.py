#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Writes the licence notices of the Windows folder (its folder "Lizenzen"),
from what the folder really holds and where each file came from.

    notices.py --folder DIR --origins FILE --qt PREFIX --qt-source DIR
                       --license FILE --version V --components-out FILE

--origins   one line a shipped file: its path in DIR, a tab, the file it was
            copied from ("-" for a file the packing step wrote itself,
            "manual" for the operator's manual, a PDF of ours whose embedded
            fonts are read from it with pdffonts)
--qt        the Qt for mingw-w64 the program was built against; its feature
            headers tell which of Qt's bundled libraries are compiled in
--qt-source the three files of Debian's qt6-base source and
            qtserialport-<version>.tar.xz (packaging/qt-windows/build-qt.sh
            --fetch-only); the third-party entries (qt_attribution.json) and
            their licence texts are read from there
--license   the program's licence (LICENSE at the top of the checkout)
--components-out
            the components as JSON (name, version, supplier, licence as an
            SPDX expression, files, texts; the Debian package a component was
            copied from, where Qt's source keeps a third-party entry), for the
            bills of materials (release/sbom.py)

Every file of the folder is mapped to the components it holds; a file that maps
to none, a third-party entry of a shipped Qt library that is not classified
below, and a licence text that is missing or empty stop the script.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tarfile

NOTICES = "Lizenzen"
COMMON_LICENSES = "/usr/share/common-licenses"
DEBIAN_QT = "6.4.2+dfsg-10"

# Qt's third-party entries (qt_attribution.json, by Id): the Qt library the code
# is compiled into, and when it is: a condition over the Qt's features
# (QT_FEATURE_* of its configuration headers: a name is true when the feature is
# on, "not NAME" when it is off; "always"). An entry whose library is not in the
# folder or whose condition does not hold is not shipped. NOT_SHIPPED: entries
# that never reach a Windows build of the libraries we ship, and why.
QT_THIRD_PARTY = {
    "blake2": ("Qt6Core.dll", "always"),
    "doubleconversion": ("Qt6Core.dll", "doubleconversion and not system_doubleconversion"),
    "easing": ("Qt6Core.dll", "easingcurve"),
    "md4": ("Qt6Core.dll", "always"),
    "md5": ("Qt6Core.dll", "always"),
    "sha1": ("Qt6Core.dll", "always"),
    "rfc6234": ("Qt6Core.dll", "always"),
    "sha3_endian": ("Qt6Core.dll", "always"),
    "sha3_keccak": ("Qt6Core.dll", "always"),
    "pcre2": ("Qt6Core.dll", "regularexpression and not system_pcre2"),
    # The JIT compiler is built on x86-64 Windows (src/3rdparty/pcre2/CMakeLists.txt).
    "pcre2-sljit": ("Qt6Core.dll", "regularexpression and not system_pcre2"),
    "tinycbor": ("Qt6Core.dll", "cborstreamreader or cborstreamwriter"),
    "zlib": ("Qt6Core.dll", "not system_zlib"),
    "unicode-character-database": ("Qt6Core.dll", "always"),
    "unicode-cldr": ("Qt6Core.dll", "always"),
    "siphash": ("Qt6Core.dll", "always"),
    "freetype": ("Qt6Gui.dll", "freetype and not system_freetype"),
    "freetype-zlib": ("Qt6Gui.dll", "freetype and not system_freetype"),
    "freetype-bdf": ("Qt6Gui.dll", "freetype and not system_freetype"),
    "freetype-pcf": ("Qt6Gui.dll", "freetype and not system_freetype"),
    "harfbuzz-ng": ("Qt6Gui.dll", "harfbuzz and not system_harfbuzz"),
    "libpng": ("Qt6Gui.dll", "png and not system_png"),
    "libjpeg": ("Qt6Gui.dll", "jpeg and not system_jpeg"),
    "md4c": ("Qt6Gui.dll", "textmarkdownreader and not system_textmarkdownreader"),
    # The sRGB profile is a resource of Qt GUI in every build (src/gui/CMakeLists.txt, "qpdf").
    "icc-sRGB-color-profile": ("Qt6Gui.dll", "always"),
    "aglfn": ("Qt6Gui.dll", "pdf"),
    "grayraster": ("Qt6Gui.dll", "always"),
    "smooth-scaling-algorithm": ("Qt6Gui.dll", "always"),
    "xserverhelper": ("Qt6Gui.dll", "always"),
    "webgradients": ("Qt6Gui.dll", "always"),
    "opengl-headers": ("Qt6Gui.dll", "opengl"),
    "opengl-es2-headers": ("Qt6Gui.dll", "opengl"),
    "vulkan-xml-spec": ("Qt6Gui.dll", "vulkan"),
    "VulkanMemoryAllocator": ("Qt6Gui.dll", "vulkan"),
    "pixman": ("Qt6Gui.dll", "neon"),
    "libdbus-1-headers": ("Qt6DBus.dll", "always"),
    "psl": ("Qt6Network.dll", "always"),
    "libpsl": ("Qt6Network.dll", "always"),
    "valgrind": ("Qt6Test.dll", "always"),
    "cycle": ("Qt6Test.dll", "always"),
    "linuxperf": ("Qt6Test.dll", "always"),
}
NOT_SHIPPED = {
    "extra-cmake-modules": "only in Qt's build system",
    "kwin": "only in Qt's build system",
    "android-native-style": "Android only",
    "android-gradle-wrapper": "Android only",
    "forkfd": "Unix only",
    "vera_font": "WebAssembly only",
    "dejayvu": "WebAssembly only",
    "xcb-xinput": "X11 (xcb) only",
    "qeventdispatcher_cf": "macOS only",
    "cocoa-platform-plugin": "macOS only",
    "catch2": "Qt's own tests only",
}
# Qt's licence names that are not SPDX identifiers, as SPDX expressions.
SPDX_FIXES = {
    "GPL-2.0": "GPL-2.0-only",
    "ICC License": "LicenseRef-ICC",
    "urn:dje:license:bitstream": "LicenseRef-Bitstream-Vera",
}
QT_LICENSE = "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"
QT_MODULE_OF_PLUGIN = {"platforms/qwindows.dll": "Qt6Gui.dll", "styles/qwindowsvistastyle.dll": "Qt6Widgets.dll"}


def fail(message):
    print(f"windows-notices: {message}", file=sys.stderr)
    sys.exit(1)


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def debian_package_of(path):
    """The Debian package that installed PATH, and its version."""
    real = os.path.realpath(path)
    for candidate in (path, real):
        out = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if out.returncode == 0:
            package = out.stdout.split(":")[0].strip()
            break
    else:
        return None, None
    version = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True, check=True
    ).stdout.strip()
    return package, version


def debian_origin(package, version):
    """What a bill of materials names a Debian package by: the package, its
    version and architecture, its source package and the source's version."""
    fields = subprocess.run(
        ["dpkg-query", "-W", "-f=${Architecture}\t${source:Package}\t${source:Version}", package],
        capture_output=True,
        text=True,
        check=True,
    ).stdout.split("\t")
    return {"package": package, "version": version, "arch": fields[0], "source": fields[1], "source_version": fields[2]}


def upstream(debian_version):
    """6.4.2+dfsg-10 -> 6.4.2; 12.2.0-14+deb12u1 -> 12.2.0; 2:1.0-1 -> 1.0."""
    v = debian_version.split(":", 1)[-1].rsplit("-", 1)[0]
    return re.sub(r"[+~](dfsg|ds|repack).*$", "", v)


def qt_features(prefix):
    """QT_FEATURE_* of every configuration header of the Qt: name -> on."""
    features = {}
    pattern = re.compile(r"^#define QT_FEATURE_(\w+) (-?1)\s*$")
    for top, _dirs, files in os.walk(os.path.join(prefix, "include")):
        for name in files:
            if name.endswith(("-config.h", "-config_p.h")) or name == "qconfig_p.h":
                for line in read_text(os.path.join(top, name)).splitlines():
                    m = pattern.match(line)
                    if m:
                        features[m.group(1)] = m.group(2) == "1"
    if not features:
        fail(f"no QT_FEATURE_ definitions under {prefix}/include")
    return features


def holds(condition, features):
    if condition == "always":
        return True
    for alternative in condition.split(" or "):
        ok = True
        for term in alternative.split(" and "):
            term = term.strip()
            negated = term.startswith("not ")
            name = term[4:] if negated else term
            on = features.get(name, False)
            if on == negated:
                ok = False
        if ok:
            return True
    return False


def spdx(expression):
    if not expression:
        return "LicenseRef-public-domain"
    # "or" and "and" as words of the expression, not inside an identifier
    # ("GPL-2.0-or-later").
    for word in ("or", "and"):
        expression = re.sub(r"(?<![\w.+-])" + word + r"(?![\w.+-])", word.upper(), expression)
    for wrong, right in SPDX_FIXES.items():
        expression = re.sub(r"(?<![\w.+-])" + re.escape(wrong) + r"(?![\w.+-])", right, expression)
    return expression


class Tarball:
    """A source tarball's qt_attribution.json entries and the licence texts
    they name, read in two passes (an .xz stream is read from its start for
    every pass)."""

    def __init__(self, path):
        self.path = path
        self.entries = []
        with tarfile.open(path) as tar:
            for member in tar:
                if member.isfile() and member.name.endswith("/qt_attribution.json"):
                    data = json.loads(tar.extractfile(member).read().decode("utf-8"), strict=False)
                    for entry in data if isinstance(data, list) else [data]:
                        self.entries.append((member.name, entry))
        wanted = {p for json_path, entry in self.entries for p in self.licence_paths(json_path, entry)}
        self.texts = {}
        with tarfile.open(path) as tar:
            for member in tar:
                if member.isfile() and member.name in wanted:
                    self.texts[member.name] = tar.extractfile(member).read().decode("utf-8", errors="replace")

    @staticmethod
    def licence_paths(json_path, entry):
        names = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
        return [os.path.normpath(os.path.join(os.path.dirname(json_path), name)) for name in names]

    def licence_texts(self, json_path, entry):
        texts = []
        for path in self.licence_paths(json_path, entry):
            text = self.texts.get(path)
            if not text or not text.strip():
                fail(f"{entry['Id']}: licence text {path} missing or empty in {self.path}")
            texts.append((path.split("/", 1)[1], text))
        return texts


def crlf(text):
    return "\ufeff" + text.replace("\r\n", "\n").rstrip("\n").replace("\n", "\r\n") + "\r\n"


class Notices:
    def __init__(self, folder):
        self.folder = folder
        self.written = []

    def write(self, rel, text):
        if not text.strip():
            fail(f"{rel} would be empty")
        path = os.path.join(self.folder, NOTICES, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(crlf(text))
        self.written.append(f"{NOTICES}/{rel}")
        return f"{NOTICES}/{rel}"


def main():
    p = argparse.ArgumentParser()
    for option in ("folder", "origins", "qt", "qt-source", "license", "version", "components-out", "symbols-font"):
        p.add_argument("--" + option, required=True)
    args = p.parse_args()

    if not os.path.isfile(args.license) or not read_text(args.license).strip():
        fail(f"the program's licence {args.license} is missing (LICENSE at the top of the checkout)")
    origins = {}
    for line in read_text(args.origins).splitlines():
        rel, source = line.split("\t")
        origins[rel] = source
    shipped = sorted(origins)
    qt_prefix = os.path.realpath(args.qt)
    features = qt_features(qt_prefix)
    notices = Notices(args.folder)
    texts_common = {}

    def common(name):
        if name not in texts_common:
            path = os.path.join(COMMON_LICENSES, name.replace(".0", ""))
            if not os.path.isfile(path):
                fail(f"{path} missing (Debian package base-files)")
            texts_common[name] = notices.write(f"texte/{name}.txt", read_text(path))
        return texts_common[name]

    components = []
    mapped = {rel: [] for rel in shipped}

    def component(key, name, version, supplier, licence, files, texts, copyright_text="", note="", origin=None):
        for rel in files:
            mapped[rel].append(key)
        entry = {
            "key": key,
            "name": name,
            "version": version,
            "supplier": supplier,
            "license": licence,
            "files": sorted(files),
            "texts": texts,
            "copyright": copyright_text,
            "note": note,
        }
        # Where it came from: {"debian": {...}} or {"qt_source": {...}}.
        entry.update(origin or {})
        components.append(entry)

    pe_files = [rel for rel in shipped if rel.lower().endswith((".exe", ".dll"))]
    qt_files = [rel for rel in shipped if origins[rel].startswith(qt_prefix + "/")]
    own = [rel for rel in shipped if origins[rel] in ("-", "manual")]
    manuals = [rel for rel in shipped if origins[rel] == "manual"]
    manual_fonts = {rel: pdf_fonts(os.path.join(args.folder, rel)) for rel in manuals}

    # The program.
    licence_text = read_text(args.license)
    holder = next((l.strip() for l in licence_text.splitlines() if l.strip().startswith("Copyright")), "")
    component(
        "zachs-panel",
        "Z-Achse Steuerung",
        args.version,
        "Vantrel",
        "MIT",
        own,
        [notices.write("zachs-panel/LICENSE.txt", licence_text)],
        holder,
    )

    # What is compiled into the program besides its own code.
    if "zachs-panel.exe" not in shipped:
        fail("zachs-panel.exe is not in the folder")
    package, version = debian_package_of("/usr/include/nlohmann/json.hpp")
    if not package:
        fail("nlohmann/json.hpp is not from a Debian package (nlohmann-json3-dev)")
    copyright_file = f"/usr/share/doc/{package}/copyright"
    component(
        "nlohmann-json",
        "JSON for Modern C++ (nlohmann-json)",
        upstream(version),
        "Niels Lohmann",
        "MIT",
        ["zachs-panel.exe"],
        [notices.write("nlohmann-json/copyright.txt", read_text(copyright_file))],
        "Copyright (c) 2013-2022 Niels Lohmann",
        f"Debian {package} {version}, nur Header, in zachs-panel.exe übersetzt",
        {"debian": debian_origin(package, version)},
    )
    font = font_names(args.symbols_font)
    component(
        "zachs-symbols",
        "Z-Achse Symbole (aus Symbola geschnitten)",
        font["version"],
        "George Douros",
        "LicenseRef-Symbola",
        ["zachs-panel.exe"] + [rel for rel in manuals if "Z-AchseSymbole" in manual_fonts[rel]],
        [
            notices.write(
                "symbola/LIZENZ.txt",
                "Z-Achse Symbole: ein Zeichen (U+1F5D1, Papierkorb) aus der Schrift Symbola\n"
                f"{font['version_text']} von George Douros, als Ressource in zachs-panel.exe"
                + (" und eingebettet in die Bedienungsanleitung (PDF).\n\n" if manuals else ".\n\n")
                + f"Copyright: {font['copyright']}\n"
                f"Lizenz (aus der Schrift): {font['license']}\n\n"
                "Lizenz laut Autor: Fonts are free for any use; they may be opened, edited,\n"
                "modified, regenerated, packaged and redistributed.\n",
            )
        ],
        font["copyright"],
    )

    # The fonts embedded in the operator's manual (as subsets): Liberation from
    # Debian's fonts-liberation2, the wastebasket sign above. Any other font in
    # it has no notice here and stops the script.
    liberation = sorted({rel for rel in manuals for f in manual_fonts[rel] if f.startswith("Liberation")})
    for rel in manuals:
        unknown = [f for f in manual_fonts[rel] if not f.startswith("Liberation") and f != "Z-AchseSymbole"]
        if unknown:
            fail(f"{rel}: no notice known for the embedded fonts {', '.join(unknown)}")
    if liberation:
        lib_file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
        package, version = debian_package_of(lib_file)
        if not package:
            fail(f"{lib_file} is not from a Debian package (fonts-liberation2)")
        component(
            "liberation-fonts",
            "Liberation Fonts (Liberation Sans, Liberation Mono; in der Bedienungsanleitung eingebettet)",
            upstream(version),
            "Red Hat, Inc.",
            "OFL-1.1",
            liberation,
            [notices.write("liberation/copyright.txt", read_text(f"/usr/share/doc/{package}/copyright"))],
            "Copyright (c) 2010 Google Corporation; Copyright (c) 2012 Red Hat, Inc.",
            f"Debian {package} {version}",
            {"debian": debian_origin(package, version)},
        )

    # The mingw-w64 C runtime's start-up code is linked into every PE file.
    package, version = debian_package_of("/usr/x86_64-w64-mingw32/lib/crt2.o")
    if not package:
        fail("crt2.o of mingw-w64 is not from a Debian package (mingw-w64-x86-64-dev)")
    mingw_copyright = notices.write("mingw-w64/copyright.txt", read_text(f"/usr/share/doc/{package}/copyright"))
    component(
        "mingw-w64-crt",
        "mingw-w64 C-Laufzeit (Startcode, statisch gebunden)",
        upstream(version),
        "mingw-w64 project",
        "ZPL-2.1 AND LicenseRef-public-domain",
        pe_files,
        [mingw_copyright],
        "Copyright (c) 2009-2016 the mingw-w64 project",
        f"Debian {package} {version}",
        {"debian": debian_origin(package, version)},
    )

    # Files copied from Debian packages: the compiler's runtime, Qt's catalogues.
    by_package = {}
    for rel in shipped:
        if rel in own or rel in qt_files:
            continue
        package, version = debian_package_of(origins[rel])
        if not package:
            fail(f"{rel}: no notice known for {origins[rel]} (neither ours, Qt's nor from a Debian package)")
        by_package.setdefault((package, version), []).append(rel)
    for (package, version), files in sorted(by_package.items()):
        copyright_path = f"/usr/share/doc/{package}/copyright"
        if package.startswith("gcc-mingw-w64-") and all(
            os.path.basename(f) in ("libstdc++-6.dll", "libgcc_s_seh-1.dll") for f in files
        ):
            text = read_text(copyright_path)
            exception = runtime_exception(text)
            component(
                "gcc-runtime",
                "GCC-Laufzeitbibliotheken (libstdc++, libgcc)",
                upstream(version),
                "Free Software Foundation",
                "GPL-3.0-or-later WITH GCC-exception-3.1",
                files,
                [
                    common("GPL-3.0"),
                    notices.write("gcc/GCC-Runtime-Library-Exception-3.1.txt", exception),
                    notices.write("gcc/copyright.txt", text),
                ],
                "Copyright (C) Free Software Foundation, Inc.",
                f"Debian {package} {version}",
                {"debian": debian_origin(package, version)},
            )
        elif package.startswith("mingw-w64-") and [os.path.basename(f) for f in files] == ["libwinpthread-1.dll"]:
            component(
                "winpthreads",
                "mingw-w64 winpthreads",
                upstream(version),
                "mingw-w64 project",
                "MIT AND BSD-3-Clause",
                files,
                [notices.write("mingw-w64/copyright.txt", read_text(copyright_path))],
                "Copyright (c) 2011-2016 mingw-w64 project; Copyright (c) 2010 Lockless Inc.",
                f"Debian {package} {version}",
                {"debian": debian_origin(package, version)},
            )
        elif package == "qt6-translations-l10n" and all(f.endswith(".qm") for f in files):
            component(
                "qt-translations",
                "Qt-Übersetzungen (deutsche Kataloge)",
                upstream(version),
                "The Qt Company",
                "GPL-3.0-only WITH Qt-GPL-exception-1.0",
                files,
                [common("GPL-3.0"), notices.write("qt-uebersetzungen/copyright.txt", read_text(copyright_path))],
                "Copyright (C) 2017-2021 The Qt Company Ltd.",
                f"Debian {package} {version}",
                {"debian": debian_origin(package, version)},
            )
        else:
            fail(f"no notice known for {', '.join(files)} (Debian package {package})")

    # Qt, and the third-party code compiled into the Qt libraries shipped.
    if qt_files:
        qt_dlls = {os.path.basename(rel) for rel in qt_files}
        for rel in qt_files:
            if "/" in rel and rel not in QT_MODULE_OF_PLUGIN:
                fail(f"{rel}: a Qt plugin not known here; say which Qt library it belongs to")
        source = args.qt_source
        orig = os.path.join(source, "qt6-base_6.4.2+dfsg.orig.tar.xz")
        serial = os.path.join(source, "qtserialport-6.4.2.tar.xz")
        for path in (orig, serial):
            if not os.path.isfile(path):
                fail(f"{path} missing (packaging/qt-windows/build-qt.sh --fetch-only {source})")
        qt_note = notices.write("qt/HINWEIS.txt", qt_notice(args.version, sorted(qt_files)))
        component(
            "qt",
            "Qt 6.4.2 (qtbase, qtserialport)",
            "6.4.2",
            "The Qt Company",
            QT_LICENSE,
            qt_files,
            [qt_note, common("LGPL-3.0"), common("GPL-3.0")],
            "Copyright (C) The Qt Company Ltd. and other contributors",
            f"qtbase aus Debians qt6-base {DEBIAN_QT} mit Debians Sicherheitskorrekturen und einer "
            "eigenen Korrektur; qtserialport 6.4.2; genutzt unter LGPL-3.0-only",
        )
        for module, tarball_path in (("qtbase", orig), ("qtserialport", serial)):
            tarball = Tarball(tarball_path)
            for json_path, entry in sorted(tarball.entries, key=lambda e: e[1]["Id"]):
                ident = entry["Id"]
                if ident in NOT_SHIPPED:
                    continue
                if ident not in QT_THIRD_PARTY:
                    fail(f"{json_path}: third-party entry {ident} not classified in QT_THIRD_PARTY or NOT_SHIPPED")
                dll, condition = QT_THIRD_PARTY[ident]
                if dll not in qt_dlls or not holds(condition, features):
                    continue
                files = [rel for rel in qt_files if os.path.basename(rel) == dll]
                texts = tarball.licence_texts(json_path, entry)
                body = [
                    f"{entry['Name']}",
                    "",
                    f"Version:     {entry.get('Version') or '(ohne eigene Angabe; wie in Qt 6.4.2 enthalten)'}",
                    f"Lizenz:      {entry.get('License') or 'Public Domain'}"
                    + (f" ({entry['LicenseId']})" if entry.get("LicenseId") else ""),
                    f"Enthalten in: {dll}",
                    f"Verwendung:  {entry.get('QtUsage', '')}",
                ]
                if entry.get("Homepage"):
                    body.append(f"Homepage:    {entry['Homepage']}")
                body += ["", "Copyright:", entry.get("Copyright", "").strip() or "(keine Angabe)", ""]
                for path, text in texts:
                    body += [f"--- {path} (aus dem Quelltext von Qt) ---", "", text.rstrip(), ""]
                component(
                    f"qt:{ident}",
                    entry["Name"],
                    str(entry.get("Version") or "") or "unspecified (bundled with Qt 6.4.2)",
                    "The Qt Company (mit Qt geliefert)",
                    spdx(entry.get("LicenseId")),
                    files,
                    [notices.write(f"qt/drittkomponenten/{ident}.txt", "\n".join(body))],
                    entry.get("Copyright", "").strip(),
                    f"in {dll}",
                    {
                        "qt_source": {
                            "module": module,
                            "version": "6.4.2",
                            "path": os.path.dirname(json_path).split("/", 1)[1],
                        }
                    },
                )

    unmapped = [rel for rel, keys in mapped.items() if not keys]
    if unmapped:
        fail(f"no notice for {', '.join(unmapped)}")
    overview = notices.write("UEBERSICHT.txt", overview_text(args.version, components))
    for c in components:
        c["texts"] = sorted(set(c["texts"]))
    with open(args.components_out, "w", encoding="utf-8") as f:
        json.dump({"overview": overview, "components": components}, f, indent=1, ensure_ascii=False)
        f.write("\n")


def runtime_exception(copyright_text):
    """The GCC Runtime Library Exception 3.1, as Debian's copyright file has it."""
    lines = copyright_text.splitlines()
    try:
        start = lines.index("GCC RUNTIME LIBRARY EXCEPTION")
    except ValueError:
        fail("the GCC Runtime Library Exception is not in Debian's gcc-mingw-w64 copyright file")
    end = start
    for i in range(start, len(lines)):
        if lines[i].startswith("requirements of the license of GCC."):
            end = i
            break
    else:
        fail("the end of the GCC Runtime Library Exception was not found")
    return "\n".join(lines[start : end + 1]) + "\n"


def pdf_fonts(path):
    """The names of the fonts a PDF embeds, without their subset tags."""
    out = subprocess.run(["pdffonts", path], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"pdffonts cannot read {path} (Debian package poppler-utils)")
    names = set()
    for line in out.stdout.splitlines()[2:]:
        name = line.split()[0]
        names.add(name.split("+", 1)[1] if re.match(r"^[A-Z]{6}\+", name) else name)
    return sorted(names)


def font_names(path):
    from fontTools.ttLib import TTFont

    names = TTFont(path)["name"]

    def name(ident):
        record = names.getName(ident, 3, 1, 0x409) or names.getName(ident, 1, 0, 0)
        return str(record) if record else ""

    version_text = name(5)
    m = re.search(r"(\d+(\.\d+)*)", version_text)
    if not m:
        fail(f"{path}: no version in the font's names")
    return {
        "version": m.group(1),
        "version_text": version_text,
        "copyright": name(0),
        "license": name(13) or "(keine Angabe)",
    }


def qt_notice(version, files):
    return "\n".join(
        [
            "Qt 6.4.2 in Z-Achse Steuerung",
            "",
            "Das Programm nutzt die Qt-Bibliotheken 6.4.2 unter der GNU Lesser General",
            "Public License, Version 3 (LGPL-3.0, Text: ../texte/LGPL-3.0.txt; sie baut auf",
            "der GNU General Public License, Version 3 auf: ../texte/GPL-3.0.txt).",
            "Copyright (C) The Qt Company Ltd. und andere Mitwirkende.",
            "",
            "Diese Dateien gehören zu Qt:",
            *[f"  {f}" for f in files],
            "",
            "Qt ist dynamisch gebunden: die Bibliotheken liegen als eigene Dateien neben",
            "dem Programm und können gegen eine eigene, verträgliche Fassung von Qt 6.4",
            "(für mingw-w64 gebaut) ausgetauscht werden.",
            "",
            "Qt wurde für dieses Programm aus Debians Quellpaket qt6-base",
            f"{DEBIAN_QT} (mit Debians Sicherheitskorrekturen) und qtserialport",
            "6.4.2 gebaut, mit einer eigenen Korrektur an Qts Windows-Schriftmodul (für",
            "Schriften ohne Umrissmetriken). Die in Qt enthaltenen Fremdkomponenten und",
            "ihre Lizenzen stehen in drittkomponenten/.",
            "",
            "Quelltext:",
            f"  - zachs-panel-{version}-qt-6.4.2-source.tar.xz, bei jeder Ausgabe neben der",
            "    ZIP-Datei: Debians Quellpaket (Originalarchiv, Debian-Archiv, .dsc),",
            "    qtserialport-6.4.2.tar.xz, unsere Korrektur und das Bauskript mit allen",
            "    Optionen (packaging/qt-windows/);",
            "  - Qt selbst: https://download.qt.io/archive/qt/6.4/6.4.2/submodules/",
            f"  - Debian: https://sources.debian.org/src/qt6-base/{DEBIAN_QT}/",
            "  - auf Anfrage bei Vantrel (info@vantrel.example), mindestens drei Jahre",
            "    nach der letzten Auslieferung dieser Fassung.",
        ]
    )


def overview_text(version, components):
    out = [
        f"Lizenzen von Z-Achse Steuerung {version} für Windows",
        "=" * 50,
        "",
        "Dieser Ordner enthält die Lizenztexte aller Bestandteile. Je Bestandteil:",
        "Name, Version, Lizenz (SPDX-Kennung), die Dateien des Programmordners, die ihn",
        "enthalten, und die Dateien mit den Lizenztexten (Pfade ab dem Programmordner).",
        "",
    ]
    for c in components:
        out += [
            f"Bestandteil: {c['name']}",
            f"Version:     {c['version'] or '(ohne Versionsangabe)'}",
            f"Lizenz:      {c['license']}",
            f"Von:         {c['supplier']}",
        ]
        if c["copyright"]:
            first = c["copyright"].splitlines()[0].strip()
            more = " (weitere im Lizenztext)" if len(c["copyright"].splitlines()) > 1 else ""
            out.append(f"Copyright:   {first}{more}")
        if c["note"]:
            out.append(f"Hinweis:     {c['note']}")
        out.append(f"Dateien:     {', '.join(c['files'])}")
        out.append(f"Texte:       {', '.join(sorted(set(c['texts'])))}")
        out.append("")
    return "\n".join(out)


if __name__ == "__main__":
    main()
