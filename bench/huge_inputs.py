"""Benchmark: keycomp on huge and odd KEYS.TXT files. For each input it
reports the result, the wall-clock time and the peak memory (maximum
resident set size, from /usr/bin/time -v, and, where valgrind is there, the
peak of the heap from massif), next to a run on a small ordinary file. A
report, not a test: nothing here passes or fails.

usage: huge_inputs.py PROGRAM [REPORT]   (REPORT defaults to standard output)

Measure an optimized build, for instance:
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKEYCOMP_TESTS=OFF
  cmake --build build/release && python3 bench/huge_inputs.py build/release/keycomp
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

MB = 1024 * 1024


def junk(size):
    return random.Random(1).randbytes(size)


def junk_without_ctrl_z(size):
    return junk(size).replace(b"\x1a", b"\x1b")


def blank_lines(size):
    return b"\r\n" * (size // 2)


def after_ctrl_z(size):
    return b"F1\r\ndir\r\n}\r\n\x1a" + junk(size)


INPUTS = [
    ("a small ordinary file", lambda: b"F1\r\ndir /w\r\n}\r\n"),
    ("100 MB of random junk", lambda: junk(100 * MB)),
    ("100 MB of random junk without Ctrl-Z", lambda: junk_without_ctrl_z(100 * MB)),
    ("100 MB of blank lines (all of it read)", lambda: blank_lines(100 * MB)),
    ("a definition, Ctrl-Z, then 100 MB of junk", lambda: after_ctrl_z(100 * MB)),
    ("a single line of 1 MB", lambda: b"x" * MB + b"\r\n"),
    ("a text line of 1 MB in a definition", lambda: b"F1\r\n" + b"x" * MB + b"\r\n}\r\n"),
    ("1 MB of only Ctrl-Z", lambda: b"\x1a" * MB),
    ("1 MB of only CR", lambda: b"\r" * MB),
    ("1 MB of only NUL", lambda: b"\0" * MB),
]


def measure(program, keys_txt):
    directory = tempfile.mkdtemp(prefix="keycomp-huge-")
    try:
        with open(os.path.join(directory, "KEYS.TXT"), "wb") as f:
            f.write(keys_txt)
        done = subprocess.run(["/usr/bin/time", "-v", program], cwd=directory,
                              capture_output=True, stdin=subprocess.DEVNULL)
        err = done.stderr.decode("latin-1")
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
        wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", err).group(1)
        minutes, seconds = wall.rsplit(":", 1)
        wall_seconds = float(seconds) + 60 * float(minutes.split(":")[-1])
        message = re.split(r"Command exited|\tCommand being timed", err)[0].strip()
        result = done.stdout.decode("latin-1") or message
        mac = os.path.join(directory, "KEYS.MAC")
        size = os.path.getsize(mac) if os.path.exists(mac) else None
        status = re.search(r"Exit status: (\d+)", err).group(1)
        return status, result, size, wall_seconds, rss, peak_heap(program, directory)
    finally:
        shutil.rmtree(directory)


def peak_heap(program, directory):
    """The most heap memory in use at any time, in bytes; None without
    valgrind."""
    if shutil.which("valgrind") is None:
        return None
    out = os.path.join(directory, "massif.out")
    subprocess.run(["valgrind", "--tool=massif", "--massif-out-file=" + out, program],
                   cwd=directory, capture_output=True, stdin=subprocess.DEVNULL)
    try:
        with open(out) as f:
            return max(int(n) for n in re.findall(r"mem_heap_B=(\d+)", f.read()))
    except (OSError, ValueError):
        return None


def main():
    if not os.path.exists("/usr/bin/time"):
        sys.exit("needs /usr/bin/time (Debian package time)")
    program = os.path.abspath(sys.argv[1])
    lines = ["keycomp on huge and odd inputs: %s" % program, ""]
    lines.append("%-44s %6s %7s %8s %7s  %s" % ("KEYS.TXT", "status", "time s", "peak KB",
                                                "heap B", "result (KEYS.MAC bytes)"))
    for name, make in INPUTS:
        keys_txt = make()
        status, result, size, wall, rss, heap = measure(program, keys_txt)
        written = "" if size is None else " (%d)" % size
        heap = "-" if heap is None else str(heap)
        lines.append("%-44s %6s %7.2f %8d %7s  %s%s" % (name, status, wall, rss, heap, result,
                                                       written))
        print(lines[-1], file=sys.stderr)
    report = "\n".join(lines) + "\n"
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as f:
            f.write(report)
    else:
        sys.stdout.write(report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
