"""Damaged KEYS.MAC files and the one line keydump must give for each: the
files behind the checker's unit rows whose fault, let through, crashes the
dump, drops a byte of a text or gives a KEYS.TXT that does not compile
back. Every system's runner of keydump (the host's, Wine's, DOSBox's,
Node's) holds its keydump to these lines, written from the layout of
KEYS.MAC and not taken from another keydump, which may share the fault.

Each message is given without keydump's "keydump: NAME: " before it.
`map_refuses`: --map refuses the file too (a text it cannot write as
KEYS.TXT is no fault for the drawing).
"""

from dataclasses import dataclass

import end_to_end_cases as table

entry, MARKER = table.entry, table.MARKER
NUL = b"\x00"


def second_line(line):
    """F1 with a good line, then shift F1 whose second line is given: its
    text begins at offset 10 + 5, its second line at 19."""
    return (entry(0x3B00, 0) + entry(0x5400, 5) + MARKER + b"ok\r\n" + NUL + b"ok\r\n" + line
            + b"\r\n" + NUL)


@dataclass
class Damaged:
    name: str
    data: bytes
    message: str
    map_refuses: bool = True


BRACE_LINE = ('offset 19: cannot be written as KEYS.TXT: entry 2 (shift F1), text line 2 '
              'begins with "}"')

DAMAGED = [
    # Two texts at one offset: the first would be of no length at all.
    Damaged("equal text offsets", entry(0x3B00, 0) + entry(0x3C00, 0) + MARKER + NUL + NUL,
            "offset 6: text offset 0 is not greater than the one before it, 0"),
    Damaged("equal text offsets after a good one",
            entry(0x3B00, 0) + entry(0x3C00, 1) + entry(0x3D00, 1) + MARKER + NUL * 3,
            "offset 10: text offset 1 is not greater than the one before it, 1"),
    # F1's text is "x" CR LF and runs into shift F1's, which is its NUL.
    Damaged("a text without its NUL before the next",
            entry(0x3B00, 0) + entry(0x5400, 3) + MARKER + b"x\r\n" + NUL,
            "offset 12: the text of entry 1 (F1) does not end with a NUL"),
    Damaged("a text without its NUL before the last",
            entry(0x3B00, 0) + entry(0x3C00, 1) + entry(0x5400, 6) + MARKER + NUL + b"ab\r\n"
            + b"c" + NUL,
            "offset 19: the text of entry 2 (F2) does not end with a NUL"),
    # A line of a text but its first that a KEYS.TXT would take as the
    # closing line.
    Damaged("a } line inside a text", second_line(b"} x"), BRACE_LINE, map_refuses=False),
    Damaged("a line of } alone inside a text", second_line(b"}"), BRACE_LINE,
            map_refuses=False),
]
