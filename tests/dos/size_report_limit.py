"""size_report.py fails the build when a copy of the player could keep more
than its limit besides KEYS.MAC: KEYPLAY.elf as built, and copies of it
whose name room (the symbol resident_name_room) is moved so that the most a
copy keeps is exactly the limit, and a byte more.

usage: size_report_limit.py KEYPLAY.elf KEYPLAY.COM
"""

import os
import re
import subprocess
import sys
import tempfile

SIZE_REPORT = os.path.join(os.path.dirname(__file__), "..", "..", "ports", "dos", "size_report.py")
LIMIT = 866
TARGET = "8192"


def report(elf, com):
    done = subprocess.run([sys.executable, SIZE_REPORT, elf, com, TARGET],
                          capture_output=True, text=True)
    most = re.search(r"at most (\d+) \(limit (\d+): ([^)]*)\)", done.stdout)
    return done.returncode, most and (int(most.group(1)), int(most.group(2)), most.group(3))


def with_name_room(elf, room, directory):
    moved = os.path.join(directory, "KEYPLAY%d.elf" % room)
    subprocess.run(["objcopy", "--strip-symbol", "resident_name_room",
                    "--add-symbol", "resident_name_room=%d,global" % room, elf, moved],
                   check=True)
    return moved


def main():
    elf, com = sys.argv[1:3]
    status, built = report(elf, com)
    if not built:
        print("FAIL: size_report.py gave no resident figure for %s" % elf)
        return 1
    room = int(next(line.split()[0] for line in subprocess.run(
        ["nm", elf], capture_output=True, text=True, check=True).stdout.splitlines()
        if line.endswith(" resident_name_room")), 16)
    to_limit = room + LIMIT - built[0]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="keycomp-size-report-") as directory:
        cases = [
            # (what, the ELF, its status, the most a copy keeps, the verdict)
            ("KEYPLAY.elf as built", elf, 0, built[0], "met"),
            ("a copy could keep exactly %d bytes" % LIMIT,
             with_name_room(elf, to_limit, directory), 0, LIMIT, "met"),
            ("a copy could keep %d bytes" % (LIMIT + 1),
             with_name_room(elf, to_limit + 1, directory), 1, LIMIT + 1, "MISSED by 1"),
        ]
        for what, path, want_status, want_most, verdict in cases:
            got = report(path, com)
            want = (want_status, (want_most, LIMIT, verdict))
            if got != want:
                print("FAIL: %s: status and figure %r, not %r" % (what, got, want))
                failed += 1
            else:
                print("ok: %s: status %d, at most %d (%s)" % (what, want_status, want_most,
                                                             verdict))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
