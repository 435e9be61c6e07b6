"""The DOSBox-X runner in DOSBox-X: the folder it hands in as drive C: holds,
after the run, what the drive held; a run that never writes its marker ends
at the time limit and leaves the folder as it was. Without Node or the npm
package the test is skipped (exit status 77).

usage: dosbox_x_runner_test.py
"""

import os
import sys
import tempfile

import dosbox_x

SKIPPED = 77
# A run that waits for a key that never comes.
WAITING_SECONDS = 3

BEFORE = {
    "KEEP.TXT": b"kept\r\n",
    "CHANGE.TXT": b"old\r\n",
    "GONE.TXT": b"deleted in DOS\r\n",
    "OLD/X.TXT": b"in a directory deleted in DOS\r\n",
    "SUB/IN.TXT": b"copied\r\n",
}
COMMANDS = ["echo new>CHANGE.TXT", "del GONE.TXT", "del OLD\\X.TXT", "rmdir OLD",
            "mkdir NEW", "copy SUB\\IN.TXT NEW\\OUT.TXT"]
AFTER = {
    "KEEP.TXT": b"kept\r\n",
    "CHANGE.TXT": b"new\r\n",
    "SUB/IN.TXT": b"copied\r\n",
    "NEW/OUT.TXT": b"copied\r\n",
    "OUT/DONE.TXT": b"done\r\n",
}


def fill(drive, files):
    for name, data in files.items():
        path = os.path.join(drive, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def contents(drive):
    found = {}
    for top, _, names in os.walk(drive):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, drive).replace(os.sep, "/")] = f.read()
    return found


def main():
    why = dosbox_x.missing()
    if why:
        print("SKIPPED: the DOSBox-X runner is not tested: " + why)
        return SKIPPED
    problems = {"the drive's files come back, those DOS deleted gone": [],
                "a run that never ends: stopped at the time limit, the folder as it was": []}
    with tempfile.TemporaryDirectory(prefix="keycomp-dosbox-x-") as scratch:
        drive = os.path.join(scratch, "c")
        fill(drive, BEFORE)
        failure = dosbox_x.run(drive, COMMANDS, 60)
        got = contents(drive)
        if failure or got != AFTER:
            problems["the drive's files come back, those DOS deleted gone"].append(
                "%s; files %r, expected %r" % (failure, got, AFTER))

        drive = os.path.join(scratch, "waits")
        fill(drive, BEFORE)
        failure = dosbox_x.run(drive, ["echo new>CHANGE.TXT", "pause"], WAITING_SECONDS)
        got = contents(drive)
        if failure is None or "did not appear within %d seconds" % WAITING_SECONDS not in failure:
            problems["a run that never ends: stopped at the time limit, the folder as it was"] \
                .append("failure %r" % failure)
        if got != BEFORE:
            problems["a run that never ends: stopped at the time limit, the folder as it was"] \
                .append("files %r" % got)
    for name, found in problems.items():
        print(("FAIL " if found else "ok   ") + name)
        for problem in found:
            print("     " + problem)
    failed = sum(1 for found in problems.values() if found)
    print("%d passed, %d failed" % (len(problems) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
