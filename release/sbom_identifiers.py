# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""The identifiers that let a scanner match a component of our bills of
materials: a CPE 2.3 name where the NVD knows the product, a package URL (purl)
where an ecosystem exists (pkg:deb for what comes from a Debian package,
pkg:github for a project's tag, pkg:generic as the last resort).

The one table of them is IDENTIFIERS below, keyed by the component keys of
packaging/windows/notices.py (the keys of security/cves.json too); DEB_SOURCE_CPES
gives the CPE of a Debian dependency by its source package. release/sbom.py
reads both; release/check-sbom.py and release/check-vex.py use the syntax checks
(is_cpe23, parse_purl) and the CycloneDX schema loader (load_bom_schemas) at the
end of this file.

Imported by those scripts only (no __pycache__: they set dont_write_bytecode).
"""
import json
import os
import re
import sys
from urllib.parse import quote, unquote, urljoin

DISTRO = "debian-12"
# Our own components: the vendor of their purls, and the vendor that is no third
# party in a CPE (we have none in the NVD).
OWN_VENDOR = "vantrel"
# The Qt the Windows packages ship (its tags are v6.4.2 on GitHub).
QT_VERSION = "6.4.2"

# How to read an entry:
#   "cpe"     vendor:product of the NVD's CPE dictionary, or None where the NVD
#             has no product for it; at the component's version
#   "purl"    a template: {version} is the component's version, {tag_version}
#             its version as the project tags it (see TAG_VERSION), {commit}
#             the 40-hex commit in its version;
#             "debian": the Debian package the file was copied from
#             (packaging/windows/notices.py records package, version and source);
#             "qt-source": where Qt's source keeps it,
#             pkg:github/qt/<module>@v6.4.2#<path> (the default for every
#             entry of Qt's qt_attribution.json not named here)
#   "version" the version to use where Qt's qt_attribution.json gives none
#             (only for that Qt version; see "qt")
# Each comment says where the CPE and the purl come from.
IDENTIFIERS = {
    # Our program and every file we write (the notices, LIESMICH.txt, the manual).
    "zachs-panel": {"cpe": None, "purl": "pkg:generic/vantrel/zachs-panel@{version}"},
    # The wastebasket sign cut from Symbola by assets/make_symbol_font.sh: ours.
    "zachs-symbols": {"cpe": None, "purl": "pkg:generic/vantrel/zachs-symbols@{version}"},
    # Qt: the NVD files every Qt CVE under cpe:2.3:a:qt:qt (e.g. CVE-2023-32762,
    # CVE-2023-24607); qtbase and qtserialport are Qt's repositories of those
    # names, mirrored on GitHub as qt/qtbase and qt/qtserialport with tags v6.4.2.
    "qtbase": {"cpe": "qt:qt", "purl": "pkg:github/qt/qtbase@v{version}"},
    "qtserialport": {"cpe": "qt:qt", "purl": "pkg:github/qt/qtserialport@v{version}"},
    # Qt's German catalogues from Debian's qt6-translations-l10n: data only (no
    # code the NVD's Qt entries are about), named by their Debian package.
    "qt-translations": {"cpe": None, "purl": "debian"},
    # JSON for Modern C++: NVD cpe:2.3:a:json-for-modern-cpp_project:
    # json-for-modern-cpp (the name Buildroot, Conan and cve-bin-tool use);
    # GitHub nlohmann/json, tags v3.11.2.
    "nlohmann-json": {"cpe": "json-for-modern-cpp_project:json-for-modern-cpp",
                      "purl": "pkg:github/nlohmann/json@v{version}"},
    # libstdc++-6.dll and libgcc_s_seh-1.dll: GCC's runtime, NVD cpe:2.3:a:gnu:gcc;
    # copied from Debian's gcc-mingw-w64-x86-64-posix-runtime.
    "gcc-runtime": {"cpe": "gnu:gcc", "purl": "debian"},
    # mingw-w64 (winpthreads, the C runtime's start-up code): the NVD has no
    # product for it; Debian's mingw-w64-x86-64-dev.
    "winpthreads": {"cpe": None, "purl": "debian"},
    "mingw-w64-crt": {"cpe": None, "purl": "debian"},
    # The Liberation fonts embedded in the manual: no NVD product; Debian's
    # fonts-liberation2.
    "liberation-fonts": {"cpe": None, "purl": "debian"},
    # Sphinx's style sheets and pictures in the manual's HTML (no code): NVD
    # cpe:2.3:a:sphinx-doc:sphinx (as security/cves.json looks it up); copied
    # from Debian's python3-sphinx.
    "sphinx-static": {"cpe": "sphinx-doc:sphinx", "purl": "debian"},
    # --- Inside Qt's DLLs, by the Id of Qt's qt_attribution.json ("qt:<Id>").
    # zlib: NVD cpe:2.3:a:zlib:zlib; GitHub madler/zlib, tags v1.2.13.
    "qt:zlib": {"cpe": "zlib:zlib", "purl": "pkg:github/madler/zlib@v{version}"},
    # FreeType: NVD cpe:2.3:a:freetype:freetype; GitHub freetype/freetype (the
    # mirror of its own Git), tags VER-2-12-1.
    "qt:freetype": {"cpe": "freetype:freetype", "purl": "pkg:github/freetype/freetype@VER-{tag_version}"},
    # FreeType's own copy of zlib's inflate code (src/gzip; Qt builds FreeType
    # with it, -qt-zlib is not a system zlib): ZLIB_VERSION "1.2.12" in its
    # zlib.h in Qt 6.4.2, hence zlib's CPE at 1.2.12.
    "qt:freetype-zlib": {"cpe": "zlib:zlib", "version": "1.2.12",
                         "purl": "pkg:github/freetype/freetype@VER-2-12-1#src/gzip"},
    # FreeType's BDF and PCF drivers: parts of FreeType 2.12.1 (qt:freetype
    # carries their CPE), listed apart by Qt for their own licences.
    "qt:freetype-bdf": {"cpe": None, "purl": "pkg:github/freetype/freetype@VER-2-12-1#src/bdf"},
    "qt:freetype-pcf": {"cpe": None, "purl": "pkg:github/freetype/freetype@VER-2-12-1#src/pcf"},
    # HarfBuzz: NVD cpe:2.3:a:harfbuzz_project:harfbuzz (CVE-2023-25193);
    # GitHub harfbuzz/harfbuzz, tags 4.2.1.
    "qt:harfbuzz-ng": {"cpe": "harfbuzz_project:harfbuzz", "purl": "pkg:github/harfbuzz/harfbuzz@{version}"},
    # libpng: NVD cpe:2.3:a:libpng:libpng; GitHub pnggroup/libpng, tags v1.6.39.
    "qt:libpng": {"cpe": "libpng:libpng", "purl": "pkg:github/pnggroup/libpng@v{version}"},
    # PCRE2: NVD cpe:2.3:a:pcre:pcre2 (CVE-2022-41409); GitHub
    # PCRE2Project/pcre2, tags pcre2-10.40. Its JIT compiler sljit is part of
    # the same release (src/sljit) and of the same CPE.
    "qt:pcre2": {"cpe": "pcre:pcre2", "purl": "pkg:github/pcre2project/pcre2@pcre2-{version}"},
    "qt:pcre2-sljit": {"cpe": None, "purl": "pkg:github/pcre2project/pcre2@pcre2-{version}#src/sljit"},
    # MD4C: NVD cpe:2.3:a:md4c_project:md4c (CVE-2021-30027); GitHub mity/md4c,
    # tags release-0.4.8.
    "qt:md4c": {"cpe": "md4c_project:md4c", "purl": "pkg:github/mity/md4c@release-{version}"},
    # TinyCBOR: no NVD product (no CVE recorded); GitHub intel/tinycbor, v0.6.0.
    "qt:tinycbor": {"cpe": None, "purl": "pkg:github/intel/tinycbor@v{version}"},
    # double-conversion: no NVD product (no CVE recorded); GitHub
    # google/double-conversion at the commit Qt names after "3.2.0+".
    "qt:doubleconversion": {"cpe": None, "purl": "pkg:github/google/double-conversion@{commit}"},
    # BLAKE2's reference code at the commit Qt names; GitHub BLAKE2/BLAKE2.
    "qt:blake2": {"cpe": None, "purl": "pkg:github/blake2/blake2@{commit}"},
    # Brian Gladman's brg_endian.h at the commit Qt names; GitHub BrianGladman/sha.
    "qt:sha3_endian": {"cpe": None, "purl": "pkg:github/briangladman/sha@{commit}"},
}

# How a project tags a version, where it is not the version itself.
TAG_VERSION = {"qt:freetype": lambda v: v.replace(".", "-")}

# Which Qt repository a file of the Windows folder comes from (the others are
# qtbase's).
QT_MODULE_OF_FILE = {"Qt6SerialPort.dll": "qtserialport"}

# The CPE of a Debian package the .deb depends on, by its source package (the
# upstream project; the version is the upstream part of the Debian version).
# glibc: NVD cpe:2.3:a:gnu:glibc; gcc-12: cpe:2.3:a:gnu:gcc; Qt as above;
# libxcb: cpe:2.3:a:x.org:libxcb (CVE-2013-2064). The fonts have no NVD product.
DEB_SOURCE_CPES = {
    "glibc": "gnu:glibc",
    "gcc-12": "gnu:gcc",
    "qt6-base": "qt:qt",
    "qt6-serialport": "qt:qt",
    "qt6-translations": None,
    "libxcb": "x.org:libxcb",
    "fonts-liberation": None,
    "fonts-liberation2": None,
    "fonts-noto-color-emoji": None,
}


# The characters a BOM-Link's fragment (a bom-ref) keeps as they are (RFC 3986
# fragment); '#', '%', spaces and the rest are percent-encoded.
BOM_LINK_SAFE = "/?:@!$&'()*+,;="


class IdentifierError(ValueError):
    pass


# ---------------------------------------------------------------------------
# Making identifiers.


def cpe_value(text):
    """A value of a CPE 2.3 formatted string: what is not a letter, a digit,
    '-', '.' or '_' is quoted with a backslash."""
    return "".join(c if c.isascii() and (c.isalnum() or c in "-._") else "\\" + c for c in text)


def cpe23(vendor_product, version):
    vendor, product = vendor_product.split(":")
    return f"cpe:2.3:a:{vendor}:{product}:{cpe_value(version)}:*:*:*:*:*:*:*"


def _pct(text):
    # Package URL: everything but the unreserved characters percent-encoded;
    # the colon may stay as it is (a Debian epoch).
    return quote(text, safe="").replace("%3A", ":")


def purl(kind, namespace, name, version=None, qualifiers=None, subpath=None):
    out = "pkg:" + kind + "/"
    if namespace:
        out += "/".join(_pct(s) for s in namespace.split("/")) + "/"
    out += _pct(name)
    if version:
        out += "@" + _pct(version)
    if qualifiers:
        pairs = sorted((k.lower(), v) for k, v in qualifiers.items() if v)
        if pairs:
            out += "?" + "&".join(f"{k}={_pct(v)}" for k, v in pairs)
    if subpath:
        out += "#" + "/".join(_pct(s) for s in subpath.strip("/").split("/") if s not in ("", ".", ".."))
    return out


def debian_purl(package, version, arch, source=None, source_version=None):
    """pkg:deb/debian/NAME@VERSION?arch=..&distro=debian-12&upstream=SOURCE
    (SOURCE@VERSION when the source's version is another), as syft writes it."""
    upstream = None
    if source and source != package:
        upstream = source if not source_version or source_version == version else f"{source}@{source_version}"
    elif source and source_version and source_version != version:
        upstream = f"{source}@{source_version}"
    return purl("deb", "debian", package, version, {"arch": arch, "distro": DISTRO, "upstream": upstream})


def from_template(template, version, tag_version=None):
    """A purl from a template of IDENTIFIERS (the template's literal parts are
    written as they must stand; the version is encoded)."""
    m = re.fullmatch(r"pkg:([a-z]+)/(.*?)@([^#?]*)(#.*)?", template)
    if not m:
        raise IdentifierError(f"not a purl template: {template}")
    kind, path, ver, sub = m.groups()
    namespace, _, name = path.rpartition("/")
    commit = re.search(r"[0-9a-f]{40}", version or "")
    if "{commit}" in ver and not commit:
        raise IdentifierError(f"{template}: no commit in the version '{version}'")
    values = {"version": version, "tag_version": tag_version or version, "commit": commit.group(0) if commit else ""}
    return purl(kind, namespace, name, ver.format(**values), None, sub[1:] if sub else None)


def identify(key, version, debian=None, qt_source=None):
    """The CPE (or None), the purl and the version of the component KEY at
    VERSION. DEBIAN: the Debian package it was copied from (package, version,
    arch, source, source_version); QT_SOURCE: where Qt's source keeps it
    (module, version, path). IdentifierError when the table has no entry."""
    entry = IDENTIFIERS.get(key)
    if entry is None and key.startswith("qt:") and qt_source:
        entry = {"cpe": None, "purl": "qt-source"}
    if entry is None:
        raise IdentifierError(
            f"no identifiers for the component '{key}': add it to IDENTIFIERS in release/sbom_identifiers.py"
        )
    if "version" in entry:
        # Only where Qt names no version, and only for the Qt it was looked up in.
        if version != f"unspecified (bundled with Qt {QT_VERSION})":
            raise IdentifierError(f"{key}: its version is now '{version}': look the fixed version up again")
        version = entry["version"]
    if entry["purl"] == "debian":
        if not debian:
            raise IdentifierError(f"{key}: no Debian package recorded for it")
        made = debian_purl(debian["package"], debian["version"], debian["arch"], debian.get("source"),
                           debian.get("source_version"))
    elif entry["purl"] == "qt-source":
        made = purl("github", "qt", qt_source["module"], "v" + qt_source["version"], None, qt_source["path"])
    else:
        tag = TAG_VERSION[key](version) if key in TAG_VERSION else None
        made = from_template(entry["purl"], version, tag)
    cpe = None
    if entry["cpe"]:
        if not re.fullmatch(r"[0-9][0-9A-Za-z.+\-]*", version or ""):
            raise IdentifierError(f"{key}: '{version}' is no version for a CPE")
        cpe = cpe23(entry["cpe"], version)
    return {"cpe": cpe, "purl": made, "version": version}


def upstream_version(debian_version):
    """6.4.2+dfsg-10 -> 6.4.2; 12.2.0-14+deb12u1 -> 12.2.0; 1:1.07.4-11 -> 1.07.4."""
    v = debian_version.split(":", 1)[-1].rsplit("-", 1)[0]
    return re.sub(r"[+~](dfsg|ds|repack).*$", "", v)


# ---------------------------------------------------------------------------
# Checking identifiers.

# CPE 2.3 formatted string binding (NISTIR 7695, figure 6-3; the pattern of the
# NVD's CPE dictionary schema).
_CPE_VALUE = r"(((\?*|\*?)([a-zA-Z0-9\-\._]|(\\[\\\*\?!\"#$%&'\(\)\+,/:;<=>@\[\]\^`\{\|}~]))+(\?*|\*?))|[\*\-])"
_CPE23 = re.compile(
    r"cpe:2\.3:[aho\*\-](:" + _CPE_VALUE + r"){5}(:(([a-zA-Z]{2,3}(-([a-zA-Z]{2}|[0-9]{3}))?)|[\*\-]))(:"
    + _CPE_VALUE + r"){4}"
)


def cpe_fields(text):
    """The 13 fields of a CPE 2.3 formatted string (escaped colons kept)."""
    return re.split(r"(?<!\\):", text)


def is_cpe23(text):
    """Well-formed CPE 2.3 naming one product: the syntax, and a vendor, a
    product and a version that are values (not * or -)."""
    if not isinstance(text, str) or not _CPE23.fullmatch(text):
        return False
    fields = cpe_fields(text)
    return len(fields) == 13 and all(f not in ("*", "-", "") for f in fields[3:6])


_PCT_OK = re.compile(r"(?:[A-Za-z0-9.\-_~:]|%[0-9A-Fa-f]{2})+")


def parse_purl(text):
    """The parts of a package URL (purl-spec); IdentifierError when it does not
    parse: no 'pkg:' scheme, a bad type, no name, a character that must be
    percent-encoded, a bad percent sign, a bad or repeated qualifier key, or no
    namespace where the type needs one (deb, github)."""
    if not isinstance(text, str) or not text.startswith("pkg:"):
        raise IdentifierError("does not start with 'pkg:'")
    rest = text[4:].lstrip("/")
    rest, _, subpath = rest.partition("#")
    rest, _, query = rest.partition("?")
    kind, _, path = rest.partition("/")
    if not re.fullmatch(r"[a-zA-Z.+\-][a-zA-Z0-9.+\-]*", kind):
        raise IdentifierError(f"bad type '{kind}'")
    path, at, version = path.rpartition("@") if "@" in path else (path, "", "")
    if at and not version:
        raise IdentifierError("empty version after '@'")
    segments = [s for s in path.strip("/").split("/")]
    if not segments or not segments[-1]:
        raise IdentifierError("no name")
    for part in segments + ([version] if version else []):
        if not part or not _PCT_OK.fullmatch(part):
            raise IdentifierError(f"'{part}' must be percent-encoded or is empty")
    qualifiers = {}
    if query:
        for pair in query.split("&"):
            key, eq, value = pair.partition("=")
            if not eq or not re.fullmatch(r"[a-zA-Z.\-_][a-zA-Z0-9.\-_]*", key) or not value:
                raise IdentifierError(f"bad qualifier '{pair}'")
            if key.lower() in qualifiers:
                raise IdentifierError(f"qualifier '{key}' twice")
            if not _PCT_OK.fullmatch(value):
                raise IdentifierError(f"qualifier value '{value}' must be percent-encoded")
            qualifiers[key.lower()] = unquote(value)
    if subpath:
        for s in subpath.strip("/").split("/"):
            if s in ("", ".", "..") or not _PCT_OK.fullmatch(s):
                raise IdentifierError(f"bad subpath segment '{s}'")
    namespace = "/".join(unquote(s) for s in segments[:-1])
    if kind.lower() in ("deb", "github") and not namespace:
        raise IdentifierError(f"a {kind} purl needs a namespace")
    return {
        "type": kind.lower(),
        "namespace": namespace,
        "name": unquote(segments[-1]),
        "version": unquote(version) if version else None,
        "qualifiers": qualifiers,
        "subpath": unquote(subpath) if subpath else None,
    }


def load_bom_schemas(folder, tool):
    """The CycloneDX 1.5 schema in folder and a store of every schema there, for
    jsonschema's resolver. Exits naming tool when the folder has no bom-1.5."""
    store, main = {}, None
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".schema.json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            schema = json.load(f)
        sid = schema.get("$id", "")
        store[sid] = schema
        # References name the files (bom-1.5 refers to "spdx.SNAPSHOT.schema.json").
        store[urljoin(sid, name)] = schema
        if re.match(r"bom-1\.5(\.SNAPSHOT)?\.schema\.json$", name):
            main = schema
    if main is None:
        sys.exit(f"{tool}: no bom-1.5 schema in {folder}")
    return main, store
