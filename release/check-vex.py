#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""Checks a release's VEX (release/vex.py) against CycloneDX's schema, the
reviewed list of known CVEs and the release's bills of materials.

    check-vex.py --schema DIR --list security/cves.json [--release] VEX BOM...

DIR holds bom-1.5 and the schemas it refers to (tools/sbom/, as for
release/check-sbom.py). Checked:
- the VEX is valid against bom-1.5;
- the list is well-formed: every CVE has an id, a known state (resolved,
  resolved_with_pedigree, not_affected, exploitable, in_triage), a
  justification of CycloneDX's when not_affected, a reason and a review date;
- every component a package holds (its files and what is compiled into them,
  nested ones too) that carries a CPE of a third party has an entry in the list
  at its exact version: the list was reviewed for that version;
- with --release: no CVE of a component the release holds is exploitable;
- every affects ref of the VEX resolves to a component of the bills of
  materials (BOM-Link: serial number, version and bom-ref);
- the VEX says what the list says: each CVE of a component the release holds,
  with its state and justification, for all the components it concerns, and no
  CVE besides;
- a CVE resolved_with_pedigree is named by a patch of the pedigree of each
  component it concerns (or of the file that holds it).
The Debian packages the .deb depends on are not reviewed here (Debian's
security support covers them; their purls name Debian's packages).
Prints one line a check and exits 1 when one fails.
"""
import argparse
import os
import re
import sys
from urllib.parse import unquote

import jsonschema

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sbom_identifiers import load_bom_schemas  # noqa: E402  (beside this script)
import vex  # noqa: E402

failures = 0


def check(what, ok):
    global failures
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures += 1


def short(items, n=4):
    items = list(items)
    return ", ".join(items[:n]) + (f" and {len(items) - n} more" if len(items) > n else "") if items else "none"


def main(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--schema", required=True)
    p.add_argument("--list", required=True)
    p.add_argument("--release", action="store_true", help="a release: an exploitable CVE fails")
    p.add_argument("vex")
    p.add_argument("boms", nargs="+")
    args = p.parse_args(argv[1:])

    document = vex.load(args.vex)
    the_list = vex.load(args.list)
    boms = [vex.load(b) for b in args.boms]
    name = os.path.basename(args.vex)

    schema, store = load_bom_schemas(args.schema, "check-vex")
    validator = jsonschema.Draft7Validator(
        schema,
        resolver=jsonschema.RefResolver.from_schema(schema, store=store),
        format_checker=jsonschema.draft7_format_checker,
    )
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    for e in errors[:10]:
        print(f"      {'/'.join(map(str, e.path))}: {e.message[:200]}")
    check(f"{name}: valid against CycloneDX {document.get('specVersion')} ({len(errors)} errors)", not errors)

    faults = vex.list_faults(the_list)
    for f in faults[:20]:
        print(f"      {f}")
    check(f"{os.path.basename(args.list)}: every CVE has an id, a known state, a justification when "
          f"not_affected, a reason and a review date ({len(faults)} faults)", not faults)
    if not isinstance(the_list.get("components"), list):
        return 1

    # Reviewed for the versions shipped.
    keys = vex.bom_keys(boms)
    unreviewed, held, dependencies = {}, 0, 0
    entries = [e for e in the_list["components"] if isinstance(e, dict)]
    for bom in boms:
        dependencies += len([c for c in bom.get("components", []) if not c.get("hashes")])
        for component, _file in vex.shipped(bom):
            if not vex.third_party_cpe(component):
                continue
            held += 1
            if not any(vex.matches(e, component, keys) for e in entries):
                key = vex.prop(component, "zachs:key") or component.get("name")
                what = f"{key} {component.get('version')} ({component['cpe']})"
                unreviewed.setdefault(what, []).append(component["bom-ref"])
    for what, refs in sorted(unreviewed.items())[:20]:
        print(f"      not reviewed: {what} in {short(sorted(set(refs)), 3)}")
    check(
        f"every one of the {held} components with a third party's CPE in the packages has an entry in the list at "
        f"its version ({len(unreviewed)} without; {dependencies} Debian dependencies left to Debian's tracker)",
        not unreviewed and held > 0,
    )

    assessed = vex.assessments(the_list, boms)
    exploitable = sorted({f"{cve['id']} ({entry['key']} {entry['version']})" for entry, cve, _ in assessed
                          if cve.get("state") == "exploitable"})
    triage = sorted({cve["id"] for _, cve, _ in assessed if cve.get("state") == "in_triage"})
    if triage:
        print(f"      in triage: {short(triage, 10)}")
    if args.release:
        check(f"no CVE of the release's components is exploitable ({short(exploitable)})", not exploitable)
    elif exploitable:
        print(f"note  exploitable (a release stops here): {short(exploitable)}")

    # Every affects ref resolves.
    by_link = {}
    for bom in boms:
        serial = bom.get("serialNumber", "").removeprefix("urn:uuid:")
        refs = {c.get("bom-ref") for c, _ in vex.walk(bom.get("components", []))}
        by_link[(serial, str(bom.get("version", 1)))] = refs
    dangling, count = [], 0
    for v in document.get("vulnerabilities", []):
        for a in v.get("affects", []):
            count += 1
            m = re.fullmatch(r"urn:cdx:([0-9a-f-]{36})/([1-9][0-9]*)#(.+)", a.get("ref", ""))
            if not m or unquote(m.group(3)) not in by_link.get((m.group(1), m.group(2)), set()):
                dangling.append(f"{v.get('id')} -> {a.get('ref')}")
    for d in dangling[:10]:
        print(f"      does not resolve: {d}")
    check(f"all {count} affects refs resolve to components of the {len(boms)} bills of materials "
          f"({len(dangling)} do not)", not dangling)

    # The VEX says what the list says.
    said = {}
    for v in document.get("vulnerabilities", []):
        analysis = v.get("analysis", {})
        said.setdefault(v.get("id"), []).append(
            ((analysis.get("state"), analysis.get("justification")), {a.get("ref") for a in v.get("affects", [])})
        )
    differ = []
    wanted_ids = set()
    for entry, cve, hits in assessed:
        wanted_ids.add(cve["id"])
        want = (cve.get("state"), cve.get("justification") or None)
        refs = {vex.bom_link(bom, c["bom-ref"]) for bom, c, _ in hits}
        if not any(analysis == want and refs <= affects for analysis, affects in said.get(cve["id"], [])):
            differ.append(f"{cve['id']} ({entry['key']}: {want[0]})")
    extra = sorted(set(said) - wanted_ids)
    for d in differ[:10]:
        print(f"      not as the list says: {d}")
    check(f"the VEX gives each of the list's {len(wanted_ids)} CVEs of the release's components its state and "
          f"components ({len(differ)} differ; not in the list: {short(extra)})", not differ and not extra)

    # resolved_with_pedigree: the pedigree names the CVE.
    unproven = []
    for entry, cve, hits in assessed:
        if cve.get("state") != "resolved_with_pedigree":
            continue
        for _bom, component, file in hits:
            patched = {
                issue.get("id")
                for holder in (component, file)
                for patch in holder.get("pedigree", {}).get("patches", [])
                for issue in patch.get("resolves", [])
            }
            if cve["id"] not in patched:
                unproven.append(f"{cve['id']} ({component['bom-ref']})")
    unproven = sorted(set(unproven))
    check(f"every CVE resolved_with_pedigree is resolved by a patch of its component's pedigree "
          f"(not: {short(unproven)})", not unproven)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
