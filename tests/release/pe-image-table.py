#!/usr/bin/env python3
"""The build scripts' PE reader (scripts/peimage.py) held to the project's table of PE images
(tests/pe/images.json, written by tests/pe/make-images.py), which the C++ reader is held to as
well: each image laid out from its runs of bytes, or the program of this build it names, read,
and compared with every fact of its row that this reader knows. A fact that only the other
reader knows is passed over; a fact that no reader knows is a failure.
usage: pe-image-table.py SOURCE_DIR BIN_DIR VERSION"""
import importlib.util
import json
import pathlib
import sys

source, bin_dir, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
sys.path.insert(0, str(source / "scripts"))
import peimage  # noqa: E402

generator = importlib.util.spec_from_file_location("make_images", source / "tests/pe/make-images.py")
make_images = importlib.util.module_from_spec(generator)
generator.loader.exec_module(make_images)


def directory(image, wanted):
    address, size = image.directory(wanted["index"])
    return {"index": wanted["index"], "virtualAddress": address, "size": size}


def address(image, wanted):
    section = image.section_of(wanted["rva"])
    index = next((at for at, candidate in enumerate(image.sections) if candidate is section), None)
    return {"rva": wanted["rva"], "section": index, "fileOffset": image.file_offset(wanted["rva"])}


def load_configuration_section(image):
    rva, size = image.directory(peimage.DIRECTORY_LOAD_CONFIG)
    section = image.section_of(rva) if rva else None
    return section.name if section and image.read(rva, size) is not None else None


# What this reader gives for each fact it knows, asked as the row asks it ('valid' is whether it
# reads the file at all).
READINGS = {
    "machine": lambda image, wanted: image.machine,
    "pe32Plus": lambda image, wanted: image.pe32_plus,
    "sections": lambda image, wanted: [section.name for section in image.sections],
    "addresses": lambda image, wanted: [address(image, row) for row in wanted],
    "directories": lambda image, wanted: [directory(image, row) for row in wanted],
    "loadConfigurationSection": lambda image, wanted: load_configuration_section(image),
    "fileVersion": lambda image, wanted: (lambda info: info.file_version if info else None)(image.version_info()),
    "languages": lambda image, wanted: (lambda info: info.languages if info else [])(image.version_info()),
}

table = json.loads((source / "tests/pe/images.json").read_text(encoding="utf-8"))
known_here = set(READINGS) | {"valid"}
told = {fact for fact, about in table["facts"].items() if "python" in about["readers"]}
problems = []
if known_here != told:
    problems.append(f"images.json says this reader knows {sorted(told)}, this test checks {sorted(known_here)}")

for row in table["images"]:
    name, facts = row["name"], json.loads(json.dumps(row["facts"]).replace("@VERSION@", version))
    unknown = [fact for fact in facts if fact not in table["facts"]]
    if unknown:
        problems.append(f"{name}: no reader knows {', '.join(unknown)}")
        continue
    data = make_images.image_bytes(row)
    if data is None:
        path = bin_dir / row["builtFile"]
        if not path.exists():
            problems.append(f"{name}: {path} is not there")
            continue
        data = path.read_bytes()
    try:
        image = peimage.PeImage(data)
    except peimage.PeError as error:
        image, refused = None, error
    if (image is not None) != facts["valid"]:
        problems.append(f"{name}: " + ("read as a PE image" if image else f"refused ({refused})"))
        continue
    if image is None:
        asked_only_here = [fact for fact in facts if table["facts"][fact]["readers"] == ["python"]]
        if asked_only_here:
            problems.append(f"{name}: no reader is asked {', '.join(asked_only_here)} of a file this one refuses")
        print(f"ok: {name} (refused)")
        continue
    wanted = {fact: value for fact, value in facts.items() if fact in READINGS}
    found = {fact: READINGS[fact](image, value) for fact, value in wanted.items()}
    if found != wanted:
        differing = {fact: found[fact] for fact in wanted if found[fact] != wanted[fact]}
        expected = {fact: wanted[fact] for fact in differing}
        problems.append(f"{name}: found {json.dumps(differing)}, the table says {json.dumps(expected)}")
    else:
        print(f"ok: {name} ({', '.join(['valid'] + list(wanted))})")

for problem in problems:
    print("FAILED:", problem)
sys.exit(1 if problems else 0)
