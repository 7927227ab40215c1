#!/usr/bin/env python3
"""Builds Keyvane's Windows Installer package with wixl (msitools) and mends what wixl leaves out.

  build-msi.py --template packaging/Keyvane.wxs --output Keyvane-1.0.0-x64.msi --work DIR \
      --version 1.0.0 --upgrade-code GUID --product-name Keyvane --manufacturer NAME \
      --icon res/Keyvane.ico --file application/Keyvane.exe=PATH ... [--date-epoch N]

The package is the same bytes whenever it is built from the same inputs:
- its ProductCode and package code are name-based UUIDs of the version and of everything the
  package holds, so two builds of the same source are one package and any other build is
  another product (which the Upgrade table then replaces);
- the files are staged with one time, which the cabinet records, and the summary information's
  times are that time too (--date-epoch).

What wixl (0.101) leaves out, written into the database afterwards with msibuild:
- File.Version and File.Language of the versioned files (wixl leaves them empty and hashes
  them, so Windows Installer would take the programs for unversioned files): the version of
  each file's own version resource and the languages of its VarFileInfo\Translation, read as
  Windows reads them (scripts/peimage.py), which Windows Installer compares when two versions
  are equal (on repair and on an update in place);
- the Upgrade row's "include the maximum" (wixl drops IncludeMaximum), so that a rebuild of the
  same version replaces the installed one instead of installing beside it;
- texts outside ASCII (wixl drops them): the database takes code page 936 and the publisher
  and the downgrade message are written in it.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import uuid

import peimage

DOWNGRADE_MESSAGE = "已安装较新版本的 {product}，不能安装较旧的版本。"
DATABASE_CODE_PAGE = 936
FILETIME_1601_TO_1970 = 11644473600


def fail(message):
    sys.exit("build-msi: " + message)


# --------------------------------------------------------------------------------------------
# The summary information's times, written in place in the compound file: the stream keeps its
# size, so nothing else moves.

def summary_time_offsets(msi):
    sector_shift, mini_shift = struct.unpack_from("<HH", msi, 30)
    sector = 1 << sector_shift
    mini = 1 << mini_shift
    fat_count, first_directory = struct.unpack_from("<II", msi, 44)
    mini_cutoff, first_mini_fat, mini_fat_count, first_difat, difat_count = struct.unpack_from("<IIIII", msi, 56)
    if difat_count:
        fail("the package is too large for its summary information to be dated")

    def at(number):
        return (number + 1) * sector

    fat_sectors = [s for s in struct.unpack_from("<109I", msi, 76)[:fat_count]]
    fat = []
    for s in fat_sectors:
        fat += struct.unpack_from("<%dI" % (sector // 4), msi, at(s))

    def chain(start, table):
        out = []
        while start < 0xFFFFFFFA:
            out.append(start)
            start = table[start]
        return out

    directory = b"".join(msi[at(s):at(s) + sector] for s in chain(first_directory, fat))
    root_start = struct.unpack_from("<I", directory, 116)[0]
    wanted = "\x05SummaryInformation"
    stream = None
    for entry in range(len(directory) // 128):
        raw = directory[entry * 128:entry * 128 + 128]
        length = struct.unpack_from("<H", raw, 64)[0]
        name = raw[:max(length - 2, 0)].decode("utf-16-le", "replace")
        if name == wanted:
            stream = struct.unpack_from("<II", raw, 116)
    if stream is None:
        fail("the package has no summary information")
    start, size = stream
    if size >= mini_cutoff:
        offsets = [at(s) + i for s in chain(start, fat) for i in range(sector)]
    else:
        mini_fat = []
        for s in chain(first_mini_fat, fat):
            mini_fat += struct.unpack_from("<%dI" % (sector // 4), msi, at(s))
        mini_stream = [at(s) + i for s in chain(root_start, fat) for i in range(sector)]
        offsets = [mini_stream[m * mini + i] for m in chain(start, mini_fat) for i in range(mini)]
    offsets = offsets[:size]
    data = bytes(msi[o] for o in offsets)

    # The property set's first section: its properties, each a (PID, offset) pair.
    section = struct.unpack_from("<I", data, 44)[0]
    count = struct.unpack_from("<I", data, section + 4)[0]
    times = []
    for i in range(count):
        pid, where = struct.unpack_from("<II", data, section + 8 + 8 * i)
        kind = struct.unpack_from("<H", data, section + where)[0]
        if pid in (12, 13) and kind == 64:  # created, last saved; VT_FILETIME
            times.append([offsets[section + where + 4 + k] for k in range(8)])
    if len(times) != 2:
        fail("the summary information holds %d of its two times" % len(times))
    return times


def set_summary_times(path, epoch):
    msi = bytearray(open(path, "rb").read())
    value = struct.pack("<Q", (epoch + FILETIME_1601_TO_1970) * 10_000_000)
    for places in summary_time_offsets(msi):
        for place, byte in zip(places, value):
            msi[place] = byte
    open(path, "wb").write(msi)


# --------------------------------------------------------------------------------------------

def file_version(path):
    """The version resource of a PE file, or None for a file without one (or no PE file)."""
    try:
        return peimage.PeImage(open(path, "rb").read()).version_info()
    except peimage.PeError:
        return None


def file_languages(version):
    """File.Language: the decimal languages of the file's Translation, comma-separated, in its
    order; a version resource without one is language-neutral (0)."""
    languages = []
    for language in version.languages:
        if str(language) not in languages:
            languages.append(str(language))
    return ",".join(languages) or "0"


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def msibuild(tool, msi, *arguments):
    done = subprocess.run([tool, msi, *arguments], capture_output=True, text=True)
    if done.returncode != 0 or "error" in (done.stdout + done.stderr).lower():
        fail("msibuild %s failed: %s%s" % (" ".join(arguments), done.stdout, done.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--upgrade-code", required=True)
    parser.add_argument("--product-name", required=True)
    parser.add_argument("--manufacturer", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--file", action="append", default=[], help="install path=source file")
    parser.add_argument("--runtime", required=True, help="the install path of the key runtime")
    parser.add_argument("--refuse-runtime-holding", help="a file whose text the runtime must not hold (the demo vendor code)")
    parser.add_argument("--date-epoch", type=int, required=True, help="the time of every file and of the package")
    parser.add_argument("--wixl", default="wixl")
    parser.add_argument("--msibuild", default="msibuild")
    args = parser.parse_args()

    try:
        args.manufacturer.encode("cp936")
    except UnicodeEncodeError:
        fail("the publisher '%s' cannot be written in the package's code page 936 (GBK)" % args.manufacturer)

    files = dict(item.split("=", 1) for item in args.file)
    runtime = open(files[args.runtime], "rb").read()
    try:
        runtime_machine = peimage.PeImage(runtime).machine
    except peimage.PeError:
        runtime_machine = None
    if runtime_machine != peimage.MACHINE_AMD64:
        fail("%s is not a 64-bit (x64) Windows library: the program could not load it" % files[args.runtime])
    if args.refuse_runtime_holding:
        demo = "".join(line.strip() for line in open(args.refuse_runtime_holding, encoding="utf-8-sig")
                       if not line.lstrip().startswith("#"))
        if demo.encode() in runtime:
            fail("%s is the stand-in runtime (it holds the demo vendor code): a signed release holds the "
                 "vendor's runtime" % files[args.runtime])

    # Staged under one time, in the tree the package installs.
    epoch = args.date_epoch
    stage = os.path.join(args.work, "stage")
    shutil.rmtree(stage, ignore_errors=True)
    contents = hashlib.sha256()
    template = open(args.template, encoding="utf-8").read()
    for text in (template, args.version, args.product_name, args.manufacturer):
        contents.update(text.encode() + b"\0")
    for name, source in sorted(files.items()) + [("Keyvane.ico", args.icon)]:
        target = os.path.join(stage, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        os.utime(target, (epoch, epoch))
        contents.update(name.encode() + b"\0" + hashlib.sha256(open(target, "rb").read()).digest())
    digest = contents.hexdigest()
    namespace = uuid.UUID(args.upgrade_code)
    product_code = str(uuid.uuid5(namespace, "product " + args.version + " " + digest)).upper()
    package_code = str(uuid.uuid5(namespace, "package " + args.version + " " + digest)).upper()

    wxs = template
    for key, value in {"PRODUCT_CODE": product_code, "UPGRADE_CODE": args.upgrade_code.upper(),
                       "PRODUCT_NAME": args.product_name, "VERSION": args.version,
                       "MANUFACTURER_PLACEHOLDER": "-"}.items():
        wxs = wxs.replace("@" + key + "@", value)
    left = re.findall(r"@[A-Z_]+@", wxs)
    if left:
        fail("the template holds values that are not filled in: " + ", ".join(left))
    wxs_path = os.path.join(stage, "Keyvane.wxs")
    open(wxs_path, "w", encoding="utf-8").write(wxs)

    built = os.path.join(args.work, "built.msi")
    if os.path.exists(built):
        os.remove(built)
    # wixl reads the sources relative to its working directory.
    done = subprocess.run([args.wixl, "-a", "x64", "-o", os.path.abspath(built), "Keyvane.wxs"],
                          cwd=stage, capture_output=True, text=True)
    warnings = [line for line in done.stderr.splitlines() if line.strip()]
    if done.returncode != 0 or not os.path.exists(built):
        fail("wixl failed:\n" + done.stdout + done.stderr)
    if warnings:
        fail("wixl warned:\n" + "\n".join(warnings))

    queries = []
    for name, source in sorted(files.items()):
        version = file_version(source)
        file_id = os.path.basename(name).replace("-", "_")
        if version is not None:
            queries.append("UPDATE `File` SET `Version` = %s, `Language` = %s WHERE `File` = %s"
                           % (sql_text(version.file_version), sql_text(file_languages(version)), sql_text(file_id)))
            queries.append("DELETE FROM `MsiFileHash` WHERE `File_` = %s" % sql_text(file_id))
    # Attributes are part of the row's key: the row is written anew. 1 migrates the feature
    # states, 256 and 512 include the minimum and the maximum: every version up to this one.
    queries.append("DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'")
    queries.append("INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) "
                   "VALUES (%s, %s, 769, 'WIX_UPGRADE_DETECTED')"
                   % (sql_text("{%s}" % args.upgrade_code.upper()), sql_text(args.version)))
    # wixl marks its property-setting actions (type 51) "no impersonation", a flag only deferred
    # actions take. Scheduled by wixl, they would land in another order in every build (and an
    # action "After" AppSearch in the UI sequence after its last action): the given INSTALLROOT
    # is kept aside right before the search and put back right after it, in both sequences,
    # before costing.
    queries.append("UPDATE `CustomAction` SET `Type` = 51 WHERE `Type` = 2099")
    for sequence in ("InstallUISequence", "InstallExecuteSequence"):
        queries.append("INSERT INTO `%s` (`Action`, `Condition`, `Sequence`) VALUES "
                       "('KeepGivenInstallRoot', 'INSTALLROOT', 49)" % sequence)
        queries.append("INSERT INTO `%s` (`Action`, `Condition`, `Sequence`) VALUES "
                       "('UseGivenInstallRoot', 'KEYVANE_GIVEN_INSTALLROOT', 51)" % sequence)
    queries.append("UPDATE `Property` SET `Value` = %s WHERE `Property` = 'Manufacturer'" % sql_text(args.manufacturer))
    queries.append("UPDATE `LaunchCondition` SET `Description` = %s WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'"
                   % sql_text(DOWNGRADE_MESSAGE.format(product=args.product_name)))
    codepage = os.path.join(args.work, "_ForceCodepage.idt")
    with open(codepage, "w", newline="") as table:
        table.write("\r\n\r\n%d\t_ForceCodepage\r\n" % DATABASE_CODE_PAGE)
    msibuild(args.msibuild, built, "-i", codepage)
    for query in queries:
        msibuild(args.msibuild, built, "-q", query)
    msibuild(args.msibuild, built, "-s", args.product_name, args.manufacturer, "x64;2052", "{%s}" % package_code)
    set_summary_times(built, epoch)
    os.replace(built, args.output)
    print("build-msi: %s (ProductCode {%s})" % (os.path.basename(args.output), product_code))


if __name__ == "__main__":
    main()
