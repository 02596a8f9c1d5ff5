#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

"""The identifiers of the bills of materials and the release's VEX, checked on
small fixtures (no Windows Qt, no release needed):

- release/sbom.py writes a zip's bill of materials from this folder's
  components.json, a zip made here, a stand-in for Debian's patch series and the
  real recipe packaging/qt-windows/: CPEs and purls from the table, Qt's
  pedigree from the recipe's rule, and release/check-sbom.py passes it;
- each identifier check of check-sbom.py fails on its fault, planted in a copy;
- release/vex.py writes the VEX from cves.json (a fixture of the reviewed list)
  and the two bills of materials (the zip's and deb.cdx.json), and
  release/check-vex.py --release passes it;
- each check of check-vex.py fails on its fault, planted in a copy of the list,
  of the VEX or of a bill of materials.

CycloneDX's schema comes from tools/sbom/ (npm ci there when it is missing, as
release/test-release.sh does).
"""
import copy
import io
import json
import os
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = os.path.join(ROOT, "release")
PYTHON = "/usr/bin/python3"
EPOCH = "1797552000"  # 2026-12-18
SCHEMA = os.path.join(ROOT, "tools", "sbom", "node_modules", "@cyclonedx", "cyclonedx-library", "res", "schema")
# Debian's patch series as the stand-in has it: the recipe takes the cve-* ones.
SERIES = {
    "cve-2023-32762.diff": "--- a/src/network/access/qhsts.cpp\n+++ b/src/network/access/qhsts.cpp\n",
    "upstream_Add-HPPA-detection.patch": "--- a/x\n+++ b/x\n",
    "cve-2023-24607.patch": "--- a/src/plugins/sqldrivers/odbc/qsql_odbc.cpp\n+++ b/y\n",
    "cross.patch": "--- a/z\n+++ b/z\n",
}
FILES = {
    "zachs-panel.exe": b"MZ panel",
    "LIESMICH.txt": b"Z-Achse Steuerung\r\n",
    "Qt6Core.dll": b"MZ core",
    "Qt6SerialPort.dll": b"MZ serial",
    "libstdc++-6.dll": b"MZ stdc++",
}
work = None


def run(script, *args):
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH, LC_ALL="C.UTF-8")
    return subprocess.run(
        [PYTHON, "-B", os.path.join(SCRIPTS, script), *args], capture_output=True, text=True, env=env
    )


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(doc, name):
    path = os.path.join(work.name, name)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
    return path


def walk(components):
    for c in components:
        yield c
        yield from walk(c.get("components", []))


def find(doc, ref):
    return next(c for c in walk(doc["components"]) if c["bom-ref"] == ref)


def fails(result):
    return [line for line in result.stdout.splitlines() if line.startswith("FAIL")]


def setUpModule():
    global work
    if not os.path.isfile(os.path.join(SCHEMA, "bom-1.5.SNAPSHOT.schema.json")):
        subprocess.run(
            ["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund"],
            cwd=os.path.join(ROOT, "tools", "sbom"),
            check=True,
            capture_output=True,
        )
    work = tempfile.TemporaryDirectory(prefix="test_sbom_vex.")
    qt_source = os.path.join(work.name, "qt-source")
    os.makedirs(qt_source)
    with tarfile.open(os.path.join(qt_source, "qt6-base_6.4.2+dfsg-10.debian.tar.xz"), "w:xz") as tar:
        members = {"debian/patches/series": "# fixed in 6.5.1\n" + "\n".join(SERIES) + "\n"}
        members.update({f"debian/patches/{name}": text for name, text in SERIES.items()})
        for name, text in members.items():
            data = text.encode()
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
    package = os.path.join(work.name, "zachs-panel-1.0-windows-x64.zip")
    with zipfile.ZipFile(package, "w") as z:
        for name, data in FILES.items():
            z.writestr(f"zachs-panel-1.0/{name}", data)
    made = run(
        "sbom.py", "zip", package, "--components", os.path.join(HERE, "components.json"), "--version", "1.0",
        "--qt-source", qt_source, "--out", package + ".cdx.json",
    )
    if made.returncode != 0:
        raise RuntimeError("sbom.py failed: " + made.stderr)
    made = run(
        "vex.py", "--list", os.path.join(HERE, "cves.json"), "--version", "1.0", "--out",
        os.path.join(work.name, "good.vex.cdx.json"), package + ".cdx.json", os.path.join(HERE, "deb.cdx.json"),
    )
    if made.returncode != 0:
        raise RuntimeError("vex.py failed: " + made.stderr)


def tearDownModule():
    work.cleanup()


def zip_path():
    return os.path.join(work.name, "zachs-panel-1.0-windows-x64.zip")


def check_sbom(bom_path):
    return run("check-sbom.py", "--schema", SCHEMA, bom_path, zip_path())


# --- faults planted in a copy of the zip's bill of materials ------------------


def drop_identifiers(doc):
    c = find(doc, "file:Qt6Core.dll#qt:zlib")
    c.pop("cpe"), c.pop("purl")


def short_cpe(doc):
    find(doc, "file:Qt6Core.dll")["cpe"] = "cpe:2.3:a:qt:qt:6.4.2"


def wildcard_cpe_version(doc):
    find(doc, "file:Qt6Core.dll#qt:pcre2")["cpe"] = "cpe:2.3:a:pcre:pcre2:*:*:*:*:*:*:*:*"


def cpe_22(doc):
    find(doc, "file:libstdc++-6.dll")["cpe"] = "cpe:/a:gnu:gcc:12.2.0"


def purl_without_scheme(doc):
    find(doc, "file:zachs-panel.exe#nlohmann-json")["purl"] = "github/nlohmann/json@v3.11.2"


def purl_raw_plus(doc):
    find(doc, "file:libstdc++-6.dll")["purl"] = "pkg:deb/debian/gcc-mingw-w64-x86-64-posix-runtime@12.2.0-14+deb12u1"


def purl_bad_qualifier(doc):
    find(doc, "file:Qt6SerialPort.dll")["purl"] = "pkg:github/qt/qtserialport@v6.4.2?arch"


def purl_github_without_namespace(doc):
    find(doc, "file:Qt6Core.dll#qt:md5")["purl"] = "pkg:github/md5"


def ancestor_without_identifiers(doc):
    find(doc, "file:Qt6Core.dll")["pedigree"]["ancestors"][0].pop("purl")


SBOM_FAULTS = [
    # name, planted fault, the failing check's words
    ("nested component with neither CPE nor purl", drop_identifiers, "carry a CPE or a purl"),
    ("CPE with too few fields", short_cpe, "every CPE is well-formed"),
    ("CPE naming no version", wildcard_cpe_version, "every CPE is well-formed"),
    ("CPE 2.2 instead of 2.3", cpe_22, "every CPE is well-formed"),
    ("purl without pkg:", purl_without_scheme, "every purl parses"),
    ("purl with an unencoded '+'", purl_raw_plus, "every purl parses"),
    ("purl with a qualifier without value", purl_bad_qualifier, "every purl parses"),
    ("github purl without namespace", purl_github_without_namespace, "every purl parses"),
    ("pedigree ancestor with neither CPE nor purl", ancestor_without_identifiers, "carry a CPE or a purl"),
]


class BillOfMaterials(unittest.TestCase):
    def test_generated_passes_check_sbom(self):
        result = check_sbom(zip_path() + ".cdx.json")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("carry a CPE or a purl (neither: none)", result.stdout)

    def test_identifiers_from_the_table(self):
        doc = load(zip_path() + ".cdx.json")
        rows = [
            # bom-ref, CPE (None: must carry none), purl
            ("file:Qt6Core.dll", "cpe:2.3:a:qt:qt:6.4.2:*:*:*:*:*:*:*", "pkg:github/qt/qtbase@v6.4.2"),
            ("file:Qt6SerialPort.dll", "cpe:2.3:a:qt:qt:6.4.2:*:*:*:*:*:*:*", "pkg:github/qt/qtserialport@v6.4.2"),
            ("file:Qt6Core.dll#qt:zlib", "cpe:2.3:a:zlib:zlib:1.2.13:*:*:*:*:*:*:*", "pkg:github/madler/zlib@v1.2.13"),
            ("file:Qt6Core.dll#qt:pcre2", "cpe:2.3:a:pcre:pcre2:10.40:*:*:*:*:*:*:*",
             "pkg:github/pcre2project/pcre2@pcre2-10.40"),
            ("file:Qt6Core.dll#qt:md5", None, "pkg:github/qt/qtbase@v6.4.2#src/3rdparty/md5"),
            ("file:zachs-panel.exe#nlohmann-json",
             "cpe:2.3:a:json-for-modern-cpp_project:json-for-modern-cpp:3.11.2:*:*:*:*:*:*:*",
             "pkg:github/nlohmann/json@v3.11.2"),
            ("file:libstdc++-6.dll", "cpe:2.3:a:gnu:gcc:12.2.0:*:*:*:*:*:*:*",
             "pkg:deb/debian/gcc-mingw-w64-x86-64-posix-runtime@12.2.0-14%2Bdeb12u1%2B25.2%2Bb1"
             "?arch=amd64&distro=debian-12&upstream=gcc-mingw-w64%4025.2"),
            ("file:zachs-panel.exe#mingw-w64-crt", None,
             "pkg:deb/debian/mingw-w64-x86-64-dev@10.0.0-3?arch=all&distro=debian-12&upstream=mingw-w64"),
            ("file:zachs-panel.exe", None, "pkg:generic/vantrel/zachs-panel@1.0"),
        ]
        for ref, cpe, purl in rows:
            with self.subTest(ref=ref):
                c = find(doc, ref)
                self.assertEqual(c.get("cpe"), cpe)
                self.assertEqual(c.get("purl"), purl)

    def test_qt_pedigree_from_the_recipe(self):
        doc = load(zip_path() + ".cdx.json")
        base = find(doc, "file:Qt6Core.dll")["pedigree"]
        self.assertEqual(base["ancestors"][0]["purl"], "pkg:deb/debian/qt6-base@6.4.2%2Bdfsg-10?arch=source")
        backports = [p for p in base["patches"] if p["type"] == "backport"]
        # Debian's cve-* patches in the series' order, nothing else of it.
        self.assertEqual([p["resolves"][0]["id"] for p in backports], ["CVE-2023-32762", "CVE-2023-24607"])
        for p in backports:
            issue = p["resolves"][0]
            self.assertEqual(issue["type"], "security")
            self.assertEqual(issue["source"], {"name": "NVD", "url": f"https://nvd.nist.gov/vuln/detail/{issue['id']}"})
        ours = sorted(n for n in os.listdir(os.path.join(ROOT, "packaging", "qt-windows", "patches")) if n.endswith(".patch"))
        unofficial = [p for p in base["patches"] if p["type"] == "unofficial"]
        self.assertEqual(len(unofficial), len(ours))
        self.assertGreater(len(ours), 0)
        for p in unofficial:
            self.assertTrue(p["resolves"] and all(i.get("name") or i.get("id") for i in p["resolves"]))
            self.assertTrue(p["diff"]["text"]["content"].startswith("From:"))
        serial = find(doc, "file:Qt6SerialPort.dll")["pedigree"]
        self.assertEqual(serial["ancestors"][0]["purl"], "pkg:github/qt/qtserialport@v6.4.2")
        self.assertNotIn("patches", serial)

    def test_planted_faults_fail(self):
        good = load(zip_path() + ".cdx.json")
        for name, plant, words in SBOM_FAULTS:
            with self.subTest(fault=name):
                doc = copy.deepcopy(good)
                plant(doc)
                result = check_sbom(save(doc, "planted.cdx.json"))
                self.assertEqual(result.returncode, 1, result.stdout)
                failed = fails(result)
                self.assertEqual(len(failed), 1, result.stdout)
                self.assertIn(words, failed[0])


# --- the VEX ------------------------------------------------------------------


def boms():
    return [zip_path() + ".cdx.json", os.path.join(HERE, "deb.cdx.json")]


def make_vex(list_path, out_name):
    result = run("vex.py", "--list", list_path, "--version", "1.0", "--out", os.path.join(work.name, out_name), *boms())
    return os.path.join(work.name, out_name) if result.returncode == 0 else None


def check_vex(list_path, vex_path, release=True, bom_paths=None):
    return run(
        "check-vex.py", "--schema", SCHEMA, "--list", list_path, *(["--release"] if release else []), vex_path,
        *(bom_paths or boms()),
    )


def entry(doc, key):
    return next(c for c in doc["components"] if c["key"] == key)


def cve(doc, key, ident):
    return next(v for v in entry(doc, key)["cves"] if v["id"] == ident)


# Faults planted in the list (a copy of cves.json).
def zlib_reviewed_for_another_version(doc):
    entry(doc, "zlib")["version"] = "1.2.12"
    entry(doc, "zlib")["cpe"] = "cpe:2.3:a:zlib:zlib:1.2.12:*:*:*:*:*:*:*"


def gcc_not_listed(doc):
    doc["components"].remove(entry(doc, "gcc-runtime"))


def serialport_not_listed(doc):
    doc["components"].remove(entry(doc, "qtserialport"))


def no_state(doc):
    del cve(doc, "qt:pcre2", "CVE-2022-41409")["state"]


def not_affected_without_justification(doc):
    cve(doc, "zlib", "CVE-2023-45853")["justification"] = None


def unknown_state(doc):
    cve(doc, "qtbase", "CVE-2023-51714")["state"] = "fixed"


def unknown_justification(doc):
    cve(doc, "qtbase", "CVE-2023-51714")["justification"] = "not_used"


def exploitable(doc):
    v = cve(doc, "gcc-runtime", "CVE-2023-4039")
    v["state"], v["justification"] = "exploitable", None


def pedigree_names_no_such_patch(doc):
    v = cve(doc, "zlib", "CVE-2023-45853")
    v["state"], v["justification"] = "resolved_with_pedigree", None


# Faults planted in the VEX (a copy of the one vex.py wrote).
def dangling_ref(doc):
    v = next(v for v in doc["vulnerabilities"] if v["id"] == "CVE-2023-45853")
    v["affects"][0]["ref"] = v["affects"][0]["ref"].split("#")[0] + "#file:Qt6Gone.dll"


def ref_into_another_bom(doc):
    v = next(v for v in doc["vulnerabilities"] if v["id"] == "CVE-2023-32762")
    v["affects"][0]["ref"] = "urn:cdx:00000000-0000-4000-8000-000000000000/1#" + v["affects"][0]["ref"].split("#")[1]


def cve_left_out(doc):
    doc["vulnerabilities"] = [v for v in doc["vulnerabilities"] if v["id"] != "CVE-2022-41409"]


def other_state(doc):
    v = next(v for v in doc["vulnerabilities"] if v["id"] == "CVE-2023-4039")
    v["analysis"]["state"] = "resolved"
    del v["analysis"]["justification"]


def state_outside_cyclonedx(doc):
    doc["vulnerabilities"][0]["analysis"]["state"] = "fixed"


# A fault planted in a bill of materials: a shipped file with Qt's CPE at
# another version.
def qt_of_another_version(doc):
    c = find(doc, "file:Qt6Core.dll")
    c["version"], c["cpe"] = "6.5.3", "cpe:2.3:a:qt:qt:6.5.3:*:*:*:*:*:*:*"


VEX_FAULTS = [
    # name, plant in the list, in the VEX, in the zip's BOM, --release, the failing check's words
    ("component reviewed for another version", zlib_reviewed_for_another_version, None, None, True,
     "has an entry in the list at its version"),
    ("component with a CPE not in the list", gcc_not_listed, None, None, True, "has an entry in the list"),
    ("second module of one CPE not in the list", serialport_not_listed, None, None, True,
     "has an entry in the list"),
    ("shipped version not in the list", None, None, qt_of_another_version, True, "has an entry in the list"),
    ("CVE without state", no_state, None, None, True, "every CVE has an id, a known state"),
    ("not_affected without justification", not_affected_without_justification, None, None, True,
     "every CVE has an id, a known state"),
    ("unknown state", unknown_state, None, None, True, "every CVE has an id, a known state"),
    ("unknown justification", unknown_justification, None, None, True, "every CVE has an id, a known state"),
    ("exploitable in a release", exploitable, None, None, True, "is exploitable"),
    ("resolved_with_pedigree without the patch", pedigree_names_no_such_patch, None, None, True,
     "resolved by a patch of its component's pedigree"),
    ("affects ref to no component", None, dangling_ref, None, True, "affects refs resolve"),
    ("affects ref into a bill of materials not given", None, ref_into_another_bom, None, True,
     "affects refs resolve"),
    ("CVE of the list left out of the VEX", None, cve_left_out, None, True, "the VEX gives each"),
    ("VEX with another state than the list", None, other_state, None, True, "the VEX gives each"),
    ("VEX state outside CycloneDX", None, state_outside_cyclonedx, None, True, "valid against CycloneDX"),
]


class Vex(unittest.TestCase):
    def test_release_passes(self):
        result = check_vex(os.path.join(HERE, "cves.json"), os.path.join(work.name, "good.vex.cdx.json"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # libc6, a Debian dependency with a CPE, is left to Debian's tracker.
        self.assertIn("1 Debian dependencies left to Debian's tracker", result.stdout)

    def test_one_entry_per_cve_with_links_into_the_boms(self):
        doc = load(os.path.join(work.name, "good.vex.cdx.json"))
        zip_bom = load(zip_path() + ".cdx.json")
        deb_bom = load(os.path.join(HERE, "deb.cdx.json"))

        def link(bom, ref):
            serial = bom["serialNumber"].removeprefix("urn:uuid:")
            return f"urn:cdx:{serial}/1#{ref.replace('#', '%23')}"

        rows = [
            # CVE, state, justification, affected components
            ("CVE-2022-41409", "not_affected", "code_not_present", [link(zip_bom, "file:Qt6Core.dll#qt:pcre2")]),
            ("CVE-2023-4039", "not_affected", "requires_environment", [link(zip_bom, "file:libstdc++-6.dll")]),
            ("CVE-2023-32762", "resolved_with_pedigree", None, [link(zip_bom, "file:Qt6Core.dll")]),
            ("CVE-2023-45853", "not_affected", "code_not_present", [link(zip_bom, "file:Qt6Core.dll#qt:zlib")]),
            ("CVE-2023-51714", "not_affected", "code_not_present", [link(zip_bom, "file:Qt6Core.dll")]),
        ]
        # In the order of their numbers.
        self.assertEqual([v["id"] for v in doc["vulnerabilities"]], [r[0] for r in rows])
        for ident, state, justification, affects in rows:
            with self.subTest(cve=ident):
                v = next(v for v in doc["vulnerabilities"] if v["id"] == ident)
                self.assertEqual(v["source"], {"name": "NVD", "url": f"https://nvd.nist.gov/vuln/detail/{ident}"})
                self.assertEqual(v["analysis"]["state"], state)
                self.assertEqual(v["analysis"].get("justification"), justification)
                self.assertTrue(v["analysis"]["detail"].startswith("fixture: "))
                self.assertEqual(sorted(a["ref"] for a in v["affects"]), sorted(affects))
        self.assertEqual(
            next(v for v in doc["vulnerabilities"] if v["id"] == "CVE-2023-51714")["analysis"]["lastUpdated"],
            "2026-12-17T00:00:00Z",
        )
        # nlohmann-json is listed with no CVE: reviewed, and nothing to say.
        self.assertNotIn(link(deb_bom, "file:/usr/bin/zachs-panel#nlohmann-json"),
                         [a["ref"] for v in doc["vulnerabilities"] for a in v["affects"]])

    def test_exploitable_outside_a_release_is_told(self):
        the_list = load(os.path.join(HERE, "cves.json"))
        exploitable(the_list)
        list_path = save(the_list, "exploitable.json")
        result = check_vex(list_path, make_vex(list_path, "exploitable.vex.cdx.json"), release=False)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("note  exploitable (a release stops here): CVE-2023-4039", result.stdout)

    def test_planted_faults_fail(self):
        good_list = load(os.path.join(HERE, "cves.json"))
        good_vex = load(os.path.join(work.name, "good.vex.cdx.json"))
        for name, in_list, in_vex, in_bom, release, words in VEX_FAULTS:
            with self.subTest(fault=name):
                the_list, the_vex = copy.deepcopy(good_list), copy.deepcopy(good_vex)
                list_path = os.path.join(HERE, "cves.json")
                vex_path = os.path.join(work.name, "good.vex.cdx.json")
                bom_paths = boms()
                if in_list:
                    in_list(the_list)
                    list_path = save(the_list, "planted-list.json")
                    # A list vex.py takes gives the VEX it makes; else the good one.
                    vex_path = make_vex(list_path, "planted-list.vex.cdx.json") or vex_path
                if in_vex:
                    in_vex(the_vex)
                    vex_path = save(the_vex, "planted.vex.cdx.json")
                if in_bom:
                    bom = load(bom_paths[0])
                    in_bom(bom)
                    bom_paths = [save(bom, "planted-zip.cdx.json"), bom_paths[1]]
                result = check_vex(list_path, vex_path, release, bom_paths)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertTrue(any(words in line for line in fails(result)), result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
