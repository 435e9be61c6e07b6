"""keydump.wasm against the host keydump: the KEYS.MAC of every successful
case of the end-to-end table, and damaged files of every kind, dumped and
drawn (--map) by both; output, messages and status must be the same.

usage: keydump_wasm.py KEYDUMP_NODE.MJS KEYDUMP.WASM KEYDUMP

Without Node the test is skipped (exit status 77).
"""

import os
import shutil
import subprocess
import sys

import end_to_end_cases as table
import host_run
import keydump_cases
from report import Report

entry, MARKER = table.entry, table.MARKER

# One file for each fault the checker knows, and one too long to read whole.
DAMAGED = {
    "index cut short": entry(0x3B00, 0),
    "no end marker after 50 entries": b"".join(entry(0x3B00, i) for i in range(51)),
    "unknown key code": entry(0x3B00, 0) + entry(0x1234, 1) + MARKER + b"\x00\x00",
    "first offset not 0": entry(0x3B00, 1) + MARKER + b"\x00\x00",
    "offsets not increasing": entry(0x3B00, 0) + entry(0x3C00, 0) + MARKER + b"\x00\x00",
    "text area too long": entry(0x3B00, 0) + MARKER + b"x" * 16384 + b"\x00",
    "text without entries": MARKER + b"x",
    "offset beyond the text": entry(0x3B00, 0) + entry(0x3C00, 9) + MARKER + b"\x00\x00",
    "text without its NUL": entry(0x3B00, 0) + MARKER + b"x\r\n",
    "text without CR LF": entry(0x3B00, 0) + MARKER + b"x\x00",
    "a line that begins with }": entry(0x3B00, 0) + MARKER + b"}x\r\n\x00",
    "a NUL in a line": entry(0x3B00, 0) + entry(0x3C00, 4) + MARKER + b"\x00a\r\n\x00",
    "a line feed in a line": entry(0x3B00, 0) + MARKER + b"a\nb\r\n\x00",
    "a Ctrl-Z in a line": entry(0x3B00, 0) + MARKER + b"a\x1ab\r\n\x00",
    "a line of 254 characters": entry(0x3B00, 0) + MARKER + b"y" * 254 + b"\r\n\x00",
    "a file of 100000 bytes": entry(0x3B00, 0) + MARKER + b"y" * 100000,
    "an empty file": b"",
}


def files():
    """(name, bytes) of every file to compare."""
    for case in table.CASES:
        if case.status == 0 and case.keys_txt is not None and not case.mac_read_only:
            yield case.name, case.keys_mac
    yield from DAMAGED.items()


def main():
    node = shutil.which("node")
    if node is None:
        print("SKIPPED: keydump.wasm is not tested: not installed: node (apt-get install nodejs)")
        return 77
    script, wasm, keydump = (os.path.abspath(p) for p in sys.argv[1:4])
    report = Report()
    directory = host_run.scratch_directory()
    try:
        for name, data in files():
            host_run.write(os.path.join(directory, "KEYS.MAC"), data)
            problems = []
            for job, args in (("text", []), ("map", ["--map"])):
                host = subprocess.run([keydump, *args, "KEYS.MAC"], cwd=directory,
                                      capture_output=True, env=dict(os.environ, NO_COLOR="1"))
                web = subprocess.run([node, script, wasm, job, "KEYS.MAC"], cwd=directory,
                                     capture_output=True)
                for what, want, got in (("status", host.returncode, web.returncode),
                                        ("stdout", host.stdout, web.stdout),
                                        ("stderr", host.stderr, web.stderr)):
                    if want != got:
                        problems.append("%s %s: %.200r, keydump gives %.200r"
                                        % (job, what, got, want))
            report.check(name, problems)
        # The files behind the checker's unit rows, each held to the line
        # it must give rather than to the host keydump's word.
        for damaged in keydump_cases.DAMAGED:
            host_run.write(os.path.join(directory, "KEYS.MAC"), damaged.data)
            line = b"keydump: KEYS.MAC: " + damaged.message.encode() + b"\n"
            problems = []
            jobs = [("text", (1, b"", line))]
            if damaged.map_refuses:
                jobs.append(("map", (1, b"", line)))
            for job, want in jobs:
                web = subprocess.run([node, script, wasm, job, "KEYS.MAC"], cwd=directory,
                                     capture_output=True)
                got = (web.returncode, web.stdout, web.stderr)
                if got != want:
                    problems.append("%s: %.200r, expected %.200r" % (job, got, want))
            report.check("damaged: " + damaged.name, problems)
    finally:
        host_run.remove(directory)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
