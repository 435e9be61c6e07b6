"""Faults of the host system under real conditions: a full disk through the
file-size limit and on a small file system, files and directories the user
may not read or write, a read that fails, the process killed while it
writes; each of those again where KEYS.MAC is written in place, in a
directory the user cannot add to; the files killed runs left, removed by
the next run, and runs at work at once in one directory.

usage: host_faults.py PROGRAM
"""

import fcntl
import os
import random
import re
import resource
import stat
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


def shown(value):
    """A value for a message: long contents by their length and ends."""
    if isinstance(value, bytes) and len(value) > 48:
        return "%d bytes %r...%r" % (len(value), value[:16], value[-16:])
    return repr(value)


def expect(got, status, out, err, mac, names):
    problems = []
    for what, have, want in zip(("status", "stdout", "stderr", "KEYS.MAC", "files"), got,
                                (status, out, err, mac, names)):
        if have != want:
            problems.append("%s %s, expected %s" % (what, shown(have), shown(want)))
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


FULL_MAC_IN_PLACE = table.entry(0x1E61, 0) + table.MARKER + table.FULL_TEXT  # 16,390 bytes
ESC_MAC = table.entry(0x011B, 0) + table.MARKER + b"\0"  # 7 bytes


def in_place_directory(directory, old):
    """A directory that takes no new file, holding KEYS.TXT and a KEYS.MAC
    that the unprivileged user may write."""
    host_run.write(os.path.join(directory, "KEYS.MAC"), old)
    os.chmod(os.path.join(directory, "KEYS.MAC"), 0o666)
    host_run.give_to_unprivileged(directory)
    os.chmod(directory, 0o555)


def in_place_limit_case(keys_txt, new, old, limit):
    """In place, the file-size limit at byte `limit`: the old content
    stays, or the new is whole."""
    @in_scratch
    def check(program, directory):
        host_run.write(os.path.join(directory, "KEYS.TXT"), keys_txt)
        in_place_directory(directory, old)
        got = outcome(program, directory, before=file_size_limit(limit), unprivileged=True)
        if limit >= len(new):
            return expect(got, 0, table.DONE.encode(), b"", new, ["KEYS.MAC", "KEYS.TXT"])
        return expect(got, 1, b"", WRITE_ERROR, old, ["KEYS.MAC", "KEYS.TXT"])
    check.__name__ = "in place: old %d bytes, new %d, file size limit %d" % (
        len(old), len(new), limit)
    return check


IN_PLACE_LIMITS = [in_place_limit_case(EXAMPLE, table.TWO_DEFINITIONS_MAC, ESC_MAC, limit)
                   for limit in (0, 4, 7, 10, 23, 24)] + [
    in_place_limit_case(table.FULL_TXT, FULL_MAC_IN_PLACE, table.OLD, limit)
    for limit in (10, 512, 513, 8192, len(FULL_MAC_IN_PLACE) - 1)] + [
    in_place_limit_case(EXAMPLE, table.TWO_DEFINITIONS_MAC, FULL_MAC_IN_PLACE, limit)
    for limit in (10, 24)]


@in_scratch
def in_place_old_file_larger_than_any_keys_mac(program, directory):
    # Its content could not be kept, so it is not written over.
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    old = table.OLD * (16587 // len(table.OLD) + 1)
    in_place_directory(directory, old)
    got = outcome(program, directory, unprivileged=True)
    return expect(got, 1, b"", WRITE_ERROR, old, ["KEYS.MAC", "KEYS.TXT"])


@in_scratch
def a_directory_that_cannot_be_read(program, directory):
    """KEYS.MAC is replaced beside names that cannot be listed; a file of
    the temporary naming there is not looked for."""
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
    host_run.write(os.path.join(directory, "KEYS.MAC.new-abcdef"), table.OLD)
    host_run.give_to_unprivileged(directory)
    os.chmod(directory, 0o333)
    got = outcome(program, directory, unprivileged=True)
    return expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                  ["KEYS.MAC", "KEYS.MAC.new-abcdef", "KEYS.TXT"])


@in_scratch
def a_named_pipe_as_keys_mac(program, directory):
    """Written into as it is, and still a pipe after."""
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    pipe = os.path.join(directory, "KEYS.MAC")
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    try:
        status, out, err = host_run.run(program, directory)
        read = os.read(reader, 65536)
    finally:
        os.close(reader)
    problems = expect((status, out, err, read, sorted(os.listdir(directory))), 0,
                      table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                      ["KEYS.MAC", "KEYS.TXT"])
    if not stat.S_ISFIFO(os.lstat(pipe).st_mode):
        problems.append("KEYS.MAC is no pipe any more")
    return problems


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


def in_place_small_disk(program):
    """In place on a real full disk: the old KEYS.MAC is 7 bytes, the new
    16,390, and nothing is left on the file system for the rest."""
    fs = SmallFileSystem(64 * 1024, 16)
    try:
        if not fs.mounted:
            return None
        directory = os.path.join(fs.directory, "macros")
        os.mkdir(directory)
        host_run.write(os.path.join(directory, "KEYS.TXT"), table.FULL_TXT)
        in_place_directory(directory, ESC_MAC)
        fs.fill(False)
        got = outcome(program, directory, unprivileged=True)
        return expect(got, 1, b"", WRITE_ERROR, ESC_MAC, ["KEYS.MAC", "KEYS.TXT"])
    finally:
        fs.close()


in_place_small_disk.__name__ = "in place: small disk full"


def torn(after, old, new):
    """Whether `after` is the start of `new` written over `old`."""
    k = len(after) if len(after) > len(old) else next(
        (k for k in range(len(after), 0, -1) if after[:k] == new[:k]), 0)
    return 0 < k <= len(new) and after == new[:k] + old[k:]


def killed_case(in_place, attempts):
    """SIGKILL at random moments of many runs in one directory: each time
    KEYS.MAC is the old file or the complete new one, and a temporary file
    a killed run left neither stops nor confuses the next, which removes it:
    never more than one is there, and none once a run completes. In place,
    a kill in the one write over the old content (the system stops a write
    at a page when the process is to die) leaves the new content's start
    over the rest of the old: that, and nothing else, is what a kill can
    still do there."""
    def check(program):
        directory = host_run.scratch_directory()
        copy = None
        try:
            txt = os.path.join(directory, "KEYS.TXT")
            mac = os.path.join(directory, "KEYS.MAC")
            host_run.write(txt, table.FULL_TXT)
            ids = None
            if in_place:
                in_place_directory(directory, table.OLD)
                if host_run.running_as_root():
                    ids = host_run.give_to_unprivileged(directory)
                    copy = host_run.unprivileged_copy(program)
                    program = copy

            def child_setup():
                if ids is not None:
                    os.setgroups([])
                    os.setgid(ids[1])
                    os.setuid(ids[0])

            def start():
                return subprocess.Popen([program], cwd=directory, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=child_setup)

            def put_old():
                # In place the old file is written over where it lies, as
                # the directory takes no new one.
                with open(mac, "r+b" if in_place else "wb") as f:
                    f.write(table.OLD)
                    f.truncate()

            started = time.monotonic()
            for _ in range(5):
                put_old()
                start().wait()
            run_time = (time.monotonic() - started) / 5
            problems = []
            tally = {"old": 0, "new": 0, "torn": 0}
            most_left = 0
            rng = random.Random(3)
            for attempt in range(attempts):
                put_old()
                child = start()
                time.sleep(rng.uniform(0, run_time))
                child.kill()
                child.wait()
                after = host_run.read(mac)
                if after == table.OLD:
                    tally["old"] += 1
                elif after == FULL_MAC:
                    tally["new"] += 1
                elif in_place and torn(after, table.OLD, FULL_MAC):
                    tally["torn"] += 1
                else:
                    problems.append("attempt %d: KEYS.MAC is %d bytes, neither old nor new"
                                    % (attempt, len(after)))
                strays = [n for n in os.listdir(directory) if n not in ("KEYS.TXT", "KEYS.MAC")]
                if any(not TEMPORARY.match(n) for n in strays):
                    problems.append("attempt %d left %s" % (attempt, strays))
                most_left = max(most_left, len(strays))
            if most_left > 1:
                problems.append("%d temporary files at once: a run did not remove what a "
                                "killed one left" % most_left)
            put_old()
            status = start().wait()
            strays = sorted(n for n in os.listdir(directory) if n not in ("KEYS.TXT", "KEYS.MAC"))
            if status != 0 or host_run.read(mac) != FULL_MAC or strays:
                problems.append("the run after them: status %d, %s KEYS.MAC, left %s"
                                % (status, "new" if host_run.read(mac) == FULL_MAC else "wrong",
                                   strays))
            print("     %d runs killed after 0 to %.1f ms: KEYS.MAC old %d times, new %d times, "
                  "the new one's start over the old %d times, at most %d temporary file left "
                  "at once" % (attempts, run_time * 1000, tally["old"], tally["new"],
                               tally["torn"], most_left))
            return problems
        finally:
            host_run.remove(directory)
            if copy is not None:
                host_run.remove(os.path.dirname(copy))
    check.__name__ = "killed while writing" + (" in place" if in_place else "")
    return check


# Beside KEYS.MAC, names of the temporary files' form and others near it:
# only those of the form, regular files that nobody holds, are removed.
OURS = ["KEYS.MAC.new-abcdef", "KEYS.MAC.new-XYZ019"]
NOT_OURS = ["KEYS.MAC.new-abcde", "KEYS.MAC.new-abcdefg", "KEYS.MAC.new-abc_ef",
            "KEYS.MAC.old-abcdef", "keys.mac.new-abcdef", "OTHER.MAC.new-abcdef",
            "KEYS.MAC.new-abcdef.bak", "XKEYS.MAC.new-abcdef"]


@in_scratch
def leftovers_removed_others_kept(program, directory):
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
    for name in OURS + NOT_OURS:
        host_run.write(os.path.join(directory, name), table.OLD)
    # Of the form, but no regular file: a directory, a link to a file of
    # the user's, a named pipe.
    os.mkdir(os.path.join(directory, "KEYS.MAC.new-dir000"))
    host_run.write(os.path.join(directory, "precious"), table.OLD)
    os.symlink("precious", os.path.join(directory, "KEYS.MAC.new-link00"))
    os.mkfifo(os.path.join(directory, "KEYS.MAC.new-fifo00"))
    got = outcome(program, directory)
    kept = sorted(["KEYS.MAC", "KEYS.TXT", "precious", "KEYS.MAC.new-dir000",
                   "KEYS.MAC.new-link00", "KEYS.MAC.new-fifo00"] + NOT_OURS)
    problems = expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC, kept)
    for name in NOT_OURS + ["precious"]:
        if host_run.read(os.path.join(directory, name)) != table.OLD:
            problems.append("%s changed" % name)
    return problems


@in_scratch
def leftover_of_a_run_at_work_stays(program, directory):
    """A temporary file held locked, as a run at work holds its own, stays;
    once the lock is let go, the next run removes it."""
    host_run.write(os.path.join(directory, "KEYS.TXT"), EXAMPLE)
    held = os.path.join(directory, "KEYS.MAC.new-atwork")
    host_run.write(held, b"half")
    with open(held, "rb") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        got = outcome(program, directory)
        problems = expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                          ["KEYS.MAC", "KEYS.MAC.new-atwork", "KEYS.TXT"])
    got = outcome(program, directory)
    return problems + expect(got, 0, table.DONE.encode(), b"", table.TWO_DEFINITIONS_MAC,
                             ["KEYS.MAC", "KEYS.TXT"])


@in_scratch
def runs_at_once_in_one_directory(program, directory):
    """Eight runs at a time, 200 in all, in one directory, with leftovers of
    killed runs among them: no run removes the temporary file of another
    (its rename would fail), each completes, and none is left at the end."""
    host_run.write(os.path.join(directory, "KEYS.TXT"), table.FULL_TXT)
    problems = []
    failed = 0
    for round_number in range(25):
        host_run.write(os.path.join(directory, "KEYS.MAC.new-kill%02d" % round_number), b"x")
        children = [subprocess.Popen([program], cwd=directory, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    for _ in range(8)]
        for child in children:
            out, err = child.communicate()
            if (child.returncode, out, err) != (0, table.DONE.encode(), b""):
                failed += 1
                if failed <= 3:
                    problems.append("round %d: status %d, stderr %r"
                                    % (round_number, child.returncode, err))
    if failed:
        problems.append("%d of 200 runs failed" % failed)
    got = outcome(program, directory)
    return problems + expect(got, 0, table.DONE.encode(), b"", FULL_MAC,
                             ["KEYS.MAC", "KEYS.TXT"])


CHECKS = [full_disk_case(limit) for limit in (0, 4, 10, 11, 23, 24)] + [
    full_text_disk_case(limit) for limit in (3, 6, 8192, len(FULL_MAC) - 1)] + [
    small_disk_case("small disk full, a free inode", False),
    small_disk_case("small disk full, no inode left", True),
    killed_case(False, 300),
    unreadable_keys_txt, keys_txt_is_a_directory, read_error,
    read_only_directory_writable_file, read_only_directory_no_file,
    in_place_old_file_larger_than_any_keys_mac, a_directory_that_cannot_be_read,
    a_named_pipe_as_keys_mac,
    replaced_file_keeps_mode_and_link,
] + IN_PLACE_LIMITS + [
    in_place_small_disk,
    killed_case(True, 200),
    leftovers_removed_others_kept, leftover_of_a_run_at_work_stays,
    runs_at_once_in_one_directory,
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
