"""The figures and examples that the README and the manuals state, held
against the build, so that none goes stale: the bytes KEYPLAY leaves
resident and the memory KEYCOMP.COM and KEYDUMP.COM take (from the DOS
build's size report, each stated figure a bound that holds and lies near
it), the sizes of KEYCOMP.COM and KEYDUMP.COM in HACKING.md (exactly), the README's keyboard drawing and its messages of an unknown key (from
the host programs), the DOS programs its route from the source tree copies
(after the dos workflow), the examples that have a remark after each
key name, and the number of keystrokes KEYS.TXT can define, which DOSBox-X's
row of the player's table presses (from the keyboard's table of codes), and
the version of the npm package it runs (from its lock file).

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
from report import Report  # noqa: E402

# The shortest full name DOS gives a file: a drive, its root and one
# character (A:\K), with the NUL the copy keeps.
SHORTEST_NAME = len("A:\\K") + 1
TEXT_BLOCK = 16384  # the compiler's block for the text, which it asks DOS for


def text(name):
    with open(os.path.join(TOP, name), encoding="utf-8") as f:
        return f.read()


def flat(document):
    """The text with every run of blanks and line breaks one space, so that
    a sentence is found wherever its lines break."""
    return re.sub(r"\s+", " ", document)


def size_report(dos_build):
    done = subprocess.run(["cmake", "--build", dos_build, "--target", "size_report"],
                          capture_output=True, text=True, check=True)
    report = {}
    for program in ("KEYCOMP", "KEYDUMP", "KEYPLAY"):
        part = done.stdout.split(program + ".COM: ", 1)[1]
        report[program] = int(re.search(r"the run takes (\d+) bytes of DOS memory", part).group(1))
        report[program + ".COM"] = int(re.match(r"(\d+) bytes", part).group(1))
    resident = re.search(r"\(L at most (\d+)\): 16 \+ 16 \* \(\((\d+) \+ N \+ L \+ 15\) / 16\) - N,"
                         r".*?at most (\d+)", done.stdout, re.S)
    room, end, most = (int(n) for n in resident.groups())
    report["resident"] = (16 + end + SHORTEST_NAME, most)
    return report


def near(stated, measured, slack):
    """A stated bound at or above the measure, and within `slack` of it."""
    return measured <= stated <= measured * (1 + slack)


def check_resident(name, document, least, most):
    found = re.findall(r"(\d+) to (\d+) bytes stay resident", flat(document))
    if not found:
        return ["%s states no range of the bytes that stay resident" % name]
    problems = []
    for low, high in found:
        low, high = int(low), int(high)
        if not (least * 0.95 <= low <= least and near(high, most, 0.05)):
            problems.append("%s: %d to %d bytes stay resident; the build: %d (the shortest name) "
                            "to %d" % (name, low, high, least, most))
    return problems


def check_keycomp_memory(name, document, run):
    found = re.findall(r"about (\d+) KB of free memory: (\d+) KB for the program", flat(document))
    if not found:
        return ["%s states no memory KEYCOMP.COM needs" % name]
    problems = []
    for total, program in found:
        if not (near(int(total) * 1024, run, 0.1) and near(int(program) * 1024, run - TEXT_BLOCK,
                                                            0.1)):
            problems.append("%s: about %s KB, %s KB for the program; the build: %d bytes, %d "
                            "besides the text's block" % (name, total, program, run,
                                                          run - TEXT_BLOCK))
    return problems


def check_keydump_memory(name, document, run):
    found = re.findall(r"some (\d+) KB", flat(document))
    if not found:
        return ["%s states no memory KEYDUMP.COM needs" % name]
    return ["%s: some %s KB; the build: %d bytes" % (name, kb, run)
            for kb in found if not near(int(kb) * 1024, run, 0.05)]


def check_com_size(document, program, size):
    """HACKING's size of a .COM file, the first after its heading."""
    part = document.split("## MS-DOS: %s.COM" % program, 1)[-1]
    found = re.search(r"Size: \*\*([\d,]+) bytes\*\*", part)
    if not found:
        return ["HACKING.md states no size of %s.COM" % program]
    stated = int(found.group(1).replace(",", ""))
    return [] if stated == size else ["HACKING.md: %s.COM is %d bytes; the build: %d"
                                      % (program, stated, size)]


def run_in(directory, program, args=()):
    done = subprocess.run([program, *args], cwd=directory, capture_output=True,
                          env=dict(os.environ, NO_COLOR="1"))
    return (done.stdout + done.stderr).decode("latin-1")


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


def check_pressed(name, document):
    """The keystrokes that the README and the manual say DOSBox-X keeps none
    of: as many as the player's DOSBox-X row presses, in the emulator that
    the lock file pins."""
    sys.path.insert(0, os.path.join(TOP, "tests", "cases"))
    import keyboard_codes
    count = sum(1 for _, codes in keyboard_codes.KEYS for code in codes if code)
    with open(os.path.join(TOP, "tests", "dos", "dosbox-x", "package-lock.json")) as f:
        version = json.load(f)["packages"]["node_modules/emulators"]["version"]
    problems = []
    said = flat(document)
    if not re.search(r"emulators\W? %s, its key bindings as they come\), keeps none of them: "
                     r"each of the %d keystrokes" % (re.escape(version), count), said):
        problems.append("%s does not say that DOSBox-X (emulators %s) keeps none of the %d "
                        "keystrokes" % (name, version, count))
    return problems


def main():
    dos_build, keycomp, keydump = (os.path.abspath(p) for p in sys.argv[1:4])
    measured = size_report(dos_build)
    least, most = measured["resident"]
    report = Report()
    for name in ("README.md", "man/dos-manual.txt"):
        report.check("%s: the bytes KEYPLAY leaves resident" % name,
                     check_resident(name, text(name), least, most))
    for name in ("man/dos-manual.txt", "HACKING.md"):
        report.check("%s: the memory KEYCOMP.COM takes" % name,
                     check_keycomp_memory(name, text(name), measured["KEYCOMP"]))
    report.check("man/dos-manual.txt: the memory KEYDUMP.COM takes",
                 check_keydump_memory("man/dos-manual.txt",
                                      text("man/dos-manual.txt").split("keydump: not enough memory")[1]
                                      .split("\n\n")[0], measured["KEYDUMP"]))
    report.check("HACKING.md: the memory KEYDUMP.COM takes",
                 check_keydump_memory("HACKING.md", text("HACKING.md").split(
                     "## MS-DOS: KEYDUMP.COM")[1].split("\n## ")[0], measured["KEYDUMP"]))
    for program in ("KEYCOMP", "KEYDUMP"):
        report.check("HACKING.md: the size of %s.COM" % program,
                     check_com_size(text("HACKING.md"), program, measured[program + ".COM"]))
    report.check("README.md: the drawing of examples/KEYS.TXT", check_drawing(keycomp, keydump))
    report.check("README.md: the messages of an unknown key", check_unknown_keys(keycomp))
    report.check("README.md: the route from the source tree", check_source_route())
    report.check("README.md: the examples with a remark after each key name", check_remarks())
    for name in ("README.md", "man/dos-manual.txt"):
        report.check("%s: the keystrokes DOSBox-X keeps" % name, check_pressed(name, text(name)))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
