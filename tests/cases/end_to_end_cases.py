"""The end-to-end cases of keycomp: one row per run.

Each case gives what the run's directory holds before it (KEYS.TXT, an
existing KEYS.MAC) and everything the run must give: exit status, standard
output, standard error and the KEYS.MAC left behind. The table says nothing
of how the program was built or where it runs; a runner for each build sets
up the directories, runs the program and compares. Console text is given
with plain line feeds; a runner for a console that ends lines with CR LF
translates.
"""

from dataclasses import dataclass, field
from typing import Optional, Union

DONE = "Processing complete!"
MARKER = b"\x00\x00"


class _Unchanged:
    """KEYS.MAC after the run is byte for byte what it was before."""

    def __repr__(self):
        return "UNCHANGED"


UNCHANGED = _Unchanged()


def entry(code: int, offset: int) -> bytes:
    """One index entry: key code and text offset, little-endian."""
    return code.to_bytes(2, "little") + offset.to_bytes(2, "little")


def crlf(text: str) -> bytes:
    """Lines given with \\n, as a DOS text file with CR LF."""
    return text.replace("\n", "\r\n").encode("latin-1")


@dataclass
class Case:
    name: str
    keys_txt: Optional[bytes]             # None: no KEYS.TXT
    status: int
    stdout: str
    stderr: str
    keys_mac: Union[bytes, None, _Unchanged]  # after the run; None: no KEYS.MAC
    old_mac: Optional[bytes] = None       # KEYS.MAC before the run
    args: list = field(default_factory=list)
    mac_read_only: bool = False           # the old KEYS.MAC cannot be written
    mac_is_directory: bool = False        # a directory stands where KEYS.MAC would


def ok(name, keys_txt, keys_mac, **more):
    return Case(name, keys_txt, 0, DONE, "", keys_mac, **more)


def fails(name, keys_txt, message, **more):
    more.setdefault("old_mac", OLD)
    return Case(name, keys_txt, 1, "", message + "\n", UNCHANGED, **more)


# An existing KEYS.MAC longer than most new ones, and not a valid one.
OLD = bytes(range(256)) * 2

OVERVIEW_MAC = entry(0x3B00, 0) + MARKER + b"dir /w\r\n\x00"
EIGHT_LINES = crlf("F1 {\ndir /w\n}\n\nShift F1\ncls\n\n}\n")
EIGHT_LINES_MAC = (entry(0x3B00, 0) + entry(0x5400, 9) + MARKER
                   + b"dir /w\r\n\x00" + b"cls\r\n\r\n\x00")
TWO_DEFINITIONS_MAC = bytes.fromhex(
    "00 3B 00 00  01 1E 06 00  00 00  64 69 72 0D 0A 00  61 62 0D 0A 63 0D 0A 00")


def definitions(count):
    return b"".join(b"F%d\r\n}\r\n" % (1 + i % 10) for i in range(count))


def definitions_mac(count):
    index = b"".join(entry(0x3B00 + 0x100 * (i % 10), i) for i in range(count))
    return index + MARKER + b"\x00" * count


# 64 lines of 253 characters and one of 61: with the CR LFs and the NUL,
# exactly 16,384 bytes of text.
FULL_LINES = [b"x" * 253] * 64 + [b"y" * 61]
FULL_TEXT = b"".join(line + b"\r\n" for line in FULL_LINES) + b"\x00"
assert len(FULL_TEXT) == 16384
FULL_TXT = b"a\r\n" + b"".join(line + b"\r\n" for line in FULL_LINES) + b"}\r\n"

# Characters after the last line feed: a definition before them, and as
# many blank lines as bring them to where a 16 KiB read ends.
BEFORE_RUN = crlf("F1\nx\n}\n")
BEFORE_RUN_MAC = entry(0x3B00, 0) + MARKER + b"x\r\n\x00"
LARGE_READ = 16384
TO_LARGE_READ = BEFORE_RUN + b"\r\n" * ((LARGE_READ - 150 - len(BEFORE_RUN)) // 2)
assert len(TO_LARGE_READ) == LARGE_READ - 150

CASES = [
    # The worked examples.
    ok("overview example", crlf("F1 {\ndir /w\n}\n"), OVERVIEW_MAC),
    ok("eight lines", EIGHT_LINES, EIGHT_LINES_MAC),
    ok("two definitions, 24 bytes", crlf("F1\ndir\n}\nctrl a\nab\nc\n}\n"), TWO_DEFINITIONS_MAC),

    # Structure of KEYS.TXT.
    ok("empty file", b"", MARKER),
    ok("only blank lines", crlf("\n  \n\t\n \t \n"), MARKER),
    ok("Esc and a closing line", crlf("Esc\n}\n"), bytes.fromhex("1B 01 00 00 00 00 00")),
    ok("case of key names and ignored words", crlf("f1\n}\nF1\n}\nF1 {\n}\nF1 shift\n}\n"),
       b"".join(entry(0x3B00, i) for i in range(4)) + MARKER + b"\x00" * 4),
    ok("case of modifier words", crlf("shift F1\n}\nShift F1\n}\nSHIFT F1\n}\ncTrL a\n}\n"),
       entry(0x5400, 0) + entry(0x5400, 1) + entry(0x5400, 2) + entry(0x1E01, 3)
       + MARKER + b"\x00" * 4),
    ok("tabs split words", b"\tctrl\t\tF10\t{\r\n}\r\n", entry(0x6700, 0) + MARKER + b"\x00"),
    ok("header line last without line break is ignored", crlf("F1\nx\n}\n") + b"F2",
       entry(0x3B00, 0) + MARKER + b"x\r\n\x00"),
    ok("Ctrl-Z between definitions ends the file", crlf("F1\n}\n") + b"\x1AF2\r\n}\r\n\x00\x00",
       entry(0x3B00, 0) + MARKER + b"\x00"),
    # A Ctrl-Z ends the whole file, not only the read it comes in: more than
    # one read's worth follows it, with a definition in the next read.
    ok("Ctrl-Z followed by more than 16 KiB", crlf("F1\n}\n") + b"\x1A" + b"\r\n" * 8400
       + crlf("F2\nx\n}\n"), entry(0x3B00, 0) + MARKER + b"\x00"),
    ok("Ctrl-Z in a second read followed by more than 16 KiB",
       TO_LARGE_READ + crlf("F1\n}\n") + b"\r\n" * 200 + b"\x1A" + b"\r\n" * 8400
       + crlf("F2\nx\n}\n"), entry(0x3B00, 0) + entry(0x3B00, 4) + MARKER + b"x\r\n\x00\x00"),
    ok("a NUL and a Ctrl-Z after the last line: the file ends at the Ctrl-Z",
       crlf("F1\n}\n") + b"\x00\x1AF2\r\n}\r\n", entry(0x3B00, 0) + MARKER + b"\x00"),
    ok("bare line feeds read like CR LF", b"F1 {\ndir /w\n}\n\nShift F1\ncls\n\n}\n",
       EIGHT_LINES_MAC),
    ok("text lines verbatim", crlf("a\n\tindented\ntrailing  \n\n   \n}\n"),
       entry(0x1E61, 0) + MARKER + b"\tindented\r\ntrailing  \r\n\r\n   \r\n\x00"),
    ok("an opening brace is the first text line", crlf("F1\n{\ncls\n}\n"),
       entry(0x3B00, 0) + MARKER + b"{\r\ncls\r\n\x00"),
    ok("a brace not first is text", crlf("F1\n }\na }\n}\n"),
       entry(0x3B00, 0) + MARKER + b" }\r\na }\r\n\x00"),
    ok("closing lines ignore the rest", crlf("F1\n}}\nF2\n} word\n"),
       entry(0x3B00, 0) + entry(0x3C00, 1) + MARKER + b"\x00\x00"),
    ok("a bare CR stays in the text", b"F1\r\na\rb\r\n}\r\n",
       entry(0x3B00, 0) + MARKER + b"a\rb\r\n\x00"),
    ok("the same key twice", crlf("alt x\none\n}\nALT X\ntwo\n}\n"),
       entry(0x2D00, 0) + entry(0x2D00, 6) + MARKER + b"one\r\n\x00two\r\n\x00"),
    ok("high bytes pass through", b"F1\r\n\x80\xe9\xff\r\n}\r\n",
       entry(0x3B00, 0) + MARKER + b"\x80\xe9\xff\r\n\x00"),
    ok("keys whose code has a low byte of 0", crlf("alt 1\n}\nctrl 2\n}\nF5\n}\n"),
       entry(0x7800, 0) + entry(0x0300, 1) + entry(0x3F00, 2) + MARKER + b"\x00" * 3),
    ok("arguments are ignored", crlf("F1 {\ndir /w\n}\n"), OVERVIEW_MAC, args=["--help"]),
    ok("a longer old KEYS.MAC is replaced entirely", crlf("Esc\n}\n"),
       bytes.fromhex("1B 01 00 00 00 00 00"), old_mac=OLD),

    # Capacities.
    ok("50 definitions", definitions(50), definitions_mac(50)),
    ok("16384 bytes of text", FULL_TXT, entry(0x1E61, 0) + MARKER + FULL_TEXT),
    ok("16384 bytes of text ending in an empty line",
       FULL_TXT.replace(b"y" * 61, b"y" * 59).replace(b"}\r\n", b"\r\n}\r\n"),
       entry(0x1E61, 0) + MARKER + FULL_TEXT.replace(b"y" * 61 + b"\r\n", b"y" * 59 + b"\r\n\r\n")),
    ok("a line of 253 characters", b"F1\r\n" + b"z" * 253 + b"\r\n}\r\n",
       entry(0x3B00, 0) + MARKER + b"z" * 253 + b"\r\n\x00"),

    # Faults of KEYS.TXT: the message, and KEYS.MAC as it was.
    fails("no KEYS.TXT", None, "Unable to open input file KEYS.TXT"),
    fails("no KEYS.TXT and no KEYS.MAC", None, "Unable to open input file KEYS.TXT",
          old_mac=None),
    fails("ctrl 1", crlf("ctrl 1\n}\n"), "Key not found ctrl 1"),
    fails("alt Esc", crlf("alt Esc\n}\n"), "Key not found alt Esc"),
    fails("F11", crlf("F11\n}\n"), "Key not found F11 F11"),
    fails("ctrl alt Del", crlf("ctrl alt Del\n}\n"), "Key not found ctrl alt"),
    fails("shifted legend", crlf("F1\n}\n!\n}\n"), "Key not found ! !"),
    fails("modifier alone", crlf("alt\n}\n"), "Premature end of file"),
    fails("modifier and blanks", crlf("alt  \t\n}\n"), "Premature end of file"),
    fails("closing line between definitions", crlf("F1\n}\n}\n"), "Key not found } }"),
    fails("header line last", crlf("F1\n}\nF2\n"), "Premature end of file"),
    fails("closing line without line break", crlf("F1\ncls\n") + b"}",
          "Premature end of file"),
    fails("closing line before Ctrl-Z", crlf("F1\ncls\n") + b"}\x1A\r\n",
          "Premature end of file"),
    fails("no KEYS.MAC is made on a fault", crlf("F1\n"), "Premature end of file",
          old_mac=None),
    fails("a first word of 30 characters", crlf("abcdefghijklmnopqrstuvwxyz0123 {\n}\n"),
          "Key not found abcdefghijklmnopqrstuvwxyz0123 abcdefghijklmnopqrstuvwxyz0123"),
    # Only blanks and tabs split words: any other control character belongs
    # to the word it touches, and a line of one is no blank line.
    fails("a form feed after the key name", b"F1\x0c\r\n}\r\n", "Key not found F1\x0c F1\x0c"),
    fails("a vertical tab after a modifier word", b"ctrl\x0b a\r\n}\r\n",
          "Key not found ctrl\x0b ctrl\x0b"),
    fails("a CR after the key name, before CR LF", b"F1\r\r\n}\r\n", "Key not found F1\r F1\r"),
    fails("a CR inside the key name", b"F1\rx {\r\n}\r\n", "Key not found F1\rx F1\rx"),
    fails("a 0x01 inside the key name", b"shift F\x011\r\n}\r\n", "Key not found shift F\x011"),
    fails("a line of a form feed between definitions", crlf("F1\n}\n") + b"\x0c\r\nF2\r\n}\r\n",
          "Key not found \x0c \x0c"),

    # Limits the format cannot hold.
    fails("51 definitions", definitions(51), "Too many definitions at KEYS.TXT line 101 (at most 50)"),
    fails("16385 bytes of text", FULL_TXT.replace(b"y" * 61, b"y" * 62),
          "Keystroke buffer full at KEYS.TXT line 67 (at most 16384 bytes of text)"),
    # Text that fits only without its lines' CR LF.
    fails("16383 bytes of text and an empty line", FULL_TXT.replace(b"}\r\n", b"\r\n}\r\n"),
          "Keystroke buffer full at KEYS.TXT line 67 (at most 16384 bytes of text)"),
    fails("16383 bytes of text and a line of 1 character",
          FULL_TXT.replace(b"}\r\n", b"z\r\n}\r\n"),
          "Keystroke buffer full at KEYS.TXT line 67 (at most 16384 bytes of text)"),
    fails("a line of 254 characters", b"F1\r\n" + b"z" * 254 + b"\r\n}\r\n",
          "Line too long at KEYS.TXT line 2 (more than 253 characters)"),
    fails("a NUL byte", b"F1\r\nab\x00c\r\n}\r\n", "NUL byte at KEYS.TXT line 2"),
    fails("a line of 300 characters across a 16 KiB read", TO_LARGE_READ + b"y" * 300 + b"\r\n",
          "Line too long at KEYS.TXT line %d (more than 253 characters)"
          % (TO_LARGE_READ.count(b"\n") + 1)),

    # Characters after the last line feed form no line, however many.
    ok("254 characters after the last line feed", BEFORE_RUN + b"y" * 254, BEFORE_RUN_MAC,
       old_mac=OLD),
    ok("300 characters after the last line feed", BEFORE_RUN + b"y" * 300, BEFORE_RUN_MAC,
       old_mac=OLD),
    ok("254 characters, a Ctrl-Z and more lines",
       BEFORE_RUN + b"y" * 254 + b"\x1A\r\nF2\r\n}\r\n", BEFORE_RUN_MAC),
    ok("300 characters, a Ctrl-Z and more lines",
       BEFORE_RUN + b"y" * 300 + b"\x1AF2\r\n}\r\n", BEFORE_RUN_MAC),
    fails("254 characters after the last line feed inside a definition",
          crlf("F1\nx\n") + b"y" * 254, "Premature end of file"),
    fails("300 characters and a Ctrl-Z inside a definition",
          crlf("F1\nx\n") + b"y" * 300 + b"\x1A\r\n}\r\n", "Premature end of file"),
    ok("300 characters holding a NUL after the last line feed",
       BEFORE_RUN + b"y" * 150 + b"\x00" + b"y" * 150, BEFORE_RUN_MAC),
    ok("300 characters after the last line feed across a 16 KiB read",
       TO_LARGE_READ + b"y" * 300, BEFORE_RUN_MAC),
    ok("20000 characters after the last line feed", BEFORE_RUN + b"y" * 20000, BEFORE_RUN_MAC),

    # Odd and large inputs.
    fails("a line of 1 MB", b"F1\r\n" + b"x" * (1024 * 1024) + b"\r\n}\r\n",
          "Line too long at KEYS.TXT line 2 (more than 253 characters)"),
    ok("only Ctrl-Z", b"\x1a" * 4096, MARKER, old_mac=OLD),
    ok("only CR", b"\r" * 4096, MARKER, old_mac=OLD),
    ok("a few CR and no line feed", b"\r" * 100, MARKER, old_mac=OLD),
    ok("only NUL", b"\x00" * 4096, MARKER, old_mac=OLD),
    ok("a few NUL and no line feed", b"\x00" * 100, MARKER, old_mac=OLD),
    fails("every byte value in turn", bytes(range(256)) * 64, "NUL byte at KEYS.TXT line 1"),

    # KEYS.MAC that cannot be written.
    fails("read-only KEYS.MAC", crlf("F1\nx\n}\n"), "Write error on KEYS.MAC", mac_read_only=True),
    fails("read-only KEYS.MAC and no definition", b"", "Write error on KEYS.MAC",
          mac_read_only=True),
    Case("a directory named KEYS.MAC", crlf("F1\n}\n"), 1, "", "Write error on KEYS.MAC\n",
         None, mac_is_directory=True),
]

_names = [case.name for case in CASES]
assert len(_names) == len(set(_names)), "case names are unique"


def export_field(data):
    """A field of the exported table: its length, 4 bytes little-endian, and
    its bytes; no value at all is the length 0xFFFFFFFF."""
    if data is None:
        return b"\xff\xff\xff\xff"
    return len(data).to_bytes(4, "little") + data


def export(path):
    """Writes the cases that a run in memory can give, for the compiler's
    in-process runner: name, KEYS.TXT, status, standard output, standard
    error, and the KEYS.MAC written (no value when none is). Cases about the
    file system (a KEYS.MAC that cannot be written, arguments) stay with the
    runners of the built programs."""
    with open(path, "wb") as f:
        for case in CASES:
            if case.mac_read_only or case.mac_is_directory or case.args:
                continue
            written = None if case.keys_mac is UNCHANGED else case.keys_mac
            f.write(b"".join(export_field(value) for value in (
                case.name.encode(), case.keys_txt, str(case.status).encode(),
                case.stdout.encode(), case.stderr.encode(), written)))


if __name__ == "__main__":
    import sys
    export(sys.argv[1])
