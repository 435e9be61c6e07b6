"""Faults of the host system under real conditions: a full disk through the
file-size limit and on a small file system, files and directories the user
may not read or write, a read that fails, the process killed while it
writes.

usage: host_faults.py PROGRAM
"""

import os
import random
import re
import resource
import subprocess
import sys
import time

import end_to_end_cases as table
import host_run
from report import Report

WRITE_ERROR = b"Write error on KEYS.MAC\n"
OPEN_ERROR = b"Unable to open input file KEYS.TXT\n"
EXAMPLE = table.crlf("F1\ndir\n}\nctrl a\nab\nc\n}\n")  # gives 24 bytes: index 10, text 14


def outcome(program, directory, **run):
    status, out, err = host_run.run(program, directory, **run)
    mac = os.path.join(directory, "KEYS.MAC")
    after = host_run.read(mac) if os.path.isfile(mac) else None
    return status, out, err, after, sorted(os.listdir(directory))


def expect(got, status, out, err, mac, names):
    problems = []
    for what, have, want in zip(("status", "stdout", "stderr", "KEYS.MAC", "files"), got,
                                (status, out, err, mac, names)):
        if have != want:
            problems.append("%s %r, expected %r" % (what, have, want))
    return problems


def in_scratch(check):
    def wrapped(program):
        directory = host_run.scratch_directory()
        try:
            return check(program, directory)
        finally:
            host_run.remove(directory)
    wrapped.__name__ = check.__name__
    return wrapped


def file_size_limit(limit):
    def before():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return before


def full_disk_case(limit):
    """The disk fills at byte `limit` of the new file: in the index (below
    10), in the text (10 to 23), or not at all (24)."""
    @in_scratch
    def check(program, directory):
        host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
        host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
        got = outcome(program, directory, before=file_size_limit(limit))
        if limit >= len(table.TWO_DEFINITIONS_MAC):
            return expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                          ["KEYS.MAC", "KEYS.TXT"])
        return expect(got, 1, b"", WRITE_ERROR, table.OLD, ["KEYS.MAC", "KEYS.TXT"])
    check.__name__ = "disk full at byte %d of 24" % limit
    return check


@in_scratch
def unreadable_keys_txt(program, directory):
    path = os.path.join(directory, "KEYS.TXT")
    host_run.write(path, EXAMPLE)
    host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
    os.chmod(path, 0)
    got = outcome(program, directory, unprivileged=True)
    return expect(got, 1, b"", OPEN_ERROR, table.OLD, ["KEYS.MAC", "KEYS.TXT"])


@in_scratch
def keys_txt_is_a_directory(program, directory):
    os.mkdir(os.path.join(directory, "KEYS.TXT"))
    got = outcome(program, directory)
    return expect(got, 1, b"", OPEN_ERROR, None, ["KEYS.TXT"])


@in_scratch
def read_error(program, directory):
    # Open succeeds; reading the process's own memory at offset 0 fails.
    os.symlink("/proc/self/mem", os.path.join(directory, "KEYS.TXT"))
    host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
    got = outcome(program, directory)
    return expect(got, 1, b"", b"Read error on KEYS.TXT\n", table.OLD, ["KEYS.MAC", "KEYS.TXT"])


@in_scratch
def read_only_directory_writable_file(program, directory):
    # No new file can go beside KEYS.MAC, but KEYS.MAC itself can be written.
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
    os.chmod(os.path.join(directory, "KEYS.MAC"), 0o644)
    host_run.give_to_unprivileged(directory)
    os.chmod(directory, 0o555)
    got = outcome(program, directory, unprivileged=True)
    return expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                  ["KEYS.MAC", "KEYS.TXT"])


@in_scratch
def read_only_directory_no_file(program, directory):
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    host_run.give_to_unprivileged(directory)
    os.chmod(directory, 0o555)
    got = outcome(program, directory, unprivileged=True)
    return expect(got, 1, b"", WRITE_ERROR, None, ["KEYS.TXT"])


@in_scratch
def replaced_file_keeps_mode_and_link(program, directory):
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    os.mkdir(os.path.join(directory, "macros"))
    real = os.path.join(directory, "macros", "real.mac")
    host_run.write(real, table.OLD)
    os.chmod(real, 0o640)
    os.symlink("macros/real.mac", os.path.join(directory, "KEYS.MAC"))
    got = outcome(program, directory)
    problems = expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                      ["KEYS.MAC", "KEYS.TXT", "macros"])
    if not os.path.islink(os.path.join(directory, "KEYS.MAC")):
        problems.append("KEYS.MAC is no longer a link")
    if os.stat(real).st_mode & 0o7777 != 0o640:
        problems.append("mode %o, expected 640" % (os.stat(real).st_mode & 0o7777))
    if os.listdir(os.path.dirname(real)) != ["real.mac"]:
        problems.append("left in macros/: %s" % os.listdir(os.path.dirname(real)))
    return problems


FULL_MAC = table.entry(0x1E61, 0) + table.MARKER + table.FULL_TEXT  # 16,390 bytes
TEMPORARY = re.compile(r"^KEYS\.MAC\.new-[A-Za-z0-9]{6}$")


def full_text_disk_case(limit):
    """The largest text, written in one write of 16,384 bytes after the
    6-byte index: the disk fills in the index, at the start of the text, in
    the middle of that one write, or at its very last byte."""
    @in_scratch
    def check(program, directory):
        host_run.write(os.path.join(directory, "KEYS.TXT"), table.FULL_TXT)
        host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
        got = outcome(program, directory, before=file_size_limit(limit))
        return expect(got, 1, b"", WRITE_ERROR, table.OLD, ["KEYS.MAC", "KEYS.TXT"])
    check.__name__ = "disk full at byte %d of %d" % (limit, len(FULL_MAC))
    return check


class SmallFileSystem:
    """A file system of its own with little room (tmpfs); None where this
    process may not mount one."""

    def __init__(self, size, inodes):
        self.directory = host_run.scratch_directory()
        options = "size=%d,nr_inodes=%d,mode=0755" % (size, inodes)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", self.directory],
                              capture_output=True)
        self.mounted = done.returncode == 0

    def fill(self, every_inode):
        """Takes every byte that is left, and every inode too if asked."""
        number = 0
        while every_inode or number == 0:
            try:
                open(os.path.join(self.directory, "filler-%d" % number), "wb").close()
            except OSError:
                break
            number += 1
        try:
            with open(os.path.join(self.directory, "filler-0"), "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass

    def names(self):
        return sorted(n for n in os.listdir(self.directory) if not n.startswith("filler-"))

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.directory], check=True)
        host_run.remove(self.directory)


def small_disk_case(name, every_inode, run=host_run.run, write_error=WRITE_ERROR):
    """A real full disk: the old KEYS.MAC is small, the new one 16,390 bytes,
    and nothing is left on the file system, with or without a free inode for
    the temporary file. `run` runs the program in a directory (the Windows
    runner passes its own, and the message in CR LF form)."""
    def check(program):
        fs = SmallFileSystem(64 * 1024, 16)
        try:
            if not fs.mounted:
                return None
            host_run.write(os.path.join(fs.directory, "KEYS.TXT"), table.FULL_TXT)
            old = table.entry(0x011B, 0) + table.MARKER + b"\0"
            host_run.write(os.path.join(fs.directory, "KEYS.MAC"), old)
            fs.fill(every_inode)
            status, out, err = run(program, fs.directory)
            mac = host_run.read(os.path.join(fs.directory, "KEYS.MAC"))
            return expect((status, out, err, mac, fs.names()), 1, b"", write_error, old,
                          ["KEYS.MAC", "KEYS.TXT"])
        finally:
            fs.close()
    check.__name__ = name
    return check


def killed_while_writing(program):
    """SIGKILL at random moments of many runs in one directory: each time
    KEYS.MAC is the old file or the complete new one, and what a killed run
    leaves behind (a temporary file) never stops or confuses the next."""
    directory = host_run.scratch_directory()
    try:
        txt = os.path.join(directory, "KEYS.TXT")
        mac = os.path.join(directory, "KEYS.MAC")
        host_run.write(txt, table.FULL_TXT)
        started = time.monotonic()
        for _ in range(5):
            host_run.write(mac, table.OLD)
            host_run.run(program, directory)
        run_time = (time.monotonic() - started) / 5
        problems = []
        tally = {"old": 0, "new": 0}
        rng = random.Random(3)
        for attempt in range(300):
            host_run.write(mac, table.OLD)
            child = subprocess.Popen([program], cwd=directory, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, run_time))
            child.kill()
            child.wait()
            after = host_run.read(mac)
            if after == table.OLD:
                tally["old"] += 1
            elif after == FULL_MAC:
                tally["new"] += 1
            else:
                problems.append("attempt %d: KEYS.MAC is %d bytes, neither old nor new"
                                % (attempt, len(after)))
            strays = [n for n in os.listdir(directory) if n not in ("KEYS.TXT", "KEYS.MAC")]
            if any(not TEMPORARY.match(n) for n in strays):
                problems.append("attempt %d left %s" % (attempt, strays))
        strays = sorted(n for n in os.listdir(directory) if n not in ("KEYS.TXT", "KEYS.MAC"))
        host_run.write(mac, table.OLD)
        got = outcome(program, directory)
        problems += expect(got, 0, table.DONE.encode(), b"", FULL_MAC,
                           sorted(["KEYS.MAC", "KEYS.TXT"] + strays))
        print("     300 runs killed after 0 to %.1f ms: KEYS.MAC old %d times, new %d times, "
              "%d temporary files left" % (run_time * 1000, tally["old"], tally["new"],
                                           len(strays)))
        return problems
    finally:
        host_run.remove(directory)


CHECKS = [full_disk_case(limit) for limit in (0, 4, 10, 11, 23, 24)] + [
    full_text_disk_case(limit) for limit in (3, 6, 8192, len(FULL_MAC) - 1)] + [
    small_disk_case("small disk full, a free inode", False),
    small_disk_case("small disk full, no inode left", True),
    killed_while_writing,
    unreadable_keys_txt, keys_txt_is_a_directory, read_error,
    read_only_directory_writable_file, read_only_directory_no_file,
    replaced_file_keeps_mode_and_link,
]


def main():
    program = os.path.abspath(sys.argv[1])
    report = Report()
    for check in CHECKS:
        name = check.__name__.replace("_", " ")
        problems = check(program)
        if problems is None:
            print("skip " + name + " (no file system can be mounted here)")
            continue
        report.check(name, problems)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
