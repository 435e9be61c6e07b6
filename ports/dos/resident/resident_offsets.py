"""Writes resident_offsets.h, the numbers resident.S shares with C++.

usage: resident_offsets.py DESCRIPTION.s OUTPUT.h

DESCRIPTION.s is resident_offsets.cpp compiled to assembly: each line
"->KIND NAME VALUE" (KIND copy, call or layout) becomes "#define NAME
VALUE" in OUTPUT.h. The numbers of the kind "copy" are the layout of a
copy of the player in memory; their fingerprint, together with the
layout's number, must be the one recorded beside the number
(resident_layout_fingerprint in resident_layout.h). When it is not, the
layout changed without its number: nothing is written, the message says
what to do, and the exit status is 1. OUTPUT.h is rewritten only when its
content changes, so that what includes it is not built again for nothing.
"""

import os
import re
import sys
import zlib

MARKER = re.compile(r"^\s*->(copy|call|layout) ([A-Z][A-Z0-9_]*) \$?(-?\d+)\s*$")
DESCRIPTION = "ports/dos/resident/resident_layout.h"


def read_markers(path):
    markers = []
    with open(path, encoding="utf-8") as assembly:
        for line in assembly:
            if "->" not in line:
                continue
            found = MARKER.match(line)
            if not found:
                sys.exit("resident_offsets.py: %s: a marker that cannot be read: %s"
                         % (path, line.strip()))
            # A 32-bit number may come out signed.
            markers.append((found[1], found[2], int(found[3]) & 0xFFFFFFFF))
    names = [name for _, name, _ in markers]
    for name in names:
        if names.count(name) > 1:
            sys.exit("resident_offsets.py: %s: %s is given twice" % (path, name))
    return markers


def fingerprint(copy, number):
    """The CRC-32 of the layout's numbers, in order of name, and its number."""
    text = "".join("%s %d\n" % item for item in sorted(copy.items()))
    return zlib.crc32(("%s%d\n" % (text, number)).encode("ascii"))


def header(markers):
    lines = ["/* Written by resident_offsets.py from resident_offsets.cpp and",
             "   resident_layout.h: the numbers resident.S shares with C++. */",
             "#ifndef KEYCOMP_DOS_RESIDENT_OFFSETS_H",
             "#define KEYCOMP_DOS_RESIDENT_OFFSETS_H", ""]
    lines += ["#define %s %d" % (name, value) for _, name, value in markers]
    lines += ["", "#endif", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: resident_offsets.py DESCRIPTION.s OUTPUT.h")
    source, output = sys.argv[1:]
    markers = read_markers(source)
    copy = {name: value for kind, name, value in markers if kind == "copy"}
    layout = {name: value for kind, name, value in markers if kind == "layout"}
    try:
        number = layout["RESIDENT_LAYOUT_NUMBER"]
        recorded = layout["RESIDENT_LAYOUT_FINGERPRINT"]
    except KeyError as missing:
        sys.exit("resident_offsets.py: %s: no %s" % (source, missing.args[0]))
    if fingerprint(copy, number) != recorded:
        sys.exit("resident_offsets.py: the layout of a resident copy of the player changed, "
                 "but not its number (%d): a copy of the old layout in memory would be taken "
                 "for one of the new. In %s, raise resident_layout_number to %d and set "
                 "resident_layout_fingerprint to 0x%08X."
                 % (number, DESCRIPTION, number + 1, fingerprint(copy, number + 1)))
    text = header(markers)
    try:
        with open(output, encoding="utf-8") as old:
            if old.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".new", "w", encoding="utf-8") as new:
        new.write(text)
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
