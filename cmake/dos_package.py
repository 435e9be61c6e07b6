"""The DOS release: the package keycomp-VERSION-dos.zip and the floppy image
keycomp-VERSION.img, with the same files.

usage: dos_package.py VERSION SOURCE_DIR DOS_BUILD_DIR OUTPUT_DIR

The package is laid out as DOS package managers read it:

  BIN\\KEYCOMP.COM, BIN\\KEYDUMP.COM, BIN\\KEYPLAY.COM
  DOC\\KEYCOMP\\KEYCOMP.TXT   the manual for DOS readers (man/dos-manual.txt)
  DOC\\KEYCOMP\\KEYS.TXT      the example, and the others of examples/
  DOC\\KEYCOMP\\LICENSE.TXT   the licence
  APPINFO\\KEYCOMP.LSM       the package description (Begin3 ... End)

Every name is 8.3 and upper case; the text files are in CR LF, their lines
at most 79 characters. The image is a 1.44 MB FAT12 floppy, not bootable,
made and filled with mtools (mformat, mmd, mcopy).

Every date of the package and the image, the LSM's Entered-date among them,
is that of the last commit of SOURCE_DIR, or SOURCE_DATE_EPOCH when it is
set, and the image's serial number follows from it: two builds of one
commit give the same bytes.
"""

import os
import datetime
import glob
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from text_file import crlf_text

PROGRAMS = ["KEYCOMP.COM", "KEYDUMP.COM", "KEYPLAY.COM"]
NAME_8_3 = re.compile(r"[A-Z0-9_$~!#%&{}@^'()-]{1,8}(\.[A-Z0-9_$~!#%&{}@^'()-]{1,3})?")

LSM = """Begin3
Title:          KEYCOMP
Version:        {version}
Entered-date:   {date}
Description:    Keyboard macros: KEYCOMP compiles the definitions of
                KEYS.TXT into KEYS.MAC, KEYPLAY loads KEYS.MAC and stays
                resident so that each defined key types its text, KEYDUMP
                checks a KEYS.MAC and writes it back as KEYS.TXT or draws
                the keyboard with the keys it defines.
Summary:        Keyboard macro compiler, player and checker
Keywords:       keyboard, macro, TSR, KEYS.TXT, KEYS.MAC
Author:         the keycomp authors
Maintained-by:  the keycomp authors
Primary-site:   https://keycomp.invalid/keycomp-{version}-dos.zip
Platforms:      DOS 2.0 or later, FreeDOS, DOSBox; a 386 or later
Copying-policy: MIT
End
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def source_date(source):
    """The time of the package's dates, in seconds since 1970: from
    SOURCE_DATE_EPOCH, else the last commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    done = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                          capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.strip().isdigit():
        raise SystemExit("dos_package.py: no commit date in %s; set SOURCE_DATE_EPOCH" % source)
    return int(done.stdout)


def contents(version, date, source, dos_build):
    """(DOS path, bytes) of every file of the package."""
    files = [("BIN\\" + name, read(os.path.join(dos_build, name))) for name in PROGRAMS]
    examples = sorted(os.path.relpath(path, source)
                      for path in glob.glob(os.path.join(source, "examples", "*.TXT")))
    for name, path in [("KEYCOMP.TXT", "man/dos-manual.txt"), ("LICENSE.TXT", "LICENSE")] + \
            [(os.path.basename(path), path) for path in examples]:
        files.append(("DOC\\KEYCOMP\\" + name, crlf_text(read(os.path.join(source, path)), path)))
    lsm = LSM.format(version=version, date=date).encode("ascii")
    files.append(("APPINFO\\KEYCOMP.LSM", crlf_text(lsm, "KEYCOMP.LSM")))
    for path, _ in files:
        for part in path.split("\\"):
            if not NAME_8_3.fullmatch(part):
                raise SystemExit("dos_package.py: %s is not an 8.3 upper-case name" % path)
    return files


def write_zip(path, files, epoch):
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).timetuple()[:6]
    with zipfile.ZipFile(path + ".new", "w", zipfile.ZIP_DEFLATED) as z:
        directories = sorted({"/".join(p.split("\\")[:i]) + "/" for p, _ in files
                              for i in range(1, p.count("\\") + 1)})
        for directory in directories:
            z.writestr(zipfile.ZipInfo(directory, when), b"")
        for name, data in files:
            info = zipfile.ZipInfo(name.replace("\\", "/"), when)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(path + ".new", path)


def mtools(image, epoch, *args):
    """An mtools command on the image; SOURCE_DATE_EPOCH dates what it makes."""
    subprocess.run([args[0], "-i", image, *args[1:]], check=True,
                   env=dict(os.environ, MTOOLS_SKIP_CHECK="1", SOURCE_DATE_EPOCH=str(epoch)))


def write_image(path, files, epoch):
    new = path + ".new"
    if os.path.exists(new):
        os.remove(new)
    serial = "%08X" % (epoch & 0xFFFFFFFF)
    mtools(new, epoch, "mformat", "-C", "-f", "1440", "-N", serial, "-v", "KEYCOMP", "::")
    made = set()
    with tempfile.TemporaryDirectory(prefix="keycomp-image-") as scratch:
        for name, data in files:
            parts = name.split("\\")
            for i in range(1, len(parts)):
                directory = "/".join(parts[:i])
                if directory not in made:
                    mtools(new, epoch, "mmd", "::" + directory)
                    made.add(directory)
            source = os.path.join(scratch, parts[-1])
            with open(source, "wb") as f:
                f.write(data)
            os.utime(source, (epoch, epoch))
            mtools(new, epoch, "mcopy", "-m", source, "::" + "/".join(parts))
    os.replace(new, path)


def main():
    version, source, dos_build, output = sys.argv[1:5]
    if shutil.which("mformat") is None:
        raise SystemExit("dos_package.py: the image needs mtools (apt-get install mtools)")
    epoch = source_date(source)
    date = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%d")
    files = contents(version, date, source, dos_build)
    package = os.path.join(output, "keycomp-%s-dos.zip" % version)
    image = os.path.join(output, "keycomp-%s.img" % version)
    write_zip(package, files, epoch)
    write_image(image, files, epoch)
    for name, data in files:
        print("  %-24s %6d bytes" % (name, len(data)))
    print("%s and %s" % (package, image))
    return 0


if __name__ == "__main__":
    sys.exit(main())
