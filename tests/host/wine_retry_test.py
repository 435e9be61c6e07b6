"""The Wine runner starts again a run that Wine ends silently, and no more
than that: a stand-in `wine` on PATH plays each kind of run.

usage: wine_retry_test.py
"""

import os
import sys
import tempfile

import host_run
from stand_in import write_stand_in

# What the stand-in does on its first, second, ... start; the last entry
# again after that. "silent": status 1 and nothing said.
ANSWERS = {
    "silent": "exit 1",
    "works": "printf 'Processing complete!'; exit 0",
    "message": "printf 'Write error on KEYS.MAC\\r\\n' >&2; exit 1",
}

CASES = [
    # (what, the starts, expected status, stdout, stderr, starts made)
    ("a silent start, then one that works", ["silent", "works"],
     0, b"Processing complete!", b"", 2),
    ("two silent starts, then one that works", ["silent", "silent", "works"],
     0, b"Processing complete!", b"", 3),
    ("silent every time: the failure stands", ["silent"], 1, b"", b"", host_run.Wine.ATTEMPTS),
    ("a failure with a message is not run again", ["message", "works"],
     1, b"", b"Write error on KEYS.MAC\r\n", 1),
]


def main():
    failed = 0
    for what, starts, status, out, err, made in CASES:
        with tempfile.TemporaryDirectory(prefix="keycomp-wine-retry-") as directory:
            count = write_stand_in(directory, "wine", ANSWERS, starts)
            os.environ["PATH"] = directory + os.pathsep + os.environ["PATH"]
            try:
                got = host_run.Wine(os.path.join(directory, "prefix")).run("keycomp.exe",
                                                                          directory)
            finally:
                os.environ["PATH"] = os.environ["PATH"].split(os.pathsep, 1)[1]
            with open(count) as f:
                starts_made = int(f.read())
        if got != (status, out, err) or starts_made != made:
            print("FAIL %s: %r after %d starts, expected %r after %d"
                  % (what, got, starts_made, (status, out, err), made))
            failed += 1
        else:
            print("ok   %s" % what)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
