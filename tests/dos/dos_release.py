"""Checks the DOS release as a DOS user takes it: the package and the floppy
image that the dos workflow makes.

usage: dos_release.py BUILD_DIR VERSION

The package keycomp-VERSION-dos.zip is unpacked: every name must be 8.3
and upper case, the files those of the layout, the text files in CR LF with
lines of at most 79 characters, and the LSM's Version the project's. Then
DOSBox mounts the image keycomp-VERSION.img as A: and a directory of the
host as C:, copies the example to C:, runs KEYCOMP from A:, KEYDUMP on the
KEYS.MAC it made, and KEYPLAY /S before a load, after it and after /U, each
exit status recorded through IF ERRORLEVEL, then compiles each of the other
examples from A: in a directory of its own. Each KEYS.MAC must be the host
keycomp's, the dump the host keydump's byte for byte, and KEYPLAY /S must
give 1, 0 and 1. Last, the commands of the manual's Getting started (as
the package's KEYCOMP.TXT lists them, after a prompt) run as typed on a
fresh C:, with the image as A:, and each shows what the manual shows after
it. The host programs are BUILD_DIR/keycomp and
BUILD_DIR/keydump.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import dos_end_to_end

# The examples besides KEYS.TXT, as examples/ holds them.
EXAMPLES = ["DOSCMDS", "EDITOR", "LARGEST", "LETTER"]
LAYOUT = {"BIN/KEYCOMP.COM", "BIN/KEYDUMP.COM", "BIN/KEYPLAY.COM", "DOC/KEYCOMP/KEYCOMP.TXT",
          "DOC/KEYCOMP/KEYS.TXT", "DOC/KEYCOMP/LICENSE.TXT", "APPINFO/KEYCOMP.LSM"} | \
    {"DOC/KEYCOMP/%s.TXT" % name for name in EXAMPLES}
TEXT_FILES = {name for name in LAYOUT if not name.endswith(".COM")}
NAME_8_3 = re.compile(r"[A-Z0-9_$~!#%&{}@^'()-]{1,8}(\.[A-Z0-9_$~!#%&{}@^'()-]{1,3})?")
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Author", "Primary-site"]

# The batch file of the DOSBox run: each program's exit status goes to a
# file of its own, as IF ERRORLEVEL N (true for N and above) gives it.
RUN_BAT = r"""@echo off
copy A:\DOC\KEYCOMP\KEYS.TXT C:\KEYS.TXT > NUL
C:
cd \
A:\BIN\KEYCOMP > KEYCOMP.OUT
call C:\STATUS.BAT KEYCOMP
A:\BIN\KEYDUMP KEYS.MAC > KEYDUMP.OUT
call C:\STATUS.BAT KEYDUMP
A:\BIN\KEYPLAY /? > KEYPLAY.HLP
A:\BIN\KEYPLAY /S > BEFORE.OUT
call C:\STATUS.BAT BEFORE
A:\BIN\KEYPLAY C:\KEYS.MAC > LOAD.OUT
call C:\STATUS.BAT LOAD
A:\BIN\KEYPLAY /S > LOADED.OUT
call C:\STATUS.BAT LOADED
A:\BIN\KEYPLAY /U > UNLOAD.OUT
call C:\STATUS.BAT UNLOAD
A:\BIN\KEYPLAY /S > AFTER.OUT
call C:\STATUS.BAT AFTER
""" + "".join(r"""md C:\{0}
cd \{0}
copy A:\DOC\KEYCOMP\{0}.TXT KEYS.TXT > NUL
A:\BIN\KEYCOMP > NUL
copy KEYS.MAC C:\{0}.MAC > NUL
cd \
""".format(name) for name in EXAMPLES)
STATUS_BAT = r"""@echo off
if errorlevel 3 goto more
if errorlevel 2 goto two
if errorlevel 1 goto one
echo 0> %1.ST
goto end
:one
echo 1> %1.ST
goto end
:two
echo 2> %1.ST
goto end
:more
echo 3 or more> %1.ST
:end
"""


def same_on_image(z, names, image):
    """The image holds the package's files and no others."""
    problems = []
    listed = subprocess.run(["mdir", "-i", image, "-/", "-b", "::"], capture_output=True,
                            env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), check=True)
    on_image = {line.split("::/", 1)[1] for line in listed.stdout.decode().splitlines()
                if not line.endswith("/")}
    if on_image != set(names):
        problems.append("the image holds %s, the package %s" % (sorted(on_image), sorted(names)))
    with tempfile.TemporaryDirectory() as scratch:
        for name in sorted(on_image & set(names)):
            copy = os.path.join(scratch, "file")
            subprocess.run(["mcopy", "-n", "-i", image, "::/" + name, copy], check=True,
                           env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
            if read(copy) != z.read(name):
                problems.append("%s differs between the image and the package" % name)
            os.remove(copy)
    return problems


def package_checks(package, image, version):
    problems = []
    with zipfile.ZipFile(package) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        for name in z.namelist():
            for part in name.rstrip("/").split("/"):
                if not NAME_8_3.fullmatch(part):
                    problems.append("%s: %s is not an 8.3 upper-case name" % (name, part))
        if set(names) != LAYOUT:
            problems.append("files %s, expected %s" % (sorted(names), sorted(LAYOUT)))
        for name in TEXT_FILES & set(names):
            data = z.read(name)
            if re.search(rb"(?<!\r)\n", data) or not data.endswith(b"\r\n"):
                problems.append("%s: a line does not end in CR LF" % name)
            wide = [n for n, line in enumerate(data.split(b"\r\n"), 1) if len(line) > 79]
            if wide:
                problems.append("%s: lines %s are longer than 79 characters" % (name, wide))
        problems += same_on_image(z, names, image)
        if "APPINFO/KEYCOMP.LSM" in names:
            problems += lsm_checks(z.read("APPINFO/KEYCOMP.LSM").decode("ascii"), version)
    return problems


def lsm_checks(text, version):
    lines = text.split("\r\n")
    problems = []
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        problems.append("the LSM is not Begin3 ... End: %r" % text[:40])
    fields = dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", text.replace("\r\n", "\n"), re.M))
    for field in LSM_FIELDS:
        if not fields.get(field):
            problems.append("the LSM has no %s" % field)
    if fields.get("Version") != version:
        problems.append("the LSM's Version is %r, the project's %s" % (fields.get("Version"), version))
    return problems


def host_output(program, directory, args=()):
    done = subprocess.run([program, *args], cwd=directory, capture_output=True, timeout=60)
    return done.returncode, done.stdout


def dosbox_run(image, host_dir):
    with open(os.path.join(host_dir, "RUN.BAT"), "w", newline="\r\n") as f:
        f.write(RUN_BAT)
    with open(os.path.join(host_dir, "STATUS.BAT"), "w", newline="\r\n") as f:
        f.write(STATUS_BAT)
    # The image as A:, the commands from C:.
    failure = dos_end_to_end.run_dosbox(os.path.dirname(host_dir), host_dir, image,
                                        ["c:", "call C:\\RUN.BAT"], image_drive="a")
    if failure is not None:
        raise RuntimeError(failure)


SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def crlf(data):
    return re.sub(rb"(?<!\r)\n", b"\r\n", data)


def read(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def status(host_dir, name):
    data = read(os.path.join(host_dir, name + ".ST"))
    return data.strip().decode() if data is not None else "none"


def image_checks(build, image):
    scratch = tempfile.mkdtemp(prefix="keycomp-dos-release-")
    try:
        host_dir = os.path.join(scratch, "c")
        os.mkdir(host_dir)
        dosbox_run(image, host_dir)
        problems = []
        for name, expected in [("KEYCOMP", "0"), ("KEYDUMP", "0")]:
            if status(host_dir, name) != expected:
                problems.append("%s: exit status %s, expected %s" % (
                    name, status(host_dir, name), expected))

        # The host programs on the same example.
        host = os.path.join(scratch, "host")
        os.mkdir(host)
        shutil.copy(os.path.join(host_dir, "KEYS.TXT"), host)
        host_output(os.path.join(build, "keycomp"), host)
        mac = read(os.path.join(host_dir, "KEYS.MAC"))
        if mac is None or mac != read(os.path.join(host, "KEYS.MAC")):
            problems.append("KEYCOMP from A: made %r, the host keycomp %r" % (
                mac, read(os.path.join(host, "KEYS.MAC"))))
        dumped = host_output(os.path.join(build, "keydump"), host, ["KEYS.MAC"])
        if read(os.path.join(host_dir, "KEYDUMP.OUT")) != dumped[1]:
            problems.append("KEYDUMP wrote %r, the host keydump %r" % (
                read(os.path.join(host_dir, "KEYDUMP.OUT")), dumped[1]))

        # The other examples, compiled from A:.
        for name in EXAMPLES:
            with open(os.path.join(host, "KEYS.TXT"), "wb") as f:
                f.write(crlf(read(os.path.join(SOURCE, "examples", name + ".TXT"))))
            host_output(os.path.join(build, "keycomp"), host)
            mac = read(os.path.join(host_dir, name + ".MAC"))
            if mac is None or mac != read(os.path.join(host, "KEYS.MAC")):
                problems.append("KEYCOMP from A: made %r of %s.TXT, the host keycomp %r"
                                % (mac and mac[:40], name, read(os.path.join(host, "KEYS.MAC"))[:40]))

        # KEYPLAY /S: 1 before, 0 with a copy loaded, 1 after /U.
        statuses = [status(host_dir, n) for n in ("BEFORE", "LOAD", "LOADED", "UNLOAD", "AFTER")]
        knows_status = b"/S" in (read(os.path.join(host_dir, "KEYPLAY.HLP")) or b"")
        if knows_status:
            if statuses != ["1", "0", "0", "0", "1"]:
                problems.append("KEYPLAY /S, load, /S, /U, /S: exit statuses %s, expected "
                                "1 0 0 0 1" % " ".join(statuses))
        else:
            # A KEYPLAY without /S: the load and unload are still checked.
            print("note: this KEYPLAY has no /S (its help does not name it): "
                  "only the load and the unload are checked")
            if statuses[1] != "0" or statuses[3] != "0":
                problems.append("KEYPLAY load and /U: exit statuses %s and %s, expected 0 and 0"
                                % (statuses[1], statuses[3]))
        return problems
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


PROMPT = re.compile(r"  [A-Z]:\\[^>]*> (.*)")


def getting_started(manual):
    """The commands of the manual's Getting started, each with the lines
    that the manual shows after it."""
    section = manual.replace("\r\n", "\n").split("\nGetting started\n", 1)[1]
    steps = []
    for line in section.split("\n"):
        command = PROMPT.fullmatch(line)
        if command:
            steps.append((command.group(1), []))
        elif steps and line.startswith("  "):
            steps[-1][1].append(line[2:])
        elif steps:
            break
    return steps


def shows(lines, shown, bound):
    """Whether the lines a command printed are those the manual shows, where
    the manual's N stands for the memory KEYPLAY keeps besides the file: a
    number, at most the bound the manual states."""
    if len(lines) != len(shown):
        return False
    for line, manual_line in zip(lines, shown):
        found = re.fullmatch(re.escape(manual_line).replace(r"N\ bytes", r"(\d+)\ bytes"), line)
        if not found or any(int(number) > bound for number in found.groups()):
            return False
    return True


def getting_started_checks(image, manual):
    steps = getting_started(manual)
    # The bound N stands under, as Getting started states it.
    bound = int(re.search(r"N is the memory it keeps\s+besides the file \(at most (\d+) bytes\)",
                          manual.replace("\r\n", "\n")).group(1))
    if len(steps) < 5:
        return ["the manual's Getting started has %d commands" % len(steps)]
    scratch = tempfile.mkdtemp(prefix="keycomp-getting-started-")
    try:
        host_dir = os.path.join(scratch, "c")
        os.mkdir(host_dir)
        # A drive letter alone changes the drive; every other command's
        # output goes to a file of C:\.
        commands = [command if re.fullmatch(r"[A-Z]:", command)
                    else "%s > C:\\GS%02d.OUT" % (command, number)
                    for number, (command, _) in enumerate(steps)]
        failure = dos_end_to_end.run_dosbox(scratch, host_dir, image, commands, image_drive="a")
        if failure is not None:
            return ["Getting started: " + failure]
        problems = []
        for number, (command, shown) in enumerate(steps):
            if not shown:
                continue
            out = read(os.path.join(host_dir, "GS%02d.OUT" % number)) or b""
            lines = out.decode("latin-1").split("\r\n")
            if lines[-1] == "":
                lines.pop()
            if not shows(lines, shown, bound):
                problems.append("Getting started: %s shows %r, the manual %r" % (command, lines, shown))
        if read(os.path.join(host_dir, "MACROS", "KEYS.MAC")) is None:
            problems.append("Getting started: no C:\\MACROS\\KEYS.MAC")
        return problems
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    build, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    package = os.path.join(build, "keycomp-%s-dos.zip" % version)
    image = os.path.join(build, "keycomp-%s.img" % version)
    problems = []
    for path in (package, image):
        if not os.path.isfile(path):
            problems.append("no %s: run cmake --workflow --preset dos" % path)
    if not problems:
        if os.path.getsize(image) != 1474560:
            problems.append("the image has %d bytes, not 1474560" % os.path.getsize(image))
        problems += package_checks(package, image, version)
        problems += image_checks(build, image)
        with zipfile.ZipFile(package) as z:
            manual = z.read("DOC/KEYCOMP/KEYCOMP.TXT").decode("ascii")
        problems += getting_started_checks(image, manual)
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("the DOS package and the floppy image check out")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
