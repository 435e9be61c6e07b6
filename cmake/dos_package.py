"""The DOS release: the package keycomp-VERSION-dos.zip and the floppy image
keycomp-VERSION.img, with the same files.

usage: dos_package.py VERSION DATE SOURCE_DIR DOS_BUILD_DIR OUTPUT_DIR

The package is laid out as DOS package managers read it:

  BIN\\KEYCOMP.COM, BIN\\KEYDUMP.COM, BIN\\KEYPLAY.COM
  DOC\\KEYCOMP\\KEYCOMP.TXT   the manual for DOS readers (man/dos-manual.txt)
  DOC\\KEYCOMP\\KEYS.TXT      the example
  DOC\\KEYCOMP\\LICENSE.TXT   the licence
  APPINFO\\KEYCOMP.LSM       the package description (Begin3 ... End)

Every name is 8.3 and upper case; the text files are in CR LF, their lines
at most 79 characters. The image is a 1.44 MB FAT12 floppy, not bootable,
made and filled with mtools (mformat, mmd, mcopy). DATE (YYYY-MM-DD) is the
LSM's Entered-date.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

PROGRAMS = ["KEYCOMP.COM", "KEYDUMP.COM", "KEYPLAY.COM"]
WIDTH = 79
# A fixed time for every member, so that the same files give the same zip.
ZIP_TIME = (2026, 1, 1, 0, 0, 0)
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


def crlf_text(data, name):
    """Text as DOS reads it: CR LF line ends, no line wider than WIDTH."""
    lines = data.decode("ascii").replace("\r\n", "\n").split("\n")
    if lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if len(line) > WIDTH:
            raise SystemExit("dos_package.py: %s line %d has %d characters (at most %d)"
                             % (name, number, len(line), WIDTH))
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def contents(version, date, source, dos_build):
    """(DOS path, bytes) of every file of the package."""
    files = [("BIN\\" + name, read(os.path.join(dos_build, name))) for name in PROGRAMS]
    for name, path in [("KEYCOMP.TXT", "man/dos-manual.txt"), ("KEYS.TXT", "examples/KEYS.TXT"),
                       ("LICENSE.TXT", "LICENSE")]:
        files.append(("DOC\\KEYCOMP\\" + name, crlf_text(read(os.path.join(source, path)), path)))
    lsm = LSM.format(version=version, date=date).encode("ascii")
    files.append(("APPINFO\\KEYCOMP.LSM", crlf_text(lsm, "KEYCOMP.LSM")))
    for path, _ in files:
        for part in path.split("\\"):
            if not NAME_8_3.fullmatch(part):
                raise SystemExit("dos_package.py: %s is not an 8.3 upper-case name" % path)
    return files


def write_zip(path, files):
    with zipfile.ZipFile(path + ".new", "w", zipfile.ZIP_DEFLATED) as z:
        directories = sorted({"/".join(p.split("\\")[:i]) + "/" for p, _ in files
                              for i in range(1, p.count("\\") + 1)})
        for directory in directories:
            z.writestr(zipfile.ZipInfo(directory, ZIP_TIME), b"")
        for name, data in files:
            info = zipfile.ZipInfo(name.replace("\\", "/"), ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(path + ".new", path)


def mtools(image, *args):
    subprocess.run([args[0], "-i", image, *args[1:]], check=True,
                   env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))


def write_image(path, files):
    new = path + ".new"
    if os.path.exists(new):
        os.remove(new)
    mtools(new, "mformat", "-C", "-f", "1440", "-v", "KEYCOMP", "::")
    made = set()
    with tempfile.TemporaryDirectory(prefix="keycomp-image-") as scratch:
        for name, data in files:
            parts = name.split("\\")
            for i in range(1, len(parts)):
                directory = "/".join(parts[:i])
                if directory not in made:
                    mtools(new, "mmd", "::" + directory)
                    made.add(directory)
            source = os.path.join(scratch, parts[-1])
            with open(source, "wb") as f:
                f.write(data)
            mtools(new, "mcopy", source, "::" + "/".join(parts))
    os.replace(new, path)


def main():
    version, date, source, dos_build, output = sys.argv[1:6]
    if shutil.which("mformat") is None:
        raise SystemExit("dos_package.py: the image needs mtools (apt-get install mtools)")
    files = contents(version, date, source, dos_build)
    package = os.path.join(output, "keycomp-%s-dos.zip" % version)
    image = os.path.join(output, "keycomp-%s.img" % version)
    write_zip(package, files)
    write_image(image, files)
    for name, data in files:
        print("  %-24s %6d bytes" % (name, len(data)))
    print("%s and %s" % (package, image))
    return 0


if __name__ == "__main__":
    sys.exit(main())
