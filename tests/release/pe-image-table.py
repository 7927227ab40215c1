#!/usr/bin/env python3
"""The build scripts' PE reader (scripts/peimage.py) against the table of images and their facts
(pe-images.json): crafted images that each show one rule, and the programs as built. The crafted
images are the ones make-fixtures.py writes, byte for byte.
usage: pe-image-table.py SOURCE_DIR BIN_DIR VERSION"""
import json
import pathlib
import subprocess
import sys
import tempfile

source, bin_dir, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
sys.path.insert(0, str(source / "scripts"))
import peimage  # noqa: E402

here = source / "tests/release"
fixtures = here / "pe-fixtures"
problems = []

with tempfile.TemporaryDirectory() as made:
    subprocess.run([sys.executable, str(fixtures / "make-fixtures.py"), made], check=True)
    for path in sorted(pathlib.Path(made).iterdir()):
        committed = fixtures / path.name
        if not committed.exists() or committed.read_bytes() != path.read_bytes():
            problems.append(f"pe-fixtures/{path.name} is not what make-fixtures.py writes: run it on pe-fixtures/")


def found_facts(image, wanted):
    found = {}
    for fact, expected in wanted.items():
        if fact == "machine":
            found[fact] = image.machine
        elif fact == "pe32_plus":
            found[fact] = image.pe32_plus
        elif fact == "sections":
            found[fact] = [section.name for section in image.sections]
        elif fact == "rva":
            rows = []
            for rva, _, _ in expected:
                section = image.section_of(rva)
                rows.append([rva, section.name if section else None, image.file_offset(rva)])
            found[fact] = rows
        elif fact == "directories":
            found[fact] = {index: list(image.directory(int(index))) for index in expected}
        elif fact == "load_config_section":
            rva, size = image.directory(peimage.DIRECTORY_LOAD_CONFIG)
            section = image.section_of(rva) if rva else None
            found[fact] = section.name if section and image.read(rva, size) is not None else None
        elif fact == "file_version":
            info = image.version_info()
            found[fact] = info.file_version if info else None
        elif fact == "languages":
            info = image.version_info()
            found[fact] = info.languages if info else []
        elif fact != "error":
            raise SystemExit(f"pe-images.json: unknown fact {fact}")
    return found


table = json.loads((here / "pe-images.json").read_text(encoding="utf-8"))
for row in table["rows"]:
    kind, name = row["image"].split(":", 1)
    path = fixtures / name if kind == "fixture" else bin_dir / name
    wanted = json.loads(json.dumps(row["facts"]).replace("@VERSION@", version))
    try:
        image = peimage.PeImage(path.read_bytes())
    except peimage.PeError as error:
        if not wanted["error"]:
            problems.append(f"{row['name']}: {name} read as no PE image ({error})")
        else:
            print(f"ok: {row['name']}")
        continue
    if wanted["error"]:
        problems.append(f"{row['name']}: {name} was read as a PE image")
        continue
    found = found_facts(image, wanted)
    expected = {fact: value for fact, value in wanted.items() if fact != "error"}
    if found != expected:
        problems.append(f"{row['name']}: {name}: found {json.dumps(found)}, the table says {json.dumps(expected)}")
    else:
        print(f"ok: {row['name']}")

for problem in problems:
    print("FAILED:", problem)
sys.exit(1 if problems else 0)
