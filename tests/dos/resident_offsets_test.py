"""The build's resident_offsets.h, and its refusal of a copy's layout changed
without its number: the description (resident_layout.h) changed as a
developer would change it, compiled to assembly as the DOS build compiles
it, then given to resident_offsets.py.

usage: resident_offsets_test.py COMPILER
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SOURCE = os.path.join(TOP, "src")
PORTS = os.path.join(TOP, "ports")
DOS = os.path.join(PORTS, "dos", "resident")
FLAGS = ["-m16", "-march=i386", "-std=c++20", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
         "-nostdinc++", "-Os", "-S"]
ADVICE = re.compile(r"raise resident_layout_number to (\d+) and set "
                    r"resident_layout_fingerprint to (0x[0-9A-F]{8})\.")

NUMBER = "resident_layout_number = 5;"
WAITING = "    uint16_t waiting;"
BASE = "resident_base = 0x60;"


def added_before_waiting(text):
    return text.replace(WAITING, "    uint16_t added;\n" + WAITING)


def base_moved(text):
    return text.replace(BASE, "resident_base = 0x50;")


def run(compiler, directory, layout):
    """Status, output and the header written, for resident_layout.h as `layout`."""
    for name in ("resident_offsets.cpp", "resident_offsets.py"):
        shutil.copy(os.path.join(DOS, name), directory)
    with open(os.path.join(directory, "resident_layout.h"), "w", encoding="utf-8") as out:
        out.write(layout)
    assembly = os.path.join(directory, "resident_offsets.s")
    header = os.path.join(directory, "resident_offsets.h")
    if os.path.exists(header):
        os.remove(header)
    subprocess.run([compiler, *FLAGS, "-I", SOURCE, "-I", PORTS, os.path.join(directory, "resident_offsets.cpp"),
                    "-o", assembly], check=True)
    done = subprocess.run([sys.executable, os.path.join(directory, "resident_offsets.py"),
                           assembly, header], capture_output=True, text=True)
    written = None
    if os.path.exists(header):
        with open(header, encoding="utf-8") as got:
            written = got.read()
    return done.returncode, done.stdout + done.stderr, written


def advised(changed, message):
    """The description as the failure message says to make it."""
    found = ADVICE.search(message)
    assert found, message
    number, fingerprint = found.groups()
    text = changed.replace(NUMBER, "resident_layout_number = %s;" % number)
    return re.sub(r"resident_layout_fingerprint = 0x[0-9A-Fa-f]+;",
                  "resident_layout_fingerprint = %s;" % fingerprint, text), fingerprint


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: resident_offsets_test.py COMPILER")
    compiler = sys.argv[1]
    with open(os.path.join(DOS, "resident_layout.h"), encoding="utf-8") as description:
        original = description.read()
    for needed in (NUMBER, WAITING, BASE):
        assert needed in original, "resident_layout.h has no " + needed
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        status, output, header = run(compiler, directory, original)
        if status != 0 or "#define RESIDENT_LAYOUT_NUMBER 5\n" not in (header or ""):
            failures.append("as it is: status %d, %s" % (status, output))
        # Each change of a copy's layout is refused until the number is
        # raised and the fingerprint is the one the message gives; the
        # fingerprint it gives, with the number not raised, is refused too.
        for row, change, moved in (
                ("a variable added before waiting", added_before_waiting,
                 "#define RESIDENT_WAITING 14\n"),
                ("the base moved", base_moved, "#define RESIDENT_BASE 80\n")):
            changed = change(original)
            status, output, header = run(compiler, directory, changed)
            if status != 1 or header is not None or not ADVICE.search(output):
                failures.append("%s: status %d, header %s, %s"
                                % (row, status, header is not None, output))
                continue
            fixed, fingerprint = advised(changed, output)
            status, output, header = run(compiler, directory, fixed)
            if status != 0 or moved not in (header or "") \
                    or "#define RESIDENT_LAYOUT_NUMBER 6\n" not in header:
                failures.append("%s, as the message says: status %d, %s" % (row, status, output))
            kept = re.sub(r"resident_layout_fingerprint = 0x[0-9A-Fa-f]+;",
                          "resident_layout_fingerprint = %s;" % fingerprint, changed)
            status, output, header = run(compiler, directory, kept)
            if status != 1 or header is not None:
                failures.append("%s, the new fingerprint but the number 5: status %d"
                                % (row, status))
    for failure in failures:
        print("FAIL", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
