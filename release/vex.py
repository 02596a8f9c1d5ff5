#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Writes the VEX of a release: what the reviewed list of known CVEs
(security/cves.json) says about the components the release's bills of
materials hold, as a CycloneDX 1.5 document.

    vex.py --list security/cves.json --version V --out FILE BOM...

One vulnerabilities[] entry per CVE (one per state where the list gives a CVE
different states for different components): its id, NVD as its source, the
analysis (state, justification, the list's reason as detail, the review date as
lastUpdated) and the components it concerns, as BOM-Links
(urn:cdx:<serial number>/<version>#<bom-ref>) into the bills of materials.

A component of a bill of materials is matched to an entry of the list by its
key (the property zachs:key, release/sbom_identifiers.py) and version; an entry
whose key no bill of materials uses is matched by its CPE's vendor, product and
version. Only what a package holds is matched: its files and what is compiled
into them, not the Debian packages the .deb depends on (Debian's security
support covers those; the bill of materials names them by purl).

Deterministic: the serial number is a name-based UUID of the list and the bills
of materials, the time SOURCE_DATE_EPOCH. Stops, naming the fault, when the
list is not well-formed (release/check-vex.py checks the same and more).
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import sys
import uuid
from urllib.parse import quote

sys.dont_write_bytecode = True
import sbom_identifiers as ids  # noqa: E402  (beside this script)

# The namespace of this project's VEX serial numbers.
VEX_NAMESPACE = uuid.UUID("4d0c6f2a-9b1e-4f57-8e3a-61c2b7d9a0f5")
VENDOR = "Vantrel"
STATES = ("resolved", "resolved_with_pedigree", "not_affected", "exploitable", "in_triage")
JUSTIFICATIONS = (
    "code_not_present",
    "code_not_reachable",
    "requires_configuration",
    "requires_dependency",
    "requires_environment",
    "protected_by_compiler",
    "protected_at_runtime",
    "protected_at_perimeter",
    "protected_by_mitigating_control",
)
PACKAGES = ("deb", "zip", "msi")


def fail(message):
    print(f"vex: {message}", file=sys.stderr)
    sys.exit(1)


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def is_date(text):
    if not isinstance(text, str) or not re.fullmatch(r"\d{4}-\d{2}-\d{2}", text):
        return False
    try:
        datetime.date.fromisoformat(text)
    except ValueError:
        return False
    return True


def list_faults(doc):
    """What is wrong with the reviewed list, one line a fault."""
    faults = []
    if not isinstance(doc, dict) or not isinstance(doc.get("components"), list):
        return ["the list has no components[]"]
    if not is_date(doc.get("reviewed")):
        faults.append(f"the list's review date '{doc.get('reviewed')}' is not YYYY-MM-DD")
    seen = set()
    for i, c in enumerate(doc["components"]):
        where = f"component {i} ({c.get('key')} {c.get('version')})"
        for field in ("key", "name", "version"):
            if not isinstance(c.get(field), str) or not c.get(field):
                faults.append(f"{where}: no {field}")
        if (c.get("key"), c.get("version")) in seen:
            faults.append(f"{where}: listed twice")
        seen.add((c.get("key"), c.get("version")))
        if c.get("cpe") is not None and not ids.is_cpe23(c["cpe"]):
            faults.append(f"{where}: the CPE '{c['cpe']}' is not well-formed CPE 2.3")
        if c.get("purl") is not None:
            try:
                ids.parse_purl(c["purl"])
            except ids.IdentifierError as e:
                faults.append(f"{where}: the purl '{c['purl']}' does not parse ({e})")
        if not set(c.get("shipped_in") or []) <= set(PACKAGES):
            faults.append(f"{where}: shipped_in names other than {', '.join(PACKAGES)}")
        if not is_date(c.get("reviewed")):
            faults.append(f"{where}: no review date (YYYY-MM-DD)")
        if not isinstance(c.get("cves"), list):
            faults.append(f"{where}: no cves[] (an empty one when none is known)")
            continue
        for v in c["cves"]:
            name = f"{where} {v.get('id')}"
            if not isinstance(v.get("id"), str) or not re.fullmatch(r"CVE-\d{4}-\d{4,}", v["id"]):
                faults.append(f"{name}: not a CVE id")
            state = v.get("state")
            if not state:
                faults.append(f"{name}: no state")
            elif state not in STATES:
                faults.append(f"{name}: unknown state '{state}'")
            justification = v.get("justification")
            if state == "not_affected" and not justification:
                faults.append(f"{name}: not_affected without a justification")
            elif justification and justification not in JUSTIFICATIONS:
                faults.append(f"{name}: unknown justification '{justification}'")
            if not isinstance(v.get("reason"), str) or not v["reason"].strip():
                faults.append(f"{name}: no reason")
            if not is_date(v.get("reviewed")):
                faults.append(f"{name}: no review date (YYYY-MM-DD)")
    return faults


def walk(components, parent=None):
    """(component, the file component it is in, or itself) of every component."""
    for c in components:
        yield c, parent or c
        yield from walk(c.get("components", []), parent or c)


def prop(component, name):
    return next((p["value"] for p in component.get("properties", []) if p.get("name") == name), None)


def shipped(bom):
    """(component, its file) for what the package holds: its files (the
    components with a hash) and what is compiled into them."""
    files = [c for c in bom.get("components", []) if c.get("hashes")]
    return list(walk(files))


def bom_link(bom, ref):
    serial = bom["serialNumber"].removeprefix("urn:uuid:")
    return f"urn:cdx:{serial}/{bom.get('version', 1)}#{quote(ref, safe=ids.BOM_LINK_SAFE)}"


def cpe_version(cpe):
    return ids.cpe_fields(cpe)[5].replace("\\", "") if cpe else None


def matches(entry, component, bom_keys):
    """Whether the list's ENTRY speaks of COMPONENT: the same key and version,
    or, for a key no bill of materials uses, the same CPE product and version."""
    versions = {component.get("version"), cpe_version(component.get("cpe"))}
    key = prop(component, "zachs:key")
    if key is not None and entry.get("key") == key:
        return entry.get("version") in versions
    if entry.get("key") in bom_keys or not entry.get("cpe") or not component.get("cpe"):
        return False
    return (
        ids.cpe_fields(entry["cpe"])[2:5] == ids.cpe_fields(component["cpe"])[2:5]
        and entry.get("version") in versions
    )


def third_party_cpe(component):
    cpe = component.get("cpe")
    return bool(cpe) and ids.cpe_fields(cpe)[3] != ids.OWN_VENDOR


def bom_keys(boms):
    return {prop(c, "zachs:key") for bom in boms for c, _ in shipped(bom)} - {None}


def assessments(the_list, boms):
    """[(list component, CVE entry, [(bom, component, its file)])] for every
    CVE of a list component that a bill of materials holds."""
    keys = bom_keys(boms)
    out = []
    for entry in the_list["components"]:
        if not isinstance(entry, dict):
            continue
        hits = [(bom, c, f) for bom in boms for c, f in shipped(bom) if matches(entry, c, keys)]
        if hits:
            for cve in entry.get("cves") or []:
                if isinstance(cve, dict) and isinstance(cve.get("id"), str):
                    out.append((entry, cve, hits))
    return out


def detail(cve):
    text = cve["reason"].strip()
    patch = cve.get("patch")
    return f"{text} (patch: {patch})" if patch and patch not in text else text


def vulnerabilities(the_list, boms):
    groups = {}
    for entry, cve, hits in assessments(the_list, boms):
        analysis = (cve["state"], cve.get("justification") or None)
        group = groups.setdefault(cve["id"], {}).setdefault(analysis, {"details": {}, "refs": set(), "dates": set()})
        group["details"].setdefault(detail(cve), []).append(entry["name"])
        group["dates"].add(cve["reviewed"])
        for bom, component, _file in hits:
            group["refs"].add(bom_link(bom, component["bom-ref"]))
    out = []
    for cve_id in sorted(groups, key=lambda i: [int(n) for n in i.split("-")[1:]]):
        several = len(groups[cve_id]) > 1
        for (state, justification), group in sorted(groups[cve_id].items(), key=lambda g: (g[0][0], g[0][1] or "")):
            details = group["details"]
            if len(details) == 1:
                text = next(iter(details))
            else:
                text = " ".join(f"{', '.join(names)}: {d}" for d, names in sorted(details.items()))
            analysis = {"state": state}
            if justification:
                analysis["justification"] = justification
            analysis["detail"] = text
            analysis["lastUpdated"] = max(group["dates"]) + "T00:00:00Z"
            out.append(
                {
                    "bom-ref": f"vex:{cve_id}" + (f":{state}" if several else ""),
                    "id": cve_id,
                    "source": {"name": "NVD", "url": f"https://nvd.nist.gov/vuln/detail/{cve_id}"},
                    "analysis": analysis,
                    "affects": [{"ref": r} for r in sorted(group["refs"])],
                }
            )
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--list", required=True, help="the reviewed list (security/cves.json)")
    p.add_argument("--version", required=True, help="the release's version")
    p.add_argument("--out", required=True)
    p.add_argument("boms", nargs="+", help="the release's bills of materials")
    args = p.parse_args()

    with open(args.list, "rb") as f:
        raw = f.read()
    the_list = json.loads(raw)
    faults = list_faults(the_list)
    if faults:
        fail(f"{args.list} is not well-formed:\n  " + "\n  ".join(faults))
    boms = [load(b) for b in args.boms]
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch.isdigit():
        fail("SOURCE_DATE_EPOCH is not set")
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    identity = hashlib.sha256(raw + "".join(sorted(b["serialNumber"] for b in boms)).encode()).hexdigest()
    document = {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:" + str(uuid.uuid5(VEX_NAMESPACE, identity)),
        "version": 1,
        "metadata": {
            "timestamp": stamp,
            "tools": {"components": [{"type": "application", "name": "zachs-panel release/vex.py"}]},
            "component": {
                "type": "application",
                "bom-ref": "release",
                "supplier": {"name": VENDOR},
                "name": "zachs-panel",
                "version": args.version,
                "description": "Z-Achse Steuerung: the release's packages, as their bills of materials list them",
                "purl": ids.purl("generic", ids.OWN_VENDOR, "zachs-panel", args.version),
                # The bills of materials the affects refs point into (BOM-Link).
                "externalReferences": [
                    {
                        "type": "bom",
                        "url": f"urn:cdx:{bom['serialNumber'].removeprefix('urn:uuid:')}/{bom.get('version', 1)}",
                        "comment": os.path.basename(path),
                    }
                    for bom, path in zip(boms, args.boms)
                ],
            },
            "supplier": {"name": VENDOR},
            "properties": [{"name": "zachs:reviewed", "value": the_list["reviewed"]}],
        },
        "vulnerabilities": vulnerabilities(the_list, boms),
    }
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
