"""Runs keydump as a user would: the round trip through keycomp over every
successful case of the end-to-end table and every example of examples/, the
command line, damaged and unwritable files, the map and its colours.

usage: keydump_end_to_end.py KEYDUMP KEYCOMP VERSION
       keydump_end_to_end.py --wine PREFIX KEYDUMP.EXE KEYCOMP.EXE VERSION

Under Wine every line of console text ends in CR LF (the KEYS.TXT written
is the same bytes as on any system), and the cases only Windows has run
too: a file name beyond the ANSI code page. Without Wine the test is
skipped (exit status 77).
"""

import glob
import os
import pty
import re
import subprocess
import sys

import end_to_end_cases as table
import keydump_cases
import host_run
from report import Report

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_GOLDEN = os.path.join(HERE, "..", "cases", "keydump_map.txt")
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
# The largest KEYS.MAC there is: 50 entries, the end marker, 16,384 bytes of
# text. examples/LARGEST.TXT compiles to it.
LARGEST_MAC_SIZE = 4 * 50 + 2 + 16384
USAGE = ("usage: keydump [--map] [FILE]\n"
         "       keydump --help | --version\n")


class Host:
    """Runs the programs of the host build."""

    crlf = False

    @staticmethod
    def run(program, directory, args=(), stdin=b"", env=None, stdout=None):
        """(status, stdout, stderr) of one run, the output as bytes."""
        environment = dict(os.environ)
        environment.pop("NO_COLOR", None)
        environment.update(env or {})
        done = subprocess.run([program, *args], cwd=directory, input=stdin, env=environment,
                              stdout=stdout if stdout is not None else subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout or b"", done.stderr

    @staticmethod
    def command(program, args):
        return [program, *args], dict(os.environ)


class Windows:
    """Runs the Windows programs under Wine."""

    crlf = True

    def __init__(self, wine):
        self.wine = wine

    def run(self, program, directory, args=(), stdin=b"", env=None, stdout=None):
        return self.wine.run(program, directory, args, stdin=stdin, env=env, stdout=stdout)

    def command(self, program, args):
        return ["wine", program, *args], dict(self.wine.env)


SYSTEM = Host()


def console(text):
    """Console text as the system under test writes it: every line feed
    not already after a CR as CR LF on Windows."""
    return re.sub(rb"(?<!\r)\n", b"\r\n", text) if SYSTEM.crlf else text


def run(program, directory, args=(), stdin=b"", env=None, stdout=None):
    return SYSTEM.run(program, directory, args, stdin, env, stdout)


def compile_text(keycomp, keys_txt):
    """The KEYS.MAC that keycomp makes of `keys_txt`, or None."""
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.TXT"), keys_txt)
        status, _, _ = run(keycomp, directory)
        mac = os.path.join(directory, "KEYS.MAC")
        return host_run.read(mac) if status == 0 and os.path.isfile(mac) else None
    finally:
        host_run.remove(directory)


def round_trip(keydump, keycomp, mac):
    """Dumps `mac` from KEYS.MAC in the current directory and from standard
    input, and compiles the dump again."""
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.MAC"), mac)
        status, out, err = run(keydump, directory)
        problems = []
        if status != 0 or err:
            return ["status %d, stderr %r" % (status, err)]
        if out.replace(b"\r\n", b"").find(b"\n") >= 0:
            problems.append("a line of the dump ends without CR LF")
        if run(keydump, directory, ["-"], stdin=mac) != (0, out, b""):
            problems.append("standard input dumps differently")
        again = compile_text(keycomp, out)
        if again != mac:
            problems.append("compiled back to %s, expected %s"
                            % (again and again[:64].hex(" "), mac[:64].hex(" ")))
        return problems
    finally:
        host_run.remove(directory)


DAMAGED = table.entry(0x3B00, 0) + table.entry(0x1234, 1) + table.MARKER + b"\x00\x00"
BRACE = table.entry(0x3B00, 0) + table.MARKER + b"}\r\n\x00"
EXAMPLE = table.crlf("F1 {\ndir /w\n}\n")
EXAMPLE_MAC = table.OVERVIEW_MAC
EXAMPLE_DUMP = b"F1\r\ndir /w\r\n}\r\n"
KEYS_TXT_GIVEN = b"keydump: %s: a KEYS.TXT, not a KEYS.MAC: compile it with keycomp\n"


class Cli:
    """One command line: the files of its directory, standard input, and
    what it must give."""

    def __init__(self, name, args, status, stdout, stderr, files=None, stdin=b"",
                 unprivileged=False):
        self.name = name
        self.args = args
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.files = files if files is not None else {"KEYS.MAC": EXAMPLE_MAC}
        self.stdin = stdin
        self.unprivileged = unprivileged


def cli_cases(version):
    return [
        Cli("KEYS.MAC by default", [], 0, EXAMPLE_DUMP, b""),
        Cli("a file named", ["other.mac"], 0, EXAMPLE_DUMP, b"", files={"other.mac": EXAMPLE_MAC}),
        Cli("standard input", ["-"], 0, EXAMPLE_DUMP, b"", files={}, stdin=EXAMPLE_MAC),
        Cli("-- ends the options", ["--", "--map"], 0, EXAMPLE_DUMP, b"",
            files={"--map": EXAMPLE_MAC}),
        Cli("--help", ["--help"], 0, None, b""),
        Cli("-h", ["-h"], 0, None, b""),
        Cli("--version", ["--version"], 0, ("keydump %s\n" % version).encode(), b""),
        Cli("unknown option", ["--bogus"], 2, b"",
            b"keydump: unknown option --bogus\n" + USAGE.encode()),
        Cli("unknown short option", ["-x"], 2, b"", b"keydump: unknown option -x\n" + USAGE.encode()),
        Cli("--map after the file", ["KEYS.MAC", "--map"], 0, None, b""),
        Cli("an unknown option after the file", ["KEYS.MAC", "--bogus"], 2, b"",
            b"keydump: unknown option --bogus\n" + USAGE.encode()),
        Cli("an option after --", ["--", "KEYS.MAC", "--map"], 2, b"",
            b"keydump: more than one file: --map\n" + USAGE.encode()),
        Cli("two files", ["a", "b"], 2, b"", b"keydump: more than one file: b\n" + USAGE.encode()),
        Cli("no KEYS.MAC", [], 1, b"", b"keydump: KEYS.MAC: No such file or directory\n",
            files={}),
        Cli("a directory", ["sub"], 1, b"", b"keydump: sub: Is a directory\n", files={"sub/": b""}),
        Cli("an unreadable file", [], 1, b"", b"keydump: KEYS.MAC: Permission denied\n",
            files={"KEYS.MAC=000": EXAMPLE_MAC}, unprivileged=True),
        Cli("a damaged file", ["bad.mac"], 1, b"",
            b"keydump: bad.mac: offset 4: unknown key code 0x1234\n", files={"bad.mac": DAMAGED}),
        Cli("a damaged file on standard input", ["-"], 1, b"",
            b"keydump: standard input: offset 4: unknown key code 0x1234\n", files={},
            stdin=DAMAGED),
        Cli("a damaged file, --map", ["--map", "bad.mac"], 1, b"",
            b"keydump: bad.mac: offset 4: unknown key code 0x1234\n", files={"bad.mac": DAMAGED}),
        Cli("a file longer than any KEYS.MAC", ["-"], 1, b"",
            b"keydump: standard input: offset 16386: more than 16384 bytes of text\n",
            files={}, stdin=b"\x00\x00" + b"x" * 100000),
        Cli("a text line beginning with a brace", [], 1, b"",
            b"keydump: KEYS.MAC: offset 6: cannot be written as KEYS.TXT: entry 1 (F1), "
            b"text line 1 begins with \"}\"\n", files={"KEYS.MAC": BRACE}),
        Cli("--map of a text line beginning with a brace", ["--map"], 0, None, b"",
            files={"KEYS.MAC": BRACE}),
        # A KEYS.TXT given by mistake: text with no NUL before any Ctrl-Z,
        # its first line that is not blank a header keycomp takes.
        Cli("a KEYS.TXT", ["KEYS.TXT"], 1, b"", KEYS_TXT_GIVEN % b"KEYS.TXT",
            files={"KEYS.TXT": table.crlf("F1 {\ndir /w\n}\n")}),
        Cli("a KEYS.TXT on standard input, --map", ["--map", "-"], 1, b"",
            KEYS_TXT_GIVEN % b"standard input", files={}, stdin=b"\n \t\nShift F1\ncls\n}\n"),
        Cli("a KEYS.TXT with an Esc, a NUL after its Ctrl-Z", ["A.TXT"], 1, b"",
            KEYS_TXT_GIVEN % b"A.TXT", files={"A.TXT": b"alt w\r\n\x1b:w\r\n}\r\n\x1a\x00"}),
        Cli("text whose first word is no key", ["notes.txt"], 1, b"",
            b"keydump: notes.txt: offset 0: unknown key code 0x6F6E\n",
            files={"notes.txt": b"notes on F1\n"}),
        Cli("a modifier with a key that has no code with it", ["A.TXT"], 1, b"",
            b"keydump: A.TXT: offset 0: unknown key code 0x7463\n",
            files={"A.TXT": b"ctrl 1\r\nx\r\n}\r\n"}),
        Cli("a KEYS.TXT with a NUL in its text", ["A.TXT"], 1, b"",
            b"keydump: A.TXT: offset 0: unknown key code 0x3146\n",
            files={"A.TXT": b"F1\r\na\x00b\r\n}\r\n"}),
        # Read as keycomp reads it: words end at blanks and tabs only,
        # characters with no line feed after them form no line, and a line
        # holds at most 253 characters.
        Cli("a header whose key name ends in a vertical tab", ["A.TXT"], 1, b"",
            b"keydump: A.TXT: offset 0: unknown key code 0x3146\n",
            files={"A.TXT": b"F1\x0b\r\nx\r\n}\r\n"}),
        Cli("a header with no line break after it", ["A.TXT"], 1, b"",
            b"keydump: A.TXT: offset 0: unknown key code 0x6873\n",
            files={"A.TXT": b"shift F1"}),
        Cli("a header line longer than a line may be", ["A.TXT"], 1, b"",
            b"keydump: A.TXT: offset 0: unknown key code 0x3146\n",
            files={"A.TXT": b"F1" + b" " * 252 + b"\r\nx\r\n}\r\n"}),
    ] + damaged_cases()


def damaged_cases():
    """The damaged files of tests/cases/keydump_cases.py, dumped and drawn."""
    cases = []
    for damaged in keydump_cases.DAMAGED:
        line = b"keydump: bad.mac: " + damaged.message.encode() + b"\n"
        files = {"bad.mac": damaged.data}
        cases.append(Cli(damaged.name, ["bad.mac"], 1, b"", line, files=files))
        if damaged.map_refuses:
            cases.append(Cli(damaged.name + ", --map", ["--map", "bad.mac"], 1, b"", line,
                             files=files))
        else:
            cases.append(Cli(damaged.name + ", --map", ["--map", "bad.mac"], 0, None, b"",
                             files=files))
    return cases


def example_checks(keydump, keycomp, path):
    """An example compiles, and its KEYS.MAC comes back through keydump."""
    mac = compile_text(keycomp, host_run.read(path))
    if mac is None:
        return ["keycomp does not compile it"]
    problems = round_trip(keydump, keycomp, mac)
    if os.path.basename(path) == "LARGEST.TXT" and len(mac) != LARGEST_MAC_SIZE:
        problems.append("compiles to %d bytes, not the largest KEYS.MAC, %d"
                        % (len(mac), LARGEST_MAC_SIZE))
    return problems


def run_cli(keydump, case):
    directory = host_run.scratch_directory()
    program = keydump
    try:
        for name, data in case.files.items():
            if name.endswith("/"):
                os.mkdir(os.path.join(directory, name))
                continue
            name, _, mode = name.partition("=")
            path = os.path.join(directory, name)
            host_run.write(path, data)
            if mode:
                os.chmod(path, int(mode, 8))
        if case.unprivileged:
            status, out, err = host_run.run(keydump, directory, case.args, unprivileged=True)
        else:
            status, out, err = run(program, directory, case.args, stdin=case.stdin)
        problems = []
        if status != case.status:
            problems.append("status %d, expected %d" % (status, case.status))
        if case.stdout is None:
            if status == 0 and not out:
                problems.append("nothing on standard output")
            if case.args in (["--help"], ["-h"], ["/?"]) and not out.startswith(console(USAGE.encode())):
                problems.append("help begins %r" % out[:60])
            if {"--map", "/M", "/m"} & set(case.args) and status == 0 and not out.startswith(b"+----+"):
                problems.append("no drawing: %r" % out[:60])
        elif out != console(case.stdout):
            problems.append("stdout %r, expected %r" % (out[:200], console(case.stdout)))
        if err != console(case.stderr):
            problems.append("stderr %r, expected %r" % (err, console(case.stderr)))
        return problems
    finally:
        host_run.remove(directory)


# The definitions of the drawing that tests/cases/keydump_map.txt holds.
MAP_KEYS = table.crlf("F1\n}\nshift F1\n}\nctrl a\n}\nalt F10\n}\nEsc\n}\nSpace\n}\n"
                      "alt x\n}\nalt x\n}\nshift 1\n}\nctrl Enter\n}\nDel\n}\ntab\n}\n")


def map_checks(keydump, keycomp):
    mac = compile_text(keycomp, MAP_KEYS)
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.MAC"), mac)
        results = []

        status, out, err = run(keydump, directory, ["--map"])
        golden = console(host_run.read(MAP_GOLDEN))
        problems = []
        if (status, err) != (0, b""):
            problems.append("status %d, stderr %r" % (status, err))
        if out != golden:
            problems.append("the drawing differs from %s; it is:\n%s"
                            % (MAP_GOLDEN, out.decode("latin-1")))
        if b"\033" in out:
            problems.append("colour on a pipe")
        if max(len(line) for line in out.split(b"\n")) > 80:
            problems.append("wider than 80 columns")
        results.append(("--map golden drawing", problems))

        terminal = on_terminal(keydump, directory, {})
        results.append(("--map on a terminal is in colour",
                        [] if b"\033[32m" in terminal else ["no colour: %r" % terminal[:80]]))
        plain = on_terminal(keydump, directory, {"NO_COLOR": "1"})
        results.append(("--map on a terminal with NO_COLOR",
                        [] if b"\033[" + b"3" not in plain and b"\033[0m" not in plain
                        and b"+----+" in plain
                        else ["colour or no drawing: %r" % plain[:80]]))
        return results
    finally:
        host_run.remove(directory)


def on_terminal(keydump, directory, env):
    """Standard output of `keydump --map` when it is a terminal. The drawing
    is never empty; a run that shows nothing at all (Wine, now and then,
    ends a program before it has run) is started again, a few times at most."""
    for _ in range(host_run.Wine.ATTEMPTS):
        out = terminal_output(keydump, directory, env)
        if out:
            break
    return out


def terminal_output(keydump, directory, env):
    command, environment = SYSTEM.command(keydump, ["--map"])
    environment.pop("NO_COLOR", None)
    environment.update(env)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execvpe(command[0], command, environment)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.waitpid(pid, 0)
    os.close(fd)
    return out


def write_error(keydump):
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.MAC"), EXAMPLE_MAC)
        with open("/dev/full", "wb") as full:
            status, _, err = run(keydump, directory, stdout=full)
        expected = console(b"keydump: standard output: No space left on device\n")
        if (status, err) != (1, expected):
            return ["status %d, stderr %r" % (status, err)]
        return []
    finally:
        host_run.remove(directory)


# Names beyond any ANSI code page: they reach keydump.exe only through the
# wide command line and the wide file calls.
UNICODE_NAME = "Größe ключ キー.mac"
WINDOWS_CLI = [
    Cli("a file name beyond the ANSI code page", [UNICODE_NAME], 0, EXAMPLE_DUMP, b"",
        files={UNICODE_NAME: EXAMPLE_MAC}),
    Cli("--map of a file name beyond the ANSI code page", ["--map", UNICODE_NAME], 0, None, b"",
        files={UNICODE_NAME: EXAMPLE_MAC}),
    # The switches as on DOS; a longer word that begins with "/" is a path.
    Cli("/M", ["/M"], 0, None, b""),
    Cli("/m after the file", ["KEYS.MAC", "/m"], 0, None, b""),
    Cli("/?", ["/?"], 0, None, b""),
    Cli("an unknown switch", ["/X"], 2, b"", b"keydump: unknown option /X\n" + USAGE.encode()),
    Cli("a path that begins with /", ["/no/such.mac"], 1, b"",
        b"keydump: /no/such.mac: No such file or directory\n", files={}),
]


def main():
    global SYSTEM
    arguments = sys.argv[1:]
    if arguments[0] == "--wine":
        missing = host_run.Wine.missing()
        if missing:
            print("SKIPPED: keydump.exe is not tested under Wine: %s" % missing)
            return host_run.Wine.SKIPPED
        SYSTEM = Windows(host_run.Wine(arguments[1]))
        arguments = arguments[2:]
    keydump, keycomp = (os.path.abspath(p) for p in arguments[0:2])
    version = arguments[2]
    report = Report()
    for case in table.CASES:
        if case.status == 0:
            report.check("round trip: " + case.name, round_trip(keydump, keycomp, case.keys_mac))
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.TXT"))):
        report.check("example " + os.path.basename(path), example_checks(keydump, keycomp, path))
    cases = cli_cases(version)
    if SYSTEM.crlf:
        # Wine runs as the user who started it: no file is kept from it.
        cases = [case for case in cases if not case.unprivileged] + WINDOWS_CLI
    for case in cases:
        report.check("command line: " + case.name, run_cli(keydump, case))
    for name, problems in map_checks(keydump, keycomp):
        report.check(name, problems)
    report.check("a write error on standard output", write_error(keydump))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
