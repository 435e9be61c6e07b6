"""The player's cases: one row per KEYPLAY run, its command line and what it
finds (the file it names, a copy already in memory) against what it must
give (exit status, standard output, standard error) and what it asks of the
resident services.

The runs are those whose every outcome the table can say whatever the
machine: usage, help, the refusals. Loads, with the bytes a copy keeps,
and what needs a real BIOS (the keyboard buffer, upper memory, consoles,
other resident programs) stay with the runners that have one. A runner
in memory (src/keyplay/keyplay_test.cpp) runs every row; the DOS runner
(tests/dos/keyplay_dos.py) runs those a DOS command line can give, in
DOSBox and DOSBox-X, from a directory of its own holding the row's file.

Console text is given with plain line feeds; a runner for a console that
ends lines with CR LF translates.
"""

from dataclasses import dataclass
from typing import Optional

from end_to_end_cases import entry, export_field

USAGE = ("usage: keyplay [FILE]\n"
         "       keyplay /S | /U | /?\n")
HELP = ("\n"
        "Loads the keyboard macros of FILE (KEYS.MAC when none is given) and\n"
        "stays resident: each key the file defines then types its text. Loading\n"
        "again replaces the macros.\n"
        "\n"
        "  /S  say what is loaded; exit status 1 when nothing is\n"
        "  /U  unload\n"
        "  /?  show this help\n")
HOOKED = "keyplay: another program took the keyboard after keyplay; unload it first\n"
NOT_LOADED = "keyplay: not loaded\n"

F1 = 0x3B00
MARKER = b"\x00\x00"
# F1 types "dir"; a key code that no key has; a text line with a line feed
# alone, which no KEYS.TXT gives.
ONE_MACRO = entry(F1, 0) + MARKER + b"dir\r\n\x00"
UNKNOWN_KEY = entry(0x1234, 0) + MARKER + b"\x00"
BARE_LINE_FEED = entry(F1, 0) + MARKER + b"a\nb\r\n\x00"
# The longest file is 50 entries, the marker and 16,384 bytes of text.
LONGEST = 50 * 4 + 2 + 16384
# The longest legal file: 49 empty texts, then one that fills the text area.
LONGEST_LEGAL = (b"".join(entry(F1 + 0x100 * (i % 10), i) for i in range(50)) + MARKER
                 + b"\x00" * 49 + (b"x" * 253 + b"\r\n") * 64 + b"y" * 12 + b"\r\n\x00")
assert len(LONGEST_LEGAL) == LONGEST

# What the copy found in memory is: none, loaded (the keyboard leads to
# it), or hooked over (another program took the keyboard after it).
NONE, LOADED, HOOKED_OVER = "none", "loaded", "hooked over"


@dataclass
class Case:
    name: str
    arguments: str
    status: int
    stdout: str = ""
    stderr: str = ""
    calls: str = ""                       # of the resident services, in order
    file: Optional[bytes] = ONE_MACRO     # the file the run opens; None: none
    state: str = NONE                     # the copy in memory before the run
    # A command line a DOS shell cannot pass (longer than 126 characters).
    memory_only: bool = False

    def opened(self):
        """The file the run opens, if it opens one: the word that is not a
        switch, or KEYS.MAC."""
        if self.status == 2 or any(w.startswith("/") for w in self.arguments.split()):
            return None
        return self.arguments.strip() or "KEYS.MAC"


def usage_error(name, arguments, message, state=NONE, **more):
    """A command line refused before anything is looked at: exit status 2,
    the message and the usage."""
    return Case(name, arguments, 2, stderr="keyplay: %s\n" % message + USAGE, state=state,
                **more)


def refused(name, arguments, message, state=LOADED, calls="", **more):
    """A file refused, whatever is in memory: exit status 1, the copy there
    as it was."""
    return Case(name, arguments, 1, stderr="keyplay: %s\n" % message, calls=calls, state=state,
                **more)


CASES = [
    # /U and /S.
    Case("unload with nothing loaded", "/U", 1, stderr=NOT_LOADED, calls="find"),
    Case("unload hooked over", "/U", 1, stderr=HOOKED, calls="find", state=HOOKED_OVER),
    Case("status with nothing loaded: exit status 1", "/S", 1, stdout=NOT_LOADED,
         calls="find"),
    # Help and usage errors: the resident copy is not looked for.
    Case("help", "/?", 0, stdout=USAGE + HELP, state=LOADED),
    Case("help before anything else", "/? /X A B", 0, stdout=USAGE + HELP),
    usage_error("an unknown switch", "/X", "unknown switch /X"),
    usage_error("a switch of two letters", "/US", "unknown switch /US"),
    usage_error("a slash alone", "/", "unknown switch /"),
    usage_error("status and unload", "/S /U", "more than one switch: /U"),
    usage_error("two files", "A.MAC B.MAC", "more than one file: B.MAC"),
    usage_error("a file with unload, a slash ending the name", "A.MAC/U",
                "no file goes with /S or /U: A.MAC"),
    usage_error("a file with unload after a blank", "A.MAC /U",
                "no file goes with /S or /U: A.MAC"),
    usage_error("a file with status", "/S A.MAC", "no file goes with /S or /U: A.MAC"),
    usage_error("a name too long", "L" * 128,
                "file name too long:\n" + "L" * 128, memory_only=True),
    # Files refused: nothing loaded, nothing changed.
    Case("hooked over: no reload", "", 1, stderr=HOOKED, calls="find", state=HOOKED_OVER),
    refused("a missing file", "NONE.MAC", "NONE.MAC: cannot be opened", file=None),
    refused("a damaged file, nothing loaded", "BAD.MAC",
            "BAD.MAC: offset 0: unknown key code 0x1234", file=UNKNOWN_KEY, state=NONE),
    refused("a damaged file, while loaded", "BAD.MAC",
            "BAD.MAC: offset 0: unknown key code 0x1234", file=UNKNOWN_KEY),
    refused("a damaged file with a long name: the line breaks at a blank",
            "DIRECTRY\\SUBDIRS\\FURTHER\\DAMAGED.MAC",
            "DIRECTRY\\SUBDIRS\\FURTHER\\DAMAGED.MAC: offset 0: unknown key code\n0x1234",
            file=UNKNOWN_KEY, state=NONE),
    refused("a file no KEYS.TXT gives", "LF.MAC",
            "LF.MAC: offset 7: cannot be written as KEYS.TXT: entry 1 (F1), text\n"
            "line 1 holds a line feed without a carriage return before it",
            file=BARE_LINE_FEED, state=NONE),
    refused("an empty file", "E.MAC",
            "E.MAC: offset 0: the file ends inside the index, before its end marker",
            file=b"", state=NONE),
    refused("a file one byte longer than the longest", "",
            "KEYS.MAC: offset 16390: more than 16384 bytes of text",
            file=ONE_MACRO + b"x" * (LONGEST + 1 - len(ONE_MACRO)), state=NONE),
    # Cut to the longest size, it would be a legal file and load: the
    # player reads one byte beyond the longest to see the file is longer.
    refused("the longest legal file and one byte more (16,587)", "",
            "KEYS.MAC: offset 16586: more than 16384 bytes of text",
            file=LONGEST_LEGAL + b"x", state=NONE),
    refused("the longest legal file and one byte more, while loaded", "",
            "KEYS.MAC: offset 16586: more than 16384 bytes of text",
            file=LONGEST_LEGAL + b"x"),
]

_names = [case.name for case in CASES]
assert len(_names) == len(set(_names)), "case names are unique"


def export(path):
    """Writes every case for the runner in memory: name, arguments, the
    file (no value when there is none), the state, status, standard output,
    standard error and the calls."""
    with open(path, "wb") as f:
        for case in CASES:
            f.write(b"".join(export_field(value) for value in (
                case.name.encode(), case.arguments.encode(), case.file, case.state.encode(),
                str(case.status).encode(), case.stdout.encode(), case.stderr.encode(),
                case.calls.encode())))


if __name__ == "__main__":
    import sys
    export(sys.argv[1])
