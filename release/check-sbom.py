#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Checks a bill of materials (release/sbom.py) against CycloneDX's official
JSON schema and against the package it describes.

    check-sbom.py --schema DIR BOM PACKAGE

DIR holds bom-1.5 and the schemas it refers to (spdx, jsf), as npm's
@cyclonedx/cyclonedx-library ships them in res/schema/ (tools/sbom/). Checked:
- the document is valid against bom-1.5 (Debian's python3-jsonschema, draft 7,
  with formats);
- every SPDX identifier in a licence expression, exceptions after WITH too,
  is on SPDX's list (the schema's own spdx enumeration) or a LicenseRef-;
- every component, nested ones too, has a version, a supplier and a licence;
- every component, nested ones and the ancestors of a pedigree too, carries a
  CPE or a package URL (purl), every CPE is a well-formed CPE 2.3 name of one
  product at one version, and every purl parses (release/sbom_identifiers.py);
- the package's SHA-256 is the one in the metadata, and the serial number is
  the one derived from it;
- the files of the package, unpacked here with the package's own tools
  (unzip, msiextract, dpkg-deb), are exactly the file components, each with
  its SHA-256.
Prints one line a check and exits 1 when one fails.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import uuid

import jsonschema

sys.dont_write_bytecode = True
import sbom_identifiers as ids  # noqa: E402  (beside this script)
from sbom_identifiers import load_bom_schemas  # noqa: E402

BOM_NAMESPACE = uuid.UUID("8a4f3b9e-2d61-4c7a-b5e0-93f1c6d27a48")
failures = 0


def check(what, ok):
    global failures
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures += 1


def spdx_ids(store):
    for sid, schema in store.items():
        if sid.endswith("spdx.schema.json") and "enum" in schema:
            return set(schema["enum"])
    sys.exit("check-sbom: no SPDX list (spdx.schema.json) beside the bom schema")


def walk(components):
    for c in components:
        yield c
        yield from walk(c.get("components", []))


def walk_all(components):
    """Every component: nested ones and those of pedigrees too."""
    for c in components:
        yield c
        yield from walk_all(c.get("components", []))
        pedigree = c.get("pedigree", {})
        for relation in ("ancestors", "descendants", "variants"):
            yield from walk_all(pedigree.get(relation, []))


def identifier_faults(components):
    """(components with neither CPE nor purl, [(ref, bad CPE)], [(ref, bad purl, why)])."""
    lacking, bad_cpe, bad_purl = [], [], []
    for c in components:
        ref = c.get("bom-ref", c.get("name"))
        if not c.get("cpe") and not c.get("purl"):
            lacking.append(ref)
        if "cpe" in c and not ids.is_cpe23(c["cpe"]):
            bad_cpe.append((ref, c["cpe"]))
        if "purl" in c:
            try:
                ids.parse_purl(c["purl"])
            except ids.IdentifierError as e:
                bad_purl.append((ref, c["purl"], str(e)))
    return lacking, bad_cpe, bad_purl


def expression_ids(expression):
    words = re.findall(r"[A-Za-z0-9.+:-]+", expression)
    ids, exceptions = [], []
    after_with = False
    for w in words:
        if w in ("AND", "OR"):
            after_with = False
        elif w == "WITH":
            after_with = True
        else:
            (exceptions if after_with else ids).append(w)
            after_with = False
    return ids, exceptions


def unpacked_files(package):
    """path -> SHA-256 of the files the package installs or holds."""
    tmp = tempfile.mkdtemp()
    if package.endswith(".zip"):
        subprocess.run(["unzip", "-q", package, "-d", tmp], check=True)
    elif package.endswith(".msi"):
        subprocess.run(["msiextract", "-C", tmp, package], check=True, stdout=subprocess.DEVNULL)
    elif package.endswith(".deb"):
        subprocess.run(["dpkg-deb", "-x", package, tmp], check=True)
    else:
        sys.exit(f"check-sbom: what kind of package is {package}?")
    found = {}
    for top, _dirs, names in os.walk(tmp):
        for name in names:
            full = os.path.join(top, name)
            if os.path.islink(full):
                continue
            with open(full, "rb") as f:
                found[os.path.relpath(full, tmp)] = hashlib.sha256(f.read()).hexdigest()
    subprocess.run(["rm", "-rf", tmp], check=True)
    return found


def main(argv):
    if len(argv) != 5 or argv[1] != "--schema":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder, bom_path, package = argv[2], argv[3], argv[4]
    schema, store = load_bom_schemas(folder, "check-sbom")
    with open(bom_path, encoding="utf-8") as f:
        document = json.load(f)
    name = os.path.basename(bom_path)

    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
    validator = jsonschema.Draft7Validator(
        schema, resolver=resolver, format_checker=jsonschema.draft7_format_checker
    )
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    for e in errors[:10]:
        print(f"      {'/'.join(map(str, e.path))}: {e.message[:200]}")
    check(f"{name}: valid against CycloneDX {document.get('specVersion')} ({len(errors)} errors)", not errors)

    known = spdx_ids(store)
    components = list(walk(document.get("components", [])))
    everything = components + [document["metadata"]["component"]]
    unknown, incomplete = set(), []
    for c in everything:
        for entry in c.get("licenses", []):
            if "expression" in entry:
                ids, exceptions = expression_ids(entry["expression"])
                unknown |= {i for i in ids if i not in known and not i.startswith("LicenseRef-")}
                unknown |= {x for x in exceptions if x not in known}
            elif "id" in entry.get("license", {}):
                if entry["license"]["id"] not in known:
                    unknown.add(entry["license"]["id"])
        if not (c.get("version") and c.get("supplier", {}).get("name") and c.get("licenses")):
            incomplete.append(c.get("bom-ref", c.get("name")))
    check(f"{name}: every licence identifier is SPDX's or a LicenseRef- (unknown: {sorted(unknown) or 'none'})", not unknown)
    check(
        f"{name}: all {len(everything)} components have version, supplier and licence (lacking: {incomplete[:5] or 'none'})",
        not incomplete,
    )
    identified = list(walk_all(document.get("components", []))) + [document["metadata"]["component"]]
    lacking, bad_cpe, bad_purl = identifier_faults(identified)
    check(
        f"{name}: all {len(identified)} components carry a CPE or a purl (neither: {lacking[:5] or 'none'})",
        not lacking,
    )
    check(
        f"{name}: every CPE is well-formed CPE 2.3 naming a product and version (not: {bad_cpe[:3] or 'none'})",
        not bad_cpe,
    )
    check(f"{name}: every purl parses (not: {bad_purl[:3] or 'none'})", not bad_purl)

    with open(package, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    hashes = {h["alg"]: h["content"] for h in document["metadata"]["component"].get("hashes", [])}
    check(f"{name}: the package's SHA-256 is {digest[:16]}...", hashes.get("SHA-256") == digest)
    check(
        f"{name}: the serial number is derived from the package",
        document.get("serialNumber") == "urn:uuid:" + str(uuid.uuid5(BOM_NAMESPACE, digest)),
    )
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        import datetime

        want = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        check(f"{name}: its time is SOURCE_DATE_EPOCH ({want})", document["metadata"].get("timestamp") == want)

    listed = {}
    for c in document.get("components", []):
        path = next((p["value"] for p in c.get("properties", []) if p["name"] == "zachs:path"), None)
        if path is None and c.get("bom-ref", "").startswith("file:/"):
            path = c["name"].lstrip("/")
        if path is not None:
            listed[path] = next((h["content"] for h in c.get("hashes", []) if h["alg"] == "SHA-256"), "")
    found = unpacked_files(package)
    missing = sorted(set(found) - set(listed))
    extra = sorted(set(listed) - set(found))
    wrong = sorted(p for p in set(found) & set(listed) if found[p] != listed[p])
    check(
        f"{name}: lists the {len(found)} files of {os.path.basename(package)} with their SHA-256 "
        f"(missing: {missing[:3] or 'none'}, not in the package: {extra[:3] or 'none'}, wrong hash: {wrong[:3] or 'none'})",
        bool(found) and not missing and not extra and not wrong,
    )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
