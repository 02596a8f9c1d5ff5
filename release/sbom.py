#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Writes the bill of materials of a package as CycloneDX 1.5 JSON, made from
what the package really holds: every file in it with its SHA-256, what each
file is (name, version, licence as an SPDX expression, supplier) and what is
compiled into it.

    sbom.py zip ZIP --components JSON --version V --qt-source DIR --out FILE
    sbom.py msi MSI --components JSON --version V --qt-source DIR --out FILE
    sbom.py deb DEB --out FILE

--components is the list packaging/windows/package.sh writes (packaging/windows/notices.py):
the components of the Windows folder and the files that hold them. For the
.deb: its files, and the packages it depends on as its control file declares
them (with the version this machine has, their source package, and their
licences from DEB_LICENSES).

Every component carries a CPE where the NVD knows the product and a package URL
(release/sbom_identifiers.py, the one table of them), and its key as the
property zachs:key (the key of security/cves.json). Qt's DLLs carry their
pedigree: the source they were built from (Debian's qt6-base source package,
qtserialport's tag) and the patches the recipe packaging/qt-windows/build-qt.sh
applies, read from the recipe and from Debian's patch series in --qt-source (the
sources build-qt.sh --fetch-only fetches).

Deterministic: the serial number is a name-based UUID of the package's SHA-256,
the time SOURCE_DATE_EPOCH; components and files are sorted.
"""
import argparse
import datetime
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import uuid
import zipfile

sys.dont_write_bytecode = True
import sbom_identifiers as ids  # noqa: E402  (beside this script)

# The operator's manual in the .deb: the PDF embeds fonts, the HTML carries
# Sphinx's style sheets.
MANUAL_PDF = "usr/share/doc/zachs-panel/Bedienungsanleitung.pdf"
MANUAL_STATIC = "usr/share/doc/zachs-panel/html/_static/"
# The namespace of this project's bill-of-materials serial numbers.
BOM_NAMESPACE = uuid.UUID("8a4f3b9e-2d61-4c7a-b5e0-93f1c6d27a48")
PROGRAM_LICENSE = "MIT"
VENDOR = "Vantrel"
# The component of the Windows folder that a file is (the others listed for it
# are compiled into it), in this order of preference.
OWNERS = ["zachs-panel", "qt", "gcc-runtime", "winpthreads", "qt-translations"]
# Licences of the Debian packages the .deb may depend on, as SPDX expressions
# (from each package's debian/copyright). A dependency not named here stops the
# script: look its licence up and add it.
DEB_LICENSES = {
    "libc6": "LGPL-2.1-or-later",
    "libgcc-s1": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "libstdc++6": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "libqt6core6": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "libqt6gui6": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "libqt6widgets6": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "libqt6serialport6": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "qt6-qpa-plugins": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "qt6-translations-l10n": "GPL-3.0-only WITH Qt-GPL-exception-1.0",
    "libxcb1": "MIT",
    "libxcb-xkb1": "MIT",
    "fonts-liberation": "OFL-1.1",
    "fonts-liberation2": "OFL-1.1",
    "fonts-noto-color-emoji": "OFL-1.1",
}


def fail(message):
    print(f"sbom: {message}", file=sys.stderr)
    sys.exit(1)


def identified(component, key, version, debian=None, qt_source=None):
    """COMPONENT with the CPE and purl of KEY at VERSION and its key as a
    property; the version the table gives where Qt names none."""
    try:
        found = ids.identify(key, version, debian, qt_source)
    except ids.IdentifierError as e:
        fail(str(e))
    component["version"] = found["version"]
    if found["cpe"]:
        component["cpe"] = found["cpe"]
    component["purl"] = found["purl"]
    component.setdefault("properties", []).insert(0, {"name": "zachs:key", "value": key})
    return component


def recipe_facts(recipe):
    """From packaging/qt-windows/build-qt.sh: Debian's qt6-base version, Qt's
    version, the rule that picks Debian's patches from their series, and our
    own patches (in the order the recipe applies them)."""
    script = os.path.join(recipe, "build-qt.sh")
    with open(script, encoding="utf-8") as f:
        text = f.read()
    debian = re.search(r"^DEBIAN_VERSION=(\S+)$", text, re.M)
    qt = re.search(r"^QT_VERSION=(\S+)$", text, re.M)
    rule = re.search(r"grep -E '([^']+)' \"\$work/debian/debian/patches/series\"", text)
    own = re.search(r'for p in "\$here"/patches/\*\.patch; do\s+patch ', text)
    if not (debian and qt and rule and own):
        fail(f"{script}: cannot read which sources and patches it uses (DEBIAN_VERSION, QT_VERSION, "
             "the grep of Debian's series, the loop over patches/*.patch): update recipe_facts in release/sbom.py")
    patches = sorted(n for n in os.listdir(os.path.join(recipe, "patches")) if n.endswith(".patch"))
    return {"debian": debian.group(1), "qt": qt.group(1), "rule": rule.group(1), "own": patches}


def sources_sha256(recipe):
    sums = {}
    with open(os.path.join(recipe, "sources.sha256"), encoding="utf-8") as f:
        for line in f:
            if line.strip():
                digest, name = line.split()
                sums[name] = digest
    return sums


def nvd(cve):
    return {"type": "security", "id": cve, "source": {"name": "NVD", "url": f"https://nvd.nist.gov/vuln/detail/{cve}"}}


def cves_in(text):
    return sorted({f"CVE-{y}-{n}" for y, n in re.findall(r"\bcve-(\d{4})-(\d{4,})\b", text, re.I)})


def qt_pedigrees(recipe, qt_source):
    """module -> pedigree of the Qt the recipe builds: qtbase from Debian's
    source package with the recipe's patches, qtserialport from its tag."""
    facts = recipe_facts(recipe)
    sums = sources_sha256(recipe)
    debian = facts["debian"]
    upstream_debian = ids.upstream_version(debian)
    tarball = os.path.join(qt_source, f"qt6-base_{debian}.debian.tar.xz")
    if not os.path.isfile(tarball):
        fail(f"{tarball} missing: --qt-source must hold the recipe's sources (build-qt.sh --fetch-only)")
    with tarfile.open(tarball) as tar:
        series = tar.extractfile("debian/patches/series").read().decode("utf-8")
        chosen = [line.strip() for line in series.splitlines() if re.search(facts["rule"], line.strip())]
        texts = {name: tar.extractfile(f"debian/patches/{name}").read().decode("utf-8", "replace") for name in chosen}
    patches = []
    for name in chosen:
        found = cves_in(name) or cves_in(texts[name])
        if not found:
            fail(f"Debian's patch {name} (picked by the recipe's rule '{facts['rule']}') names no CVE")
        patches.append(
            {
                "type": "backport",
                "diff": {"url": f"https://sources.debian.org/src/qt6-base/{debian}/debian/patches/{name}/"},
                "resolves": [nvd(c) for c in found],
            }
        )
    for name in facts["own"]:
        with open(os.path.join(recipe, "patches", name), encoding="utf-8") as f:
            text = f.read()
        header = re.split(r"^(?:---|diff --git) ", text, maxsplit=1, flags=re.M)[0]
        subject = re.search(r"^Subject: (.+)$", header, re.M)
        if not subject:
            fail(f"packaging/qt-windows/patches/{name} has no Subject: line naming the defect it resolves")
        body = header[subject.end():].strip().split("\n\n")[0].replace("\n", " ")
        resolves = [nvd(c) for c in cves_in(header)] or [
            {"type": "defect", "name": subject.group(1).strip(), "description": body}
        ]
        patches.append(
            {
                "type": "unofficial",
                "diff": {"text": {"contentType": "text/x-diff", "content": text}},
                "resolves": resolves,
            }
        )
    dsc = f"qt6-base_{debian}.dsc"
    serial = f"qtserialport-{facts['qt']}.tar.xz"
    for name in (dsc, serial):
        if name not in sums:
            fail(f"packaging/qt-windows/sources.sha256 has no line for {name}")
    qt_licence = licenses("LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only")
    return {
        "qtbase": {
            "ancestors": [
                {
                    "type": "library",
                    "supplier": {"name": "Debian"},
                    "name": "qt6-base",
                    "version": debian,
                    "description": f"Debian's source package of Qt Base {facts['qt']} ({dsc})",
                    "licenses": qt_licence,
                    "hashes": [{"alg": "SHA-256", "content": sums[dsc]}],
                    "purl": ids.purl("deb", "debian", "qt6-base", debian, {"arch": "source"}),
                }
            ],
            "patches": patches,
            "notes": f"Built by packaging/qt-windows/build-qt.sh from Debian's qt6-base {debian} "
            f"(Qt's qtbase {upstream_debian}) with Debian's patches that match '{facts['rule']}' in "
            "debian/patches/series and our own patches/*.patch, applied in this order.",
        },
        "qtserialport": {
            "ancestors": [
                {
                    "type": "library",
                    "supplier": {"name": "The Qt Company"},
                    "name": "qtserialport",
                    "version": facts["qt"],
                    "description": f"Qt Serial Port {facts['qt']}, Qt's tag v{facts['qt']} ({serial})",
                    "licenses": qt_licence,
                    "hashes": [{"alg": "SHA-256", "content": sums[serial]}],
                    "purl": ids.purl("github", "qt", "qtserialport", "v" + facts["qt"]),
                }
            ],
            "notes": f"Built by packaging/qt-windows/build-qt.sh from {serial} unchanged.",
        },
    }


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def licenses(expression):
    """CycloneDX licences: one SPDX id as such, anything else as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not value.isdigit():
        fail("SOURCE_DATE_EPOCH is not set")
    return int(value)


def bom(package_path, package_data, main, components, dependencies=None):
    stamp = datetime.datetime.fromtimestamp(epoch(), datetime.timezone.utc)
    main = dict(main)
    main["hashes"] = [{"alg": "SHA-256", "content": sha256(package_data)}]
    document = {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:" + str(uuid.uuid5(BOM_NAMESPACE, sha256(package_data))),
        "version": 1,
        "metadata": {
            "timestamp": stamp.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "tools": {"components": [{"type": "application", "name": "zachs-panel release/sbom.py"}]},
            "component": main,
            "supplier": {"name": VENDOR},
        },
        "components": components,
    }
    if dependencies:
        document["dependencies"] = dependencies
    return document


def windows_components(files, components_json, version, prefix, pedigrees):
    """File components for FILES (path -> bytes) of the Windows folder."""
    with open(components_json, encoding="utf-8") as f:
        listed = json.load(f)["components"]
    by_file = {}
    for c in listed:
        for path in c["files"]:
            by_file.setdefault(path, []).append(c)
    out = []
    for path in sorted(files):
        holders = by_file.get(path, [])
        if not holders and path.startswith("Lizenzen/"):
            # The notices, written by the packing step.
            holders = [c for c in listed if c["key"] == "zachs-panel"]
        owner = next((c for key in OWNERS for c in holders if c["key"] == key), None)
        if owner is None:
            fail(f"{path}: no component in {components_json}")
        ref = f"file:{path}"
        kind = "application" if path.endswith(".exe") else "library" if path.endswith(".dll") else "file"
        component = {
            "type": kind,
            "bom-ref": ref,
            "supplier": {"name": owner["supplier"]},
            "name": path,
            "version": owner["version"],
            "description": owner["name"],
            "licenses": licenses(owner["license"]),
            "hashes": [{"alg": "SHA-256", "content": sha256(files[path])}],
            "properties": [{"name": "zachs:path", "value": prefix + path}],
        }
        key = owner["key"]
        if key == "qt":
            # One Qt in the notices; qtbase and qtserialport here.
            key = ids.QT_MODULE_OF_FILE.get(path, "qtbase")
            if key not in pedigrees:
                fail(f"{path}: no pedigree for {key} (--qt-source)")
            component["pedigree"] = pedigrees[key]
        identified(component, key, owner["version"], owner.get("debian"), owner.get("qt_source"))
        inside = [c for c in holders if c is not owner]
        if inside:
            component["components"] = [
                identified(
                    {
                        "type": "library",
                        "bom-ref": f"{ref}#{c['key']}",
                        "supplier": {"name": c["supplier"]},
                        "name": c["name"],
                        "version": c["version"],
                        "licenses": licenses(c["license"]),
                        **({"copyright": c["copyright"]} if c["copyright"] else {}),
                    },
                    c["key"],
                    c["version"],
                    c.get("debian"),
                    c.get("qt_source"),
                )
                for c in sorted(inside, key=lambda c: c["key"])
            ]
        out.append(component)
    return out


def windows_main(version, kind):
    return {
        "type": "application",
        "bom-ref": "package",
        "supplier": {"name": VENDOR},
        "name": "zachs-panel",
        "version": version,
        "description": f"Z-Achse Steuerung for Windows x64 ({kind})",
        "licenses": licenses(PROGRAM_LICENSE),
        "purl": ids.purl("generic", ids.OWN_VENDOR, "zachs-panel", version, {"platform": "windows-x64", "package": kind}),
    }


def zip_files(path):
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        tops = {n.split("/", 1)[0] for n in names}
        if len(tops) != 1:
            fail(f"{path}: not one folder ({sorted(tops)})")
        top = tops.pop()
        return top + "/", {n.split("/", 1)[1]: z.read(n) for n in names}


def msi_files(path):
    """The files the installer installs, by their path below the install folder."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["msiextract", "-C", tmp, path], check=True, stdout=subprocess.DEVNULL)
        found = {}
        for top, _dirs, names in os.walk(tmp):
            for name in names:
                full = os.path.join(top, name)
                rel = os.path.relpath(full, tmp)
                with open(full, "rb") as f:
                    found[rel] = f.read()
    marker = "Z-Achse Steuerung/"
    roots = {rel[: rel.index(marker) + len(marker)] for rel in found if marker in rel}
    if len(roots) != 1 or any(marker not in rel for rel in found):
        fail(f"{path}: its files are not all in one folder 'Z-Achse Steuerung' ({sorted(found)[:5]})")
    root = roots.pop()
    return root, {rel[len(root) :]: data for rel, data in found.items()}


def deb_control(path):
    return subprocess.run(["dpkg-deb", "-f", path], capture_output=True, text=True, check=True).stdout


def control_field(control, name):
    m = re.search(rf"^{name}: (.*(?:\n .*)*)", control, re.M)
    return m.group(1).replace("\n ", " ").strip() if m else ""


def deb_files(path):
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True).stdout
    found = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar:
            if member.isfile():
                found[os.path.normpath(member.name).lstrip("./").lstrip("/")] = tar.extractfile(member).read()
    return found


def symbols_font_version():
    """The version of the symbol font compiled into the panel (its name table)."""
    from fontTools.ttLib import TTFont

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "zachs-symbols.ttf")
    record = TTFont(path)["name"].getName(5, 3, 1, 0x409)
    m = re.search(r"\d+(\.\d+)*", str(record or ""))
    if not m:
        fail(f"{path}: no version in the font's names")
    return m.group(0)


def debian_origin(package):
    """package, version, arch, source and source version of an installed
    Debian package (None when it is not installed)."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}\t${Architecture}\t${source:Package}\t${source:Version}", package],
        capture_output=True,
        text=True,
    )
    if out.returncode != 0 or not out.stdout.strip():
        return None
    version, arch, source, source_version = out.stdout.split("\t")
    return {"package": package, "version": version, "arch": arch, "source": source, "source_version": source_version}


def symbols_component(ref):
    """The wastebasket sign cut from Symbola, inside the file REF."""
    version = symbols_font_version()
    return identified(
        {
            "type": "file",
            "bom-ref": f"{ref}#zachs-symbols",
            "supplier": {"name": "George Douros"},
            "name": "Z-Achse Symbole (cut from Symbola)",
            "version": version,
            "licenses": licenses("LicenseRef-Symbola"),
        },
        "zachs-symbols",
        version,
    )


def deb_bom(path):
    with open(path, "rb") as f:
        data = f.read()
    control = deb_control(path)
    name = control_field(control, "Package")
    version = control_field(control, "Version")
    arch = control_field(control, "Architecture")
    # The synopsis: the first line of the description (the long one follows on
    # lines of its own).
    synopsis = re.search(r"^Description: (.*)$", control, re.M)
    main = {
        "type": "application",
        "bom-ref": "package",
        "supplier": {"name": VENDOR},
        "name": name,
        "version": version,
        "description": synopsis.group(1).strip() if synopsis else "",
        "licenses": licenses(PROGRAM_LICENSE),
        "purl": ids.purl("deb", ids.OWN_VENDOR, name, version, {"arch": arch}),
    }
    nlohmann = debian_origin("nlohmann-json3-dev")
    components = []
    for rel, content in sorted(deb_files(path).items()):
        ref = f"file:/{rel}"
        component = {
            "type": "application" if rel.startswith("usr/bin/") else "file",
            "bom-ref": ref,
            "supplier": {"name": VENDOR},
            "name": "/" + rel,
            "version": version,
            "licenses": licenses(PROGRAM_LICENSE),
            "hashes": [{"alg": "SHA-256", "content": sha256(content)}],
        }
        if rel.startswith(MANUAL_STATIC):
            # Sphinx's theme in the manual's HTML.
            sphinx = debian_origin("python3-sphinx")
            if not sphinx:
                fail("python3-sphinx is not installed: which version wrote the manual's style sheets?")
            component["supplier"] = {"name": "the Sphinx team"}
            component["licenses"] = licenses("BSD-2-Clause")
            identified(component, "sphinx-static", ids.upstream_version(sphinx["version"]), sphinx)
        else:
            identified(component, "zachs-panel", version)
            component["purl"] = main["purl"]
        if rel == MANUAL_PDF:
            liberation = debian_origin("fonts-liberation2")
            if not liberation:
                fail("fonts-liberation2 is not installed: which fonts does the manual embed?")
            component["components"] = [
                identified(
                    {
                        "type": "file",
                        "bom-ref": f"{ref}#liberation-fonts",
                        "supplier": {"name": "Red Hat, Inc."},
                        "name": "Liberation Fonts (Liberation Sans, Liberation Mono)",
                        "version": "",
                        "licenses": licenses("OFL-1.1"),
                    },
                    "liberation-fonts",
                    ids.upstream_version(liberation["version"]),
                    liberation,
                ),
                symbols_component(ref),
            ]
        if rel == "usr/bin/zachs-panel":
            if not nlohmann:
                fail("nlohmann-json3-dev is not installed: which version is compiled in?")
            component["components"] = [
                identified(
                    {
                        "type": "library",
                        "bom-ref": f"{ref}#nlohmann-json",
                        "supplier": {"name": "Niels Lohmann"},
                        "name": "JSON for Modern C++ (nlohmann-json)",
                        "version": "",
                        "licenses": licenses("MIT"),
                    },
                    "nlohmann-json",
                    ids.upstream_version(nlohmann["version"]),
                    nlohmann,
                ),
                symbols_component(ref),
            ]
        components.append(component)
    refs = []
    for group in filter(None, (g.strip() for g in control_field(control, "Depends").split(","))):
        # The first of alternatives is the one this machine's build used.
        first = group.split("|")[0].strip()
        m = re.fullmatch(r"([a-z0-9][a-z0-9+.-]*)(?::\w+)?\s*(?:\((.+)\))?", first)
        if not m:
            fail(f"cannot read the dependency '{group}'")
        dep, constraint = m.group(1), (m.group(2) or "").strip()
        if dep not in DEB_LICENSES:
            fail(f"no licence known for the dependency {dep}: add it to DEB_LICENSES in release/sbom.py")
        have = debian_origin(dep)
        if not have:
            fail(f"the dependency {dep} is not installed here: which version and source package is it?")
        if have["source"] not in ids.DEB_SOURCE_CPES:
            fail(f"no CPE decided for the Debian source package {have['source']} of {dep}: "
                 "add it to DEB_SOURCE_CPES in release/sbom_identifiers.py")
        ref = f"deb:{dep}"
        refs.append(ref)
        component = {
            "type": "library",
            "bom-ref": ref,
            "supplier": {"name": "Debian"},
            "name": dep,
            "version": have["version"],
            "licenses": licenses(DEB_LICENSES[dep]),
            "purl": ids.debian_purl(dep, have["version"], have["arch"], have["source"], have["source_version"]),
            "scope": "required",
            "properties": [
                {"name": "zachs:declared", "value": group},
                {"name": "zachs:debian-source", "value": f"{have['source']} {have['source_version']}"},
            ],
        }
        if ids.DEB_SOURCE_CPES[have["source"]]:
            component["cpe"] = ids.cpe23(ids.DEB_SOURCE_CPES[have["source"]], ids.upstream_version(have["version"]))
        components.append(component)
    components.sort(key=lambda c: c["bom-ref"])
    return bom(path, data, main, components, [{"ref": "package", "dependsOn": sorted(refs)}])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("kind", choices=["zip", "msi", "deb"])
    p.add_argument("package")
    p.add_argument("--components")
    p.add_argument("--version")
    p.add_argument("--qt-source", help="the sources of the recipe's Qt (build-qt.sh --fetch-only)")
    p.add_argument(
        "--recipe",
        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "qt-windows"),
        help="the Qt recipe (default: packaging/qt-windows/ of this checkout)",
    )
    p.add_argument("--out", required=True)
    args = p.parse_args()
    if args.kind == "deb":
        document = deb_bom(args.package)
    else:
        if not args.components or not args.version or not args.qt_source:
            fail("--components, --version and --qt-source are needed for the Windows packages")
        pedigrees = qt_pedigrees(args.recipe, args.qt_source)
        with open(args.package, "rb") as f:
            data = f.read()
        if args.kind == "zip":
            prefix, files = zip_files(args.package)
        else:
            prefix, files = msi_files(args.package)
        document = bom(
            args.package,
            data,
            windows_main(args.version, args.kind),
            windows_components(files, args.components, args.version, prefix, pedigrees),
        )
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=2, ensure_ascii=False, sort_keys=False)
        f.write("\n")


if __name__ == "__main__":
    main()
