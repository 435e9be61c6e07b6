"""The DOSBox-X runner's caller starts again a run in which the emulator
died, on the folder as it was, and no more than that: a stand-in `node` on
PATH plays each kind of run.

usage: dosbox_x_retry_test.py
"""

import contextlib
import io
import os
import sys
import tempfile

import dosbox_x
from stand_in import write_stand_in

# What the stand-in does on its first, second, ... start; the last entry
# again after that. DRIVE is its first argument after the runner's path.
# A run that dies leaves a file behind in the folder, as a write-back cut
# short would; the run that works fails if it finds that file.
ANSWERS = {
    "dies": "echo half > \"$2/HALF.TXT\"; echo 'RuntimeError: null function' >&2; exit 3",
    "works": "[ -e \"$2/HALF.TXT\" ] && exit 2; echo ran > \"$2/OUT/RAN.TXT\"; "
             "echo 'DOSBox-X ran in 1 ms'; exit 0",
    "times out": "echo 'OUT\\DONE.TXT did not appear' >&2; exit 1",
}

CASES = [
    # (what, the starts, the run works, starts made)
    ("died once, then works", ["dies", "works"], True, 2),
    ("died twice, then works", ["dies", "dies", "works"], True, 3),
    ("died every time: the failure stands", ["dies"], False, dosbox_x.TRIES),
    ("a run that timed out is not started again", ["times out", "works"], False, 1),
]


def main():
    failed = 0
    for what, starts, works, made in CASES:
        with tempfile.TemporaryDirectory(prefix="keycomp-dosbox-x-retry-") as directory:
            count = write_stand_in(directory, "node", ANSWERS, starts)
            drive = os.path.join(directory, "c")
            os.makedirs(drive)
            os.environ["PATH"] = directory + os.pathsep + os.environ["PATH"]
            said = io.StringIO()
            try:
                with contextlib.redirect_stdout(said):
                    failure = dosbox_x.run(drive, ["DIR"], 5)
            finally:
                os.environ["PATH"] = os.environ["PATH"].split(os.pathsep, 1)[1]
            with open(count) as f:
                starts_made = int(f.read())
            ran = os.path.exists(os.path.join(drive, "OUT", "RAN.TXT"))
        problems = []
        if (failure is None) != works or ran != works:
            problems.append("failure %r, the run's file %s" % (failure, "there" if ran else "not"))
        if starts_made != made:
            problems.append("%d starts, expected %d" % (starts_made, made))
        deaths = starts[:made].count("dies") if works else made * (starts[0] == "dies")
        for n in range(1, deaths + 1):
            if "died (try %d of %d)" % (n, dosbox_x.TRIES) not in said.getvalue():
                problems.append("death %d not told: %r" % (n, said.getvalue()))
        if not works and starts[0] == "dies" and "died %d times" % made not in failure:
            problems.append("the failure does not say how often it died: %r" % failure)
        if problems:
            print("FAIL " + what)
            for problem in problems:
                print("     " + problem)
            failed += 1
        else:
            print("ok   " + what)
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
