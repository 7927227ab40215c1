#!/usr/bin/env python3
"""The docs, the tests and the code's comments state one path limit and one size limit, the same
everywhere (the benchmark's files are its own), and the README's pictures hold no time of their
own, so that retaking them unchanged leaves the tree clean.
usage: docs-agree.py SOURCE_DIR"""
import pathlib
import re
import struct
import sys

source = pathlib.Path(sys.argv[1])
benchmark = {"docs/benchmark.md", "scripts/run-bench.sh"}
problems = []


def texts():
    for pattern in ("README.md", "docs/*.txt", "docs/*.md", "framework/README.md", "tests/**/*.sh", "tests/**/*.cpp",
                    "tests/**/*.h", "runtime/*", "diag/*", "keyid/*", "app/*"):
        for path in sorted(source.glob(pattern)):
            name = path.relative_to(source).as_posix()
            if path.is_file() and name not in benchmark and not name.startswith("bench/"):
                yield name, path.read_text(encoding="utf-8-sig", errors="replace")


# The path limit: Windows' MAX_PATH, 260 UTF-16 units with the terminating NUL, so 259 characters.
path_limit = re.compile(r"\b(259|260)\s*(bytes?|characters?|chars|UTF-16 units|个字符|字节|字符)")
allowed = {("259", "characters"), ("259", "个字符"), ("260", "UTF-16 units")}
stating = {}
for name, text in texts():
    # Across line breaks: a statement may be wrapped.
    for match in path_limit.finditer(text):
        number = text.count("\n", 0, match.start()) + 1
        if (match.group(1), match.group(2)) not in allowed:
            problems.append(f"{name}:{number}: path limit stated as '{' '.join(match.group(0).split())}', not '259 characters'")
        else:
            stating.setdefault(name, []).append(number)
for name in ("docs/DEPLOYMENT.txt", "docs/DEVELOPING.md", "docs/KeyvaneDiag-support.txt"):
    if name not in stating:
        problems.append(f"{name}: does not state the path limit (259 characters)")

# The size limits: 256 KiB for Keyvane.exe, 1 MiB for KeyvaneDiag.exe, without the certificate table.
release = (source / "docs/RELEASE.md").read_text(encoding="utf-8")
# Wrapped anywhere: any white space between the words.
size_statement = r"`Keyvane.exe` stays at or under 256 KiB, `KeyvaneDiag.exe` at or under 1 MiB, each measured without its certificate table"
if not re.search(r"\s+".join(re.escape(word) for word in size_statement.split()), release):
    problems.append("docs/RELEASE.md: does not state the size limits (256 KiB, 1 MiB, without the certificate table)")
for name, text in texts():
    for number, line in enumerate(text.splitlines(), 1):
        for match in re.finditer(r"\b(\d+)\s*(KiB|MiB|KB|MB)\b", line):
            if (match.group(1), match.group(2)) not in {("256", "KiB"), ("1", "MiB")}:
                problems.append(f"{name}:{number}: a size stated as '{match.group(0)}'")
test = (source / "tests/windows/PeHardeningTest.cpp").read_text(encoding="utf-8")
for row in ('{L"Keyvane.exe", 256u * 1024u}', '{L"KeyvaneDiag.exe", 1024u * 1024u}'):
    if row not in test:
        problems.append(f"tests/windows/PeHardeningTest.cpp: no size limit row {row}")

# The pictures: no tIME chunk and no date text chunks.
for path in sorted((source / "docs").glob("*.png")):
    data = path.read_bytes()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"tIME" or (kind in (b"tEXt", b"zTXt", b"iTXt") and body.startswith(b"date:")):
            problems.append(f"docs/{path.name}: holds a time ({kind.decode()} {body[:16]!r})")
        at += 12 + length

for problem in problems:
    print("FAILED:", problem)
if problems:
    sys.exit(1)
print("ok: one path limit (259 characters), one size limit each, pictures without time chunks")
