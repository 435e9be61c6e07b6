"""Runs KEYDUMP.COM in DOSBox against the host keydump, byte for byte.

usage: keydump_dos.py KEYDUMP.COM RUNCASE.COM KEYDUMP

Every KEYS.MAC of the end-to-end table and every damaged file of keydump's
tests is dumped by both programs, plainly, with --map and with /M (which
the host keydump knows as --map). KEYDUMP.COM must write the same bytes on
standard output and standard error, console text with CR LF where the host
writes LF, and give the same exit status; but its messages break at their
last blank within 79 columns, and its drawing is made for a screen of 25
rows (see dos_drawing). Its command line has a few cases
of its own: the DOS switches, standard input, files it cannot open. One
DOSBox start runs them all, RUNCASE.COM recording what each run shows in
C:\\OUT. Without DOSBox the test is skipped (exit status 77).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import dos_end_to_end
import end_to_end_cases as table
import keydump_cases
from report import Report

SKIPPED = 77

entry, MARKER = table.entry, table.MARKER
NUL = b"\x00"


def entries(count):
    return b"".join(entry(0x3B00 + 0x100 * (i % 10), i) for i in range(count))


def second_line(line):
    """F1 with a good line, then shift F1 whose second line is given."""
    return (entry(0x3B00, 0) + entry(0x5400, 5) + MARKER + b"ok\r\n" + NUL + b"ok\r\n" + line
            + b"\r\n" + NUL)


# The damaged files of the checker's, the dump's and keydump's own tests
# (src/core/macro_check_test.cpp, src/keydump/macro_dump_test.cpp,
# tests/host/keydump_end_to_end.py), and files the dump cannot write as
# KEYS.TXT; what each gives is whatever the host keydump says of it.
DAMAGED = [
    b"",
    NUL,
    entry(0x3B00, 0),
    entry(0x3B00, 0)[:3],
    entry(0x3B00, 0) + entry(0x3C00, 1)[:2],
    entries(51) + MARKER + NUL,
    entry(0x3B00, 0) + entry(0x1234, 1) + MARKER + NUL + NUL,
    entry(0x3B01, 0) + MARKER + NUL,
    entry(0x3B00, 1) + MARKER + NUL + NUL,
    entry(0x3B00, 0) + entry(0x3C00, 0) + MARKER + NUL + NUL,
    entry(0x3B00, 0) + entry(0x3C00, 2) + entry(0x3D00, 1) + MARKER + NUL * 3,
    entry(0x3B00, 0) + MARKER + NUL * 16385,
    MARKER + NUL,
    entry(0x3B00, 0) + MARKER,
    entry(0x3B00, 0) + entry(0x3C00, 1) + MARKER + NUL,
    entry(0x3B00, 0) + MARKER + b"ab\r\n",
    entry(0x3B00, 0) + entry(0x5400, 3) + MARKER + b"x\r\n" + NUL,
    entry(0x1E01, 0) + MARKER + b"x" + NUL,
    entry(0x3920, 0) + MARKER + b"x\n" + NUL,
    entry(0x6800, 0) + MARKER + b"x\r" + NUL,
    entry(0x3B00, 0) + entry(0x0001, 1) + MARKER + b"x",
    MARKER + b"x" * 100000,
    second_line(b"} x"),
    second_line(b"}"),
    second_line(b"ab\x00c"),
    entry(0x3B00, 0) + MARKER + b"a\r\n" + NUL + b"b\r\n" + NUL,
    second_line(b"a\nb"),
    second_line(b"a\x1a"),
    second_line(b"y" * 254),
]


# F1, and alt x twice: the drawing and the line that names alt x.
TWICE = entry(0x3B00, 0) + entry(0x2D00, 1) + entry(0x2D00, 2) + MARKER + NUL * 3


def defined(codes):
    """A KEYS.MAC that defines each of `codes` in turn, each with a text of
    its own."""
    texts = [b"%d\r\n" % i + NUL for i in range(len(codes))]
    offsets = [sum(len(t) for t in texts[:i]) for i in range(len(codes))]
    return b"".join(entry(c, o) for c, o in zip(codes, offsets)) + MARKER + b"".join(texts)


# The longest lists of keystrokes defined more than once: 25 keystrokes
# each defined twice, with long names; the same with the keys whose one
# code stands under several modifiers (Space under four, Esc under three);
# one keystroke defined 50 times, 49 of them more than once.
SHIFT_F1, CTRL_F1, ALT_F1 = 0x5400, 0x5E00, 0x6800
LONG_NAMES = [SHIFT_F1 + 0x100 * i for i in range(10)] + [CTRL_F1 + 0x100 * i for i in range(10)] \
    + [ALT_F1 + 0x100 * i for i in range(5)]
SPACE, ESC, ENTER, BACKSPACE = 0x3920, 0x011B, 0x1C0D, 0x0E08
MANY_COLUMNS = [SPACE, ESC, ENTER, BACKSPACE] + LONG_NAMES[:21]
REPEATS = {"25 keystrokes defined twice, with long names": defined(LONG_NAMES * 2),
           "25 keystrokes defined twice, some under several modifiers":
               defined(MANY_COLUMNS * 2),
           "one keystroke defined 50 times": defined([0x3B00] * 50),
           "shift F10 and alt F5 defined twice": defined([SHIFT_F1 + 0x900, ALT_F1 + 0x400] * 2)}


def macro_files():
    """Every distinct KEYS.MAC of the table, then the damaged files."""
    files = []
    for case in table.CASES:
        for data in (case.keys_mac, case.old_mac):
            if isinstance(data, bytes) and data not in files:
                files.append(data)
    return files + [data for data in DAMAGED if data not in files]


class Run:
    """One run of KEYDUMP.COM in directory C:\\Dnnn and what it must give."""

    def __init__(self, name, files, args, status=None, stdout=None, stderr=None, stdin=None,
                 host_args=None, memory=""):
        self.name = name
        self.memory = memory  # RUNCASE.COM's flag for the memory DOS gives it
        self.files = files
        self.args = args
        self.status, self.stdout, self.stderr = status, stdout, stderr
        self.stdin = stdin  # a file of the directory, redirected to standard input
        self.host_args = host_args  # the host keydump gives what it must give


def console(text):
    return text.replace(b"\n", b"\r\n")


def wrapped(text, width=79):
    """Each line of `text` longer than `width` broken at its last blank
    within `width`, as KEYDUMP.COM prints its messages."""
    lines = []
    for line in text.split(b"\n"):
        while len(line) > width and line.rfind(b" ", 1, width) > 0:
            cut = line.rfind(b" ", 1, width)
            lines.append(line[:cut])
            line = line[cut + 1:]
        lines.append(line)
    return b"\n".join(lines)


# The legend of KEYDUMP.COM's drawing, in two lines.
DOS_LEGEND = [b"p s c a  one definition: alone, with shift, ctrl, alt   2-9 +  that many",
              b".  none   =  the same keystroke as alone   (blank)  no code with that modifier"]


REPEATED = b"Defined more than once:"


def one_line(repeated):
    """The host's list of keystrokes defined more than once, in as many
    lines as it takes, as KEYDUMP.COM writes it in one line of at most 79
    characters: as many as fit, each with room left after it for ", and N
    more", which counts the rest."""
    items = re.split(rb"(?<=times\)), ", b" ".join(repeated)[len(REPEATED) + 1:])
    line = REPEATED + b" " + items[0]
    for shown, item in enumerate(items[1:], 1):
        room = len(b", and 99 more")
        if len(line) + 2 + len(item) + room > 79:
            return line + b", and %d more" % (len(items) - shown)
        line += b", " + item
    return line


def dos_drawing(drawing):
    """The host's drawing as KEYDUMP.COM makes it, to fit 25 rows with the
    prompt: the function keys' bottom border and the empty line below it
    gone (the number row's top border takes their place), the legend in two
    lines and no empty line after it, the keystrokes defined more than once
    in one line."""
    lines = drawing.split(b"\n")
    legend = lines.index(b"p s c a  one definition for the key alone, with shift, with ctrl, "
                         b"with alt")
    totals = lines[legend + 6:]
    if len(totals) > 1 and totals[1].startswith(REPEATED):
        totals = totals[:1] + [one_line([line.strip() for line in totals[1:-1]]), b""]
    return b"\n".join(lines[:3] + lines[5:legend] + DOS_LEGEND + totals)


def host_keydump(keydump, files, args, stdin):
    """(status, stdout, stderr) of the host keydump as KEYDUMP.COM must give
    them, console text in CR LF."""
    directory = tempfile.mkdtemp(prefix="keycomp-keydump-")
    try:
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        feed = files[stdin] if stdin else b""
        done = subprocess.run([keydump, *args], cwd=directory, input=feed, capture_output=True,
                              env=dict(os.environ, NO_COLOR="1"), timeout=60)
        raw = not {"--map", "--help", "--version"} & set(args)
        out = done.stdout
        if "--map" in args and done.returncode == 0:
            out = dos_drawing(out)
        out = out if raw else console(out)
        return done.returncode, out, console(wrapped(done.stderr))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


USAGE = (b"usage: keydump [--map] [FILE]\r\n"
         b"       keydump --help | --version\r\n")


def runs(version):
    found = []
    for number, data in enumerate(macro_files(), 1):
        name = "F%03d.MAC" % number
        files = {name: data}
        found.append(Run("%s (%d bytes)" % (name, len(data)), files, [name], host_args=[name]))
        found.append(Run("%s --map" % name, files, ["--map", name], host_args=["--map", name]))
        found.append(Run("%s /M" % name, files, ["/M", name], host_args=["--map", name]))
    example = {"KEYS.MAC": table.OVERVIEW_MAC}
    damaged = {"BAD.MAC": DAMAGED[6]}
    found += [
        Run("KEYS.MAC by default", example, [], host_args=[]),
        Run("/m in lower case", example, ["/m"], host_args=["--map"]),
        Run("/M of a keystroke defined twice", {"KEYS.MAC": TWICE}, ["/M"], host_args=["--map"]),
        *[Run("/M of %s" % name, {"KEYS.MAC": data}, ["/M"], host_args=["--map"])
          for name, data in REPEATS.items()],
        Run("standard input", example, ["-"], stdin="KEYS.MAC", host_args=["-"]),
        Run("standard input, --map", example, ["--map", "-"], stdin="KEYS.MAC",
            host_args=["--map", "-"]),
        Run("a damaged file on standard input", damaged, ["-"], stdin="BAD.MAC",
            host_args=["-"]),
        Run("--version", example, ["--version"], host_args=["--version"]),
        Run("two files", example, ["A", "B"], host_args=["A", "B"]),
        Run("unknown option", example, ["--bogus"], host_args=["--bogus"]),
        Run("unknown switch", example, ["/X"], 2, b"", b"keydump: unknown option /X\r\n" + USAGE),
        Run("a switch of two letters", example, ["/MM"], 2, b"",
            b"keydump: unknown option /MM\r\n" + USAGE),
        Run("a switch right after the file name", example, ["KEYS.MAC/M"],
            host_args=["--map", "KEYS.MAC"]),
        Run("--map after the file name", example, ["KEYS.MAC", "--map"],
            host_args=["KEYS.MAC", "--map"]),
        Run("a file, then an unknown option", example, ["KEYS.MAC", "--bogus"],
            host_args=["KEYS.MAC", "--bogus"]),
        Run("no KEYS.MAC", {}, [], 1, b"", b"keydump: KEYS.MAC: cannot be opened or read\r\n"),
        Run("a directory", {"SUB/": b""}, ["SUB"], 1, b"",
            b"keydump: SUB: cannot be opened or read\r\n"),
        Run("too little memory for KEYDUMP.COM itself", example, [], 1, b"",
            b"keydump: not enough memory\r\n", memory="/S"),
        *damaged_runs(),
        Run("/?", example, ["/?"], 0),
        Run("--help", example, ["--help"], 0),
        Run("-h", example, ["-h"], 0),
    ]
    return found


def damaged_runs():
    """The damaged files of tests/cases/keydump_cases.py, each with the line
    it must give, in KEYDUMP.COM's form: not the host keydump's word."""
    found = []
    for number, damaged in enumerate(keydump_cases.DAMAGED, 1):
        name = "BAD%d.MAC" % number
        line = console(wrapped(b"keydump: %s: %s\n" % (name.encode(), damaged.message.encode())))
        files = {name: damaged.data}
        found.append(Run(damaged.name, files, [name], 1, b"", line))
        if damaged.map_refuses:
            found.append(Run(damaged.name + ", /M", files, ["/M", name], 1, b"", line))
    return found


def set_up(host_dir, number, run):
    directory = os.path.join(host_dir, "D%03d" % number)
    os.mkdir(directory)
    for name, data in run.files.items():
        if name.endswith("/"):
            os.mkdir(os.path.join(directory, name))
            continue
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    command = "C:\\RUNCASE.COM %sC:\\OUT\\R%03d C:\\KEYDUMP.COM %s" % (
        run.memory + " " if run.memory else "", number, " ".join(run.args))
    if run.stdin:
        command += " < " + run.stdin
    return ["cd \\D%03d" % number, command.rstrip()]


def check(out_dir, number, run, expected):
    recorded = dos_end_to_end.recorded(out_dir, "R%03d" % number)
    if isinstance(recorded, str):
        return ["RUNCASE.COM left no %s file: the run did not happen" % recorded]
    status, out, err = expected
    got = (int(recorded["ST"] or b"-1"), recorded["OUT"], recorded["ERR"])
    problems = []
    if got[0] != status:
        problems.append("status %d, expected %d" % (got[0], status))
    if out is not None and got[1] != out:
        problems.append("stdout %r, expected %r" % (got[1][:300], out[:300]))
    if got[2] != err:
        problems.append("stderr %r, expected %r" % (got[2], err))
    return problems


def screen_checks(out_dir, numbers):
    """Each drawing, with the keystrokes its file defines more than once,
    takes at most 24 lines: the prompt after it is the 25th."""
    problems = []
    for number in numbers:
        with open(os.path.join(out_dir, "R%03d.OUT" % number), "rb") as f:
            lines = f.read().count(b"\r\n")
        if lines > 24:
            problems.append("run %d: %d lines" % (number, lines))
    return problems if numbers else ["no run of /M"]


def help_checks(out_dir, numbers):
    """/?, --help and -h give the same help, which begins with the usage and
    names both forms of each option."""
    texts = []
    for number in numbers:
        with open(os.path.join(out_dir, "R%03d.OUT" % number), "rb") as f:
            texts.append(f.read())
    problems = []
    for text, option in zip(texts[1:], ["--help", "-h"]):
        if text != texts[0]:
            problems.append("/? gives %r, %s %r" % (texts[0][:80], option, text[:80]))
    if not texts[0].startswith(USAGE) or b"--map, /M" not in texts[0] \
            or b"--help, /?" not in texts[0]:
        problems.append("help %r" % texts[0])
    if b"\n" in texts[0].replace(b"\r\n", b""):
        problems.append("a line of the help ends without CR LF")
    return problems


def missing():
    """Why KEYDUMP.COM cannot be tested here, or None."""
    if shutil.which("dosbox") is None:
        return "not installed: dosbox (apt-get install dosbox)"
    return None


def main():
    if missing():
        print("SKIPPED: KEYDUMP.COM is not tested in DOSBox: " + missing())
        return SKIPPED
    keydump_com, runcase, keydump = (os.path.abspath(p) for p in sys.argv[1:4])
    cases = runs(None)

    scratch = tempfile.mkdtemp(prefix="keycomp-keydump-dos-")
    try:
        host_dir = os.path.join(scratch, "c")
        out_dir = os.path.join(host_dir, "OUT")
        os.makedirs(out_dir)
        shutil.copy(keydump_com, os.path.join(host_dir, "KEYDUMP.COM"))
        shutil.copy(runcase, os.path.join(host_dir, "RUNCASE.COM"))
        commands = []
        for number, run in enumerate(cases, 1):
            commands += set_up(host_dir, number, run)
        # DOSBox keeps only so much of its autoexec: the runs are a batch
        # file.
        with open(os.path.join(host_dir, "RUNS.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(["@echo off", *commands, ""]))
        failure = dos_end_to_end.run_dosbox(scratch, host_dir, None, ["call C:\\RUNS.BAT"])
        if failure is not None:
            print("FAIL " + failure)
            return 1

        report = Report()
        helps = []
        for number, run in enumerate(cases, 1):
            if run.host_args is not None:
                expected = host_keydump(keydump, run.files, run.host_args, run.stdin)
            else:
                expected = (run.status, run.stdout, run.stderr if run.stderr is not None else b"")
            if run.args in (["/?"], ["--help"], ["-h"]):
                helps.append(number)
            report.check(run.name, check(out_dir, number, run, expected))
        report.check("/? is --help", help_checks(out_dir, helps))
        report.check("/M fits a screen of 25 rows with the prompt",
                     screen_checks(out_dir, [number for number, run in enumerate(cases, 1)
                                             if run.status is None and
                                             {"/M", "/m", "--map"} & set(run.args)]))
        return report.finish()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
