"""Faults of the host system under real conditions: a full disk through the
file-size limit, files and directories the user may not read or write, a
read that fails.

usage: host_faults.py PROGRAM
"""

import os
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import end_to_end_cases as table  # noqa: E402
import host_run  # noqa: E402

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


CHECKS = [full_disk_case(limit) for limit in (0, 4, 10, 11, 23, 24)] + [
    unreadable_keys_txt, keys_txt_is_a_directory, read_error,
    read_only_directory_writable_file, read_only_directory_no_file,
    replaced_file_keeps_mode_and_link,
]


def main():
    program = os.path.abspath(sys.argv[1])
    report = host_run.Report()
    for check in CHECKS:
        report.check(check.__name__.replace("_", " "), check(program))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
