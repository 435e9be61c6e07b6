"""The figures that the README and the manuals state, held against the
build and the sources, so that none goes stale. No document states a
measure that changes with the code (the size of a program, the bytes a
copy of the player keeps): each figure is one of

- a bound the build holds: the bytes KEYPLAY leaves resident, at most the
  size report's limit, and the room it keeps for the file's name (from the
  DOS build's size report), equal to what the report says;
- a bound a test holds: the stack the player takes of a keyboard call and
  of a timer tick (the player's DOS test), the size of keycomp.html (the
  page's test), equal to the test's;
- a bound held here, where the build holds none: the memory a run of
  KEYCOMP.COM and of KEYDUMP.COM takes (the size report's measure) within
  what the DOS manual says it needs;
- a limit of KEYS.TXT, KEYS.MAC or a program: the constant that makes it,
  read from its source (the format headers, the player, the page's
  scripts, the server), or the count of the keyboard's table of codes;
- what an example gives: the README's keyboard drawing and its messages of
  an unknown key, the manuals' compiled example, the macros and bytes of
  the example the DOS manual loads (from the host programs).

Besides, the DOS programs the README's route from the source tree copies
are there after the dos workflow, the examples it says have a remark after
each key name have one, and the npm package emulators is named in the
version its lock files pin.

usage: figures.py DOS_BUILD KEYCOMP KEYDUMP

Run by .ci/release-checks after the dos workflow.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(TOP, "tests", "support"))
sys.path.insert(0, os.path.join(TOP, "tests", "cases"))
from report import Report  # noqa: E402
import keyboard_codes  # noqa: E402

# Every document for users, in the source tree: each states the limits of
# the file format.
DOCUMENTS = ["README.md", "man/dos-manual.txt", "man/keycomp.1", "man/keydump.1",
             "man/windows-readme.txt"]


def seconds(ms):
    return int(ms) / 1000


def kib(size):
    return int(size) / 1024


# The sources the figures come from: the file, the pattern whose one group
# is the number there, and what makes of it the figure a document states.
SOURCES = {
    "definitions": ("src/core/macro_format.h", r"max_definitions = (\d+);", int),
    "text": ("src/core/macro_format.h", r"text_area_size = (\d+);", int),
    "line": ("src/core/keys_text_format.h", r"max_line_length = (\d+);", int),
    "ctrl_z": ("src/core/keys_text_format.h", r"ctrl_z = (\d+);", int),
    "player width": ("src/keyplay/keyplay.cpp", r"screen_width = (\d+);", int),
    "keydump width": ("src/keydump/dos_syntax.cpp", r"message_wrap\(m, (\d+)\);", int),
    "caller stack": ("tests/dos/keyplay_dos.py", r"\nCALLER_STACK = (\d+)\n", int),
    "tick stack": ("tests/dos/keyplay_dos.py", r"\nTICK_STACK = (\d+)\n", int),
    "at once": ("site/page/page.mjs", r"const AT_ONCE = (\d+) \* 1024;", int),
    "editor": ("site/page/page.mjs", r"const EDITOR_LIMIT = (\d+) \* 1024;", int),
    "link": ("site/page/page.mjs", r"const SHARE_LIMIT = (\d+) \* 1024;", int),
    "hints": ("site/page/compile.mjs", r"const HINT_LIMIT = (\d+);", int),
    "start": ("site/page/dos.mjs", r"const startBound = (\d+);", seconds),
    "stall": ("site/page/dos.mjs", r"const stallBound = (\d+);", seconds),
    "load": ("site/page/dos.mjs", r"const loadBound = (\d+);", seconds),
    "port": ("site/serve.py", r'"--port", type=int, default=(\d+)\)', int),
    "single file": ("site/tests/page_test.mjs", r"if \(size > (\d+)\)\s+problems\.push\("
                    r"`keycomp\.html is", kib),
    # The width at which the DOS stands beside the editor, in rem of 16 px.
    "wide screen": ("site/page/page.css", r"DOS stands beside the editor[^\n]*\n"
                    r"@media \(min-width: (\d+)rem\)", lambda rem: int(rem) * 16),
}


def text(name):
    with open(os.path.join(TOP, name), encoding="utf-8") as f:
        return f.read()


def flat(document):
    """The text with every run of blanks and line breaks one space, so that
    a sentence is found wherever its lines break."""
    return re.sub(r"\s+", " ", document)


def source_figures():
    figures = {}
    for name, (path, pattern, figure) in SOURCES.items():
        found = re.search(pattern, text(path))
        if not found:
            sys.exit("figures.py: %s holds no %r: where is the %s now?" % (path, pattern, name))
        figures[name] = figure(found.group(1))
    # The keys of the keyboard's table, and the keystrokes they give, each
    # code a key gives under a modifier.
    figures["keys"] = len(keyboard_codes.KEYS)
    figures["keystrokes"] = sum(1 for _, codes in keyboard_codes.KEYS for code in codes if code)
    # The definition past the most, and where the index of the most ends
    # (an entry is four bytes).
    figures["one too many"] = figures["definitions"] + 1
    figures["index end"] = 4 * figures["definitions"]
    return figures


def size_report(dos_build):
    """The DOS build's size report: what each run takes of DOS memory, the
    block KEYCOMP.COM asks for besides, the most a copy of the player may
    keep resident besides KEYS.MAC and the room it keeps for the name."""
    done = subprocess.run(["cmake", "--build", dos_build, "--target", "size_report"],
                          capture_output=True, text=True, check=True).stdout
    report = {}
    for program in ("KEYCOMP", "KEYDUMP"):
        part = done.split(program + ".COM: ", 1)[1].split(".COM: ", 1)[0]
        report[program] = int(re.search(r"the run takes (\d+) bytes of DOS memory", part).group(1))
    report["block"] = int(re.search(r"the (\d+)-byte block", done).group(1))
    report["resident"] = int(re.search(r"\(limit (\d+): met\)", done).group(1))
    report["name room"] = int(re.search(r"\(L at most (\d+)\)", done).group(1))
    return report


# The figures the documents state, by the words around them: what the
# figure is, the documents that state it, and the patterns that find it,
# each with one group. Every figure found must be the one that holds, and
# each document must state it where a pattern finds it.
STATED = [
    ("definitions", DOCUMENTS,
     [r"(?:Limits:|most|takes:) (\d+) definitions", r"line N \(at most (\d+)\)",
      r"after (?:at most )?(\d+) (?:index )?entries"]),
    ("one too many", ["README.md", "man/dos-manual.txt", "man/keycomp.1"],
     [r"[Aa] (\d+)(?:st|nd|rd|th) definition"]),
    ("index end", ["man/keydump.1"], [r"The value at offset (\d+) is not 0"]),
    ("text", DOCUMENTS,
     [r"([\d,]+) bytes of (?:compiled )?text", r"holds at most ([\d,]+) bytes",
      r"beyond ([\d,]+) in the text area"]),
    ("line", DOCUMENTS,
     [r"(\d+) characters in a line", r"(?:more|longer) than (\d+) characters",
      r"at most (\d+) characters before", r"characters \(at most (\d+)\)"]),
    ("ctrl_z", ["man/keycomp.1"], [r"Ctrl-Z \(byte (\d+)\)"]),
    ("keys", ["man/keydump.1"], [r"draws the (\d+) keys"]),
    ("keystrokes", ["README.md", "man/dos-manual.txt"],
     [r"keeps none of them: each of the (\d+) keystrokes"]),
    ("player width", ["man/dos-manual.txt"],
     [r"Its messages, each line at most (\d+) characters"]),
    ("keydump width", ["man/keydump.1"], [r"last blank within (\d+) columns"]),
    ("resident", ["README.md", "man/dos-manual.txt"],
     [r"[Aa]t most (\d+) bytes stay resident",
      r"keeps besides the file \(at most (\d+) bytes\)"]),
    ("name room", ["man/dos-manual.txt"], [r"at most (\d+) bytes of it;"]),
    ("caller stack", ["README.md", "man/dos-manual.txt"],
     [r"at most (\d+) bytes of a program's stack for a keyboard call",
      r"at most (\d+) bytes for a call of INT 16h"]),
    ("tick stack", ["README.md", "man/dos-manual.txt"],
     [r"BIOS's\) and (\d+) for a timer tick", r"at most (\d+) bytes for a timer tick"]),
    ("at once", ["README.md"], [r"A text up to (\d+) KiB is compiled at once"]),
    ("editor", ["README.md"],
     [r"than the editor holds \((\d+) KiB\)", r"for a file over (\d+) KiB"]),
    ("link", ["README.md"], [r"link would pass (\d+) KiB"]),
    ("hints", ["README.md"], [r"the first (\d+) hints"]),
    ("start", ["README.md"], [r"a start that takes over (\d+) s"]),
    ("stall", ["README.md"], [r"whose download stops for (\d+) s"]),
    ("load", ["README.md"], [r"a load that takes over (\d+) s"]),
    ("port", ["README.md"], [r"for another port than (\d+)"]),
    ("single file", ["README.md"], [r"packed inside, under (\d+) KiB"]),
    ("wide screen", ["README.md"], [r"on a screen (\d+) px wide or more"]),
]


def check_stated(name, patterns, figure):
    said = flat(text(name))
    found = [int(n.replace(",", "")) for pattern in patterns for n in re.findall(pattern, said)]
    if not found:
        return ["%s states it nowhere that %s finds" % (name, " or ".join(patterns))]
    return ["%s states %d, where %g holds" % (name, n, figure) for n in found if n != figure]


def check_names_cut(room):
    """A name longer than the room is kept as its start and "...", with the
    NUL: the DOS manual's count of the characters kept."""
    found = re.findall(r'kept as its first (\d+) characters and "\.\.\."',
                       flat(text("man/dos-manual.txt")))
    kept = room - len("...") - 1
    return ["the DOS manual: the first %s characters; the copy keeps %d" % (n, kept)
            for n in found if int(n) != kept] or \
        ([] if found else ["the DOS manual states no characters kept of a long name"])


def check_memory(report):
    """The memory that the DOS manual says KEYCOMP.COM and KEYDUMP.COM need:
    a bound that holds, KEYCOMP's the program's part and its block."""
    said = flat(text("man/dos-manual.txt"))
    problems = []
    found = re.findall(r"It needs at most (\d+) KB of free memory: at most (\d+) KB for the "
                       r"program and the (\d+) KB block", said)
    if not found:
        problems.append("the DOS manual states no memory KEYCOMP.COM needs")
    run, block = report["KEYCOMP"], report["block"]
    for total, program, text_block in ((int(n) * 1024 for n in f) for f in found):
        if text_block != block or total != program + block or run - block > program:
            problems.append("the DOS manual: KEYCOMP.COM needs at most %d KB, %d for the program "
                            "and %d for the block; the run takes %d bytes, %d of them the block"
                            % (total // 1024, program // 1024, text_block // 1024, run, block))
    found = re.findall(r"keydump: not enough memory DOS has too little memory for the program "
                       r"\(it needs at most (\d+) KB\)", said)
    if not found:
        problems.append("the DOS manual states no memory KEYDUMP.COM needs")
    problems += ["the DOS manual: KEYDUMP.COM needs at most %s KB; the run takes %d bytes"
                 % (kb, report["KEYDUMP"]) for kb in found if int(kb) * 1024 < report["KEYDUMP"]]
    return problems


def run_in(directory, program, args=()):
    done = subprocess.run([program, *args], cwd=directory, capture_output=True,
                          env=dict(os.environ, NO_COLOR="1"))
    return (done.stdout + done.stderr).decode("latin-1")


def compiled(keycomp, definitions):
    """The KEYS.MAC that keycomp makes of the bytes of a KEYS.TXT."""
    with tempfile.TemporaryDirectory(prefix="keycomp-figures-") as scratch:
        with open(os.path.join(scratch, "KEYS.TXT"), "wb") as f:
            f.write(definitions)
        said = run_in(scratch, keycomp)
        if said != "Processing complete!":
            return said.encode("latin-1")
        with open(os.path.join(scratch, "KEYS.MAC"), "rb") as f:
            return f.read()


def check_compiled_example(keycomp, name, example, dump):
    """A manual's example KEYS.TXT and the bytes it says keycomp makes of it."""
    count = re.search(r"these (\d+) bytes", dump)
    shown = bytes.fromhex(" ".join(re.findall(r"^ *((?:[0-9A-F]{2} )+)", dump, re.M)))
    made = compiled(keycomp, example.encode("latin-1"))
    problems = [] if made == shown else ["%s shows %s; keycomp makes %s" % (name, shown.hex(" "),
                                                                          made.hex(" "))]
    if not count or int(count.group(1)) != len(made):
        problems.append("%s: these %s bytes; keycomp makes %d"
                        % (name, count and count.group(1), len(made)))
    return problems


def check_compiled_examples(keycomp):
    manual = text("man/dos-manual.txt")
    # The lines indented under the heading, before the first paragraph.
    part = manual.split("\nKEYS.TXT, the definitions\n-", 1)[1].split("\nA header line", 1)[0]
    example = "\n".join(line[2:] for line in part.split("\n")[1:]).strip("\n") + "\n"
    dump = manual.split("The example above gives", 1)[1].split("\n\n\n", 1)[0]
    problems = check_compiled_example(keycomp, "the DOS manual", example, dump)
    page = text("man/keycomp.1").split(".Sh EXAMPLES", 1)[1]
    blocks = re.findall(r"\.Bd -literal -offset indent\n(.*?)\.Ed", page, re.S)
    dump = page.split("It compiles to", 1)[1]
    return problems + check_compiled_example(keycomp, "keycomp(1)", blocks[0], dump)


def check_loaded_example(keycomp):
    """The macros and bytes of examples/KEYS.TXT that the DOS manual's
    KEYPLAY says it loaded."""
    with open(os.path.join(TOP, "examples", "KEYS.TXT"), "rb") as f:
        made = compiled(keycomp, f.read())
    entries = next(n for n in range(0, len(made), 4) if made[n:n + 2] == b"\0\0") // 4
    found = re.findall(r"KEYS\.MAC: (\d+) macros\s+N bytes resident and the file's (\d+) bytes",
                       text("man/dos-manual.txt"))
    problems = [] if found else ["the DOS manual shows no load of the example"]
    return problems + ["the DOS manual: %s macros, the file's %s bytes; examples/KEYS.TXT "
                       "gives %d macros, %d bytes" % (count, size, entries, len(made))
                       for count, size in found if (int(count), int(size)) != (entries, len(made))]


def check_drawing(keycomp, keydump):
    """The README's drawing for examples/KEYS.TXT is keydump's."""
    readme = text("README.md")
    section = readme.split("`keydump --map` draws the keyboard", 1)[1]
    shown = section.split("```\n", 2)[1]
    with tempfile.TemporaryDirectory(prefix="keycomp-figures-") as scratch:
        with open(os.path.join(TOP, "examples", "KEYS.TXT"), "rb") as f, \
                open(os.path.join(scratch, "KEYS.TXT"), "wb") as out:
            out.write(f.read())
        run_in(scratch, keycomp)
        drawn = run_in(scratch, keydump, ["--map"])
    return [] if drawn == shown else ["the README's drawing is not keydump's:\n" + drawn]


def check_unknown_keys(keycomp):
    """The README's messages of an unknown key, with a modifier word and
    without, are keycomp's."""
    row = next(line for line in text("README.md").split("\n") if line.startswith("| `Key not found"))
    shown = re.findall(r"`(Key not found [^`]*)`", row.split("|")[1])
    problems = [] if len(shown) == 2 else ["the README's row of Key not found: %r" % row]
    with tempfile.TemporaryDirectory(prefix="keycomp-figures-") as scratch:
        for message in shown:
            header = message[len("Key not found "):].split(" ")
            header = header[0] if header[0] == header[-1] else " ".join(header)
            with open(os.path.join(scratch, "KEYS.TXT"), "w") as f:
                f.write(header + "\nx\n}\n")
            got = run_in(scratch, keycomp).rstrip("\n")
            if got != message:
                problems.append("%s gives %r, the README %r" % (header, got, message))
    return problems


def headers(definitions):
    """The header lines of a KEYS.TXT: the first line that is not blank
    outside a definition."""
    found, inside = [], False
    for line in definitions.split("\n"):
        line = line.rstrip("\r")
        if inside:
            inside = not line.startswith("}")
        elif line.strip():
            found.append(line)
            inside = True
    return found


def check_remarks():
    """The examples the README says have a remark after each key name have
    one."""
    sentence = re.search(r"In ((?:`\w+\.TXT`(?:, | and )?)+) a remark after each key name",
                         flat(text("README.md")))
    if not sentence:
        return ["the README names no examples with a remark after each key name"]
    problems = []
    for name in re.findall(r"`(\w+\.TXT)`", sentence.group(1)):
        for header in headers(text(os.path.join("examples", name))):
            words = header.split()
            modifier = words[0].lower() in ("shift", "ctrl", "alt")
            if len(words) <= 1 + modifier:
                problems.append("%s: no remark after %r" % (name, header))
    return problems


def check_source_route():
    """The files the README's route from the source tree copies are there
    after the dos workflow, which it says is enough."""
    readme = text("README.md")
    route = readme.split("after `cmake --workflow --preset dos`", 1)
    if len(route) < 2:
        return ["the README's route from the source tree names no dos workflow"]
    block = route[1].split("```sh\n", 1)[1].split("```", 1)[0]
    files = re.findall(r"build/dev/dos/\S+", block)
    return [("the README copies %s, which the dos workflow does not make" % name)
            for name in files if not os.path.isfile(os.path.join(TOP, name))] + \
        ([] if files else ["the README's route from the source tree copies no DOS program"])


def emulators_version(lock):
    with open(os.path.join(TOP, lock)) as f:
        return json.load(f)["packages"]["node_modules/emulators"]["version"]


def check_emulators():
    """The npm package emulators, in the version each lock file pins: the
    DOS tests' DOSBox-X, whose keys the README and the DOS manual speak of,
    and the page's DOSBox, of the README's licence."""
    tests = emulators_version("tests/dos/dosbox-x/package-lock.json")
    page = emulators_version("site/package-lock.json")
    problems = []
    for name in ("README.md", "man/dos-manual.txt"):
        if not re.search(r"emulators\W? %s, its key bindings as they come\)" % re.escape(tests),
                         flat(text(name))):
            problems.append("%s does not name the DOS tests' emulators %s" % (name, tests))
    if not re.search(r"The npm package `emulators` \(%s, under" % re.escape(page),
                     flat(text("README.md"))):
        problems.append("the README's licence does not name the page's emulators %s" % page)
    return problems


def main():
    dos_build, keycomp, keydump = (os.path.abspath(p) for p in sys.argv[1:4])
    figures = source_figures()
    report = size_report(dos_build)
    figures.update((name, report[name]) for name in ("resident", "name room"))
    checks = Report()
    for what, names, patterns in STATED:
        for name in names:
            checks.check("%s: %s, %g" % (name, what, figures[what]),
                         check_stated(name, patterns, figures[what]))
    checks.check("man/dos-manual.txt: the characters kept of a long name",
                 check_names_cut(report["name room"]))
    checks.check("man/dos-manual.txt: the memory KEYCOMP.COM and KEYDUMP.COM need",
                 check_memory(report))
    checks.check("the manuals' example compiled", check_compiled_examples(keycomp))
    checks.check("man/dos-manual.txt: the example loaded", check_loaded_example(keycomp))
    checks.check("README.md: the drawing of examples/KEYS.TXT", check_drawing(keycomp, keydump))
    checks.check("README.md: the messages of an unknown key", check_unknown_keys(keycomp))
    checks.check("README.md: the route from the source tree", check_source_route())
    checks.check("README.md: the examples with a remark after each key name", check_remarks())
    checks.check("the emulators named", check_emulators())
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
