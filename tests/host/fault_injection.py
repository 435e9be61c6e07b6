"""Systematic faults: every system call of a full run of keycomp fails once.

A counting run, with the interposer fail_nth loaded, lists the calls the
program makes. Then, for every k from 1 to the last, a fresh run has call k
fail (EIO) and must end either with the message that call's failure calls
for, exit status 1, the old KEYS.MAC byte for byte and no temporary file,
or, where the program does not examine the call (closing the input, giving
the new file the old one's mode, printing the completion message), with the
complete new KEYS.MAC. A second pass kills the process right after each call
k: KEYS.MAC is then the old file or the complete new one, and the next run
compiles as usual and removes the temporary file the killed one left. A
third pass interrupts each call that the program restarts after a signal
(EINTR): the run must complete as if nothing had happened.

The scenarios include a file a killed run left beside KEYS.MAC, which a run
removes on its way, and KEYS.MAC written in place by an unprivileged user in
a directory that takes no new file, where a failure puts the old content
back and a second fault in that is said.

usage: fault_injection.py PROGRAM INTERPOSER
"""

import os
import re
import sys

import end_to_end_cases as table
import host_run
from report import Report

OPEN_ERROR = "Unable to open input file KEYS.TXT\n"
READ_ERROR = "Read error on KEYS.TXT\n"
WRITE_ERROR = "Write error on KEYS.MAC\n"
NOT_KEPT = WRITE_ERROR + "The old KEYS.MAC could not be kept\n"
COMPLETES = "completes"
# The run completes, but the file a killed run left stays where it was.
LEFTOVER_STAYS = "completes, the leftover stays"
# The new KEYS.MAC is in place, but the rename may not be on the disk.
NOT_DURABLE = "write error, the new file in place"
TEMPORARY = re.compile(r"^KEYS\.MAC\.new-[A-Za-z0-9]{6}$")
LEFTOVER = "KEYS.MAC.new-Left01"

# What the failure of each call gives, by call and the file it concerns:
# "input" KEYS.TXT, "target" KEYS.MAC, "temporary" the new file beside it,
# "lock" the descriptor that holds its lock, "leftover" one that a killed
# run left, "directory" the directory that holds them, "stdout" the console.
OUTCOMES = {
    ("open", "input"): OPEN_ERROR,
    ("fstat", "input"): OPEN_ERROR,
    ("read", "input"): READ_ERROR,
    ("close", "input"): COMPLETES,
    ("lstat", "target"): WRITE_ERROR,     # what KEYS.MAC is, or whether it is there
    ("readlink", "target"): WRITE_ERROR,
    ("faccessat", "target"): WRITE_ERROR, # can the existing file be written?
    ("open", "directory"): WRITE_ERROR,   # it can be neither searched nor synced
    ("getdents64", "directory"): LEFTOVER_STAYS,  # the search for leftovers
    ("openat", "leftover"): LEFTOVER_STAYS,
    ("fstat", "leftover"): LEFTOVER_STAYS,
    ("flock", "leftover"): LEFTOVER_STAYS,  # as if a run at work held it
    ("fstatat", "leftover"): LEFTOVER_STAYS,
    ("unlinkat", "leftover"): LEFTOVER_STAYS,
    ("close", "leftover"): COMPLETES,
    ("open", "temporary"): WRITE_ERROR,   # creating the new file beside it
    ("flock", "temporary"): COMPLETES,    # as on a file system without locks
    ("fstat", "temporary"): WRITE_ERROR,  # is the locked file still the named one?
    ("lstat", "temporary"): WRITE_ERROR,
    ("fcntl", "temporary"): WRITE_ERROR,  # the descriptor that keeps the lock
    ("fchmod", "temporary"): COMPLETES,   # the new file keeps the bits it was made with
    ("write", "temporary"): WRITE_ERROR,
    ("fsync", "temporary"): WRITE_ERROR,
    ("close", "temporary"): WRITE_ERROR,
    ("rename", "temporary"): WRITE_ERROR,
    ("close", "lock"): COMPLETES,
    ("fsync", "directory"): NOT_DURABLE,
    ("close", "directory"): COMPLETES,
    # In place: the old content read, the new written over it in one write,
    # a longer old file cut, the file synced and closed.
    ("open", "target"): WRITE_ERROR,
    ("read", "target"): WRITE_ERROR,
    ("pwrite", "target"): WRITE_ERROR,
    ("ftruncate", "target"): WRITE_ERROR,
    ("fsync", "target"): WRITE_ERROR,
    ("close", "target"): WRITE_ERROR,
    ("write", "stdout"): COMPLETES,
}


# The calls the program restarts when a signal interrupts them.
RESTARTED = {("open", "input"), ("read", "input"), ("flock", "temporary"),
             ("write", "temporary"), ("read", "target"), ("pwrite", "target"),
             ("write", "stdout")}
EINTR = 4
# Failures that are no fault: a file system that cannot sync a directory
# says so with EINVAL, and the run completes.
HARMLESS = {("fsync", "directory"): ("EINVAL", 22)}


def role(name):
    name = name.split(" ")[0]
    if name.startswith("lock:"):
        return "lock"
    if name.startswith("./") and TEMPORARY.match(name[2:]):
        return "leftover"
    if name == "KEYS.TXT":
        return "input"
    if name == "KEYS.MAC":
        return "target"
    if TEMPORARY.match(name):
        return "temporary"
    if name == ".":
        return "directory"
    if name == "<stdout>":
        return "stdout"
    return name


def read_log(path):
    """The calls of a run: (call, role) for each, and the number failed."""
    calls = []
    failed = None
    if not os.path.exists(path):
        return calls, failed
    for line in host_run.read(path).decode().splitlines():
        number, call, rest = line.split(" ", 2)
        if rest.endswith(" failed"):
            failed = int(number)
            rest = rest[:-len(" failed")]
        calls.append((call, role(rest)))
    return calls, failed


class Scenario:
    """`in_place`: an unprivileged user's run in a directory that takes no
    new file, over a KEYS.MAC the user may write. `torn`: what KEYS.MAC is
    when the run is killed between writing the new content over the old and
    cutting the old file's rest, where the old is the longer."""

    def __init__(self, name, keys_txt, old_mac, new_mac, leftover=False, in_place=False,
                 torn=None):
        self.name = name
        self.keys_txt = keys_txt
        self.old_mac = old_mac
        self.new_mac = new_mac
        self.leftover = leftover
        self.in_place = in_place
        self.torn = torn

    def prepare(self, directory):
        host_run.write(os.path.join(directory, "KEYS.TXT"), self.keys_txt)
        if self.old_mac is not None:
            host_run.write(os.path.join(directory, "KEYS.MAC"), self.old_mac)
            os.chmod(os.path.join(directory, "KEYS.MAC"), 0o666 if self.in_place else 0o640)
        if self.leftover:
            host_run.write(os.path.join(directory, LEFTOVER), table.OLD[:100])
        if self.in_place and host_run.running_as_root():
            host_run.give_to_unprivileged(directory)
            os.chmod(directory, 0o555)

    def names(self, leftover_stays=False):
        """The names in the directory once a run has ended."""
        names = ["KEYS.TXT"] + (["KEYS.MAC"] if self.old_mac is not None else [])
        return sorted(names + ([LEFTOVER] if leftover_stays and self.leftover else []))


FULL_MAC = table.entry(0x1E61, 0) + table.MARKER + table.FULL_TEXT  # 16,390 bytes
EXAMPLE = table.crlf("F1\ndir\n}\nctrl a\nab\nc\n}\n")

SCENARIOS = [
    # Two reads of KEYS.TXT and more: the largest text there is.
    Scenario("full text over an old KEYS.MAC", table.FULL_TXT, table.OLD, FULL_MAC),
    Scenario("no old KEYS.MAC", EXAMPLE, None, table.TWO_DEFINITIONS_MAC),
    Scenario("a file a killed run left beside KEYS.MAC", EXAMPLE, table.OLD,
             table.TWO_DEFINITIONS_MAC, leftover=True),
    Scenario("in place, a longer new file", table.FULL_TXT, table.OLD, FULL_MAC,
             in_place=True),
    Scenario("in place, a shorter new file", EXAMPLE, FULL_MAC, table.TWO_DEFINITIONS_MAC,
             in_place=True, torn=table.TWO_DEFINITIONS_MAC + FULL_MAC[24:]),
]


def run(program, interposer, directory, log, scenario, **settings):
    env = dict(os.environ, LD_PRELOAD=interposer, KEYCOMP_OP_LOG=log)
    # A sanitized build would refuse a library loaded ahead of its runtime.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    for key, value in settings.items():
        env["KEYCOMP_" + key] = str(value)
    if scenario.in_place and host_run.running_as_root():
        host_run.give_to_unprivileged(os.path.dirname(log))
    return host_run.run(program, directory, env=env, unprivileged=scenario.in_place)


def state(directory):
    mac = os.path.join(directory, "KEYS.MAC")
    content = host_run.read(mac) if os.path.isfile(mac) else None
    return content, sorted(os.listdir(directory))


def check_failed_call(program, interposer, scenario, k, expected_calls, harmless_errno=None,
                      also=None):
    """Call k fails; with `harmless_errno` (EINTR, or one of HARMLESS) in a
    way the run must get over; with `also`, that later call fails too, a
    second fault."""
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        settings = {"FAIL_AT": k}
        if harmless_errno is not None:
            settings["FAIL_ERRNO"] = harmless_errno
        if also is not None:
            settings["FAIL_ALSO"] = also
        status, out, err = run(program, interposer, directory, log, scenario, **settings)
        calls, failed = read_log(log)
        mac, names = state(directory)
        call = expected_calls[k - 1]
        problems = []
        if failed is None or failed < k or calls[:k] != expected_calls[:k]:
            problems.append("the run did not make the same calls up to call %d" % k)
        outcome = COMPLETES if harmless_errno is not None else OUTCOMES.get(call)
        if also is not None:
            outcome = NOT_KEPT
        # The file a killed run left is gone once its removal is done.
        leftover_gone = k > next((i + 1 for i, c in enumerate(expected_calls)
                                  if c == ("close", "leftover")), len(expected_calls) + 1)
        if outcome is None:
            problems.append("no outcome known for %s of %s" % call)
        elif outcome in (COMPLETES, LEFTOVER_STAYS):
            lost = call == ("write", "stdout") and harmless_errno is None
            stdout = b"" if lost else table.DONE.encode()
            if (status, out, err) != (0, stdout, b""):
                problems.append("status %d, stdout %r, stderr %r; expected a completed run"
                                % (status, out, err))
            if mac != scenario.new_mac:
                problems.append("KEYS.MAC is not the new file")
            stays = outcome == LEFTOVER_STAYS and scenario.leftover and not leftover_gone
            want = sorted(["KEYS.MAC", "KEYS.TXT"] + ([LEFTOVER] if stays else []))
            if names != want:
                problems.append("files %s, expected %s" % (names, want))
        else:
            message = WRITE_ERROR if outcome == NOT_DURABLE else outcome
            if (status, out, err) != (1, b"", message.encode()):
                problems.append("status %d, stdout %r, stderr %r; expected %r"
                                % (status, out, err, message))
            if outcome == NOT_DURABLE:
                if mac != scenario.new_mac:
                    problems.append("KEYS.MAC is not the new file")
            elif outcome != NOT_KEPT and mac != scenario.old_mac:
                problems.append("KEYS.MAC is not the old file")
            want = scenario.names(leftover_stays=not leftover_gone)
            if outcome == NOT_DURABLE:
                want = sorted(set(want) | {"KEYS.MAC"})
            if names != want:
                problems.append("files %s, expected %s" % (names, want))
        return problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


def check_killed_after(program, interposer, scenario, k, calls):
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        status, out, err = run(program, interposer, directory, log, scenario, KILL_AT=k)
        problems = []
        if status != -9:
            problems.append("status %d, expected death by SIGKILL" % status)
        mac, names = state(directory)
        # Killed between the write over the old content and the cut of its
        # rest, a run in place leaves both: what a kill can still do there.
        torn = scenario.torn is not None and calls[k - 1] == ("pwrite", "target")
        if torn:
            if mac != scenario.torn:
                problems.append("KEYS.MAC is not the new content followed by the old's rest")
        elif mac != scenario.old_mac and mac != scenario.new_mac:
            problems.append("KEYS.MAC is neither the old nor the new file")
        left = [n for n in names if n not in ("KEYS.MAC", "KEYS.TXT")]
        if any(not TEMPORARY.match(n) for n in left):
            problems.append("left behind: %s" % left)
        # The next run is not troubled by what the killed one left, and
        # removes it.
        status, out, err = host_run.run(program, directory, unprivileged=scenario.in_place)
        mac, names = state(directory)
        if (status, out, err) != (0, table.DONE.encode(), b"") or mac != scenario.new_mac:
            problems.append("the next run: status %d, stderr %r, %s KEYS.MAC"
                            % (status, err, "new" if mac == scenario.new_mac else "wrong"))
        if names != ["KEYS.MAC", "KEYS.TXT"]:
            problems.append("after the next run: %s" % names)
        return problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


# What must happen to the new file, in this order, before it takes the
# place of the old: its last write, its sync to the disk, its close; and
# after the rename the sync of the directory, which puts the rename itself
# on the disk.
DURABLE = [("write", "temporary"), ("fsync", "temporary"), ("close", "temporary"),
           ("rename", "temporary"), ("fsync", "directory")]
# In place: the one write over the old content, the cut of a longer old
# file's rest, the sync.
DURABLE_IN_PLACE = [("pwrite", "target"), ("fsync", "target"), ("close", "target")]


def durable_before_rename(calls, in_place):
    """The new file written, synced and closed, each step after the one
    before, and only then renamed over KEYS.MAC, and the rename synced."""
    durable = DURABLE_IN_PLACE if in_place else DURABLE
    last = {call: i for i, call in enumerate(calls)}
    missing = [call for call in durable if call not in last]
    if missing:
        return ["no %s" % " and no ".join("%s of %s" % call for call in missing)]
    order = [last[call] for call in durable]
    if order != sorted(order) or calls[order[1]:].count(durable[0]):
        return ["the new file is not written, synced and closed before the rename: %s"
                % " ".join("%s(%s)" % call for call in calls)]
    return []


def counting_run(program, interposer, scenario):
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        status, out, err = run(program, interposer, directory, log, scenario)
        calls, _ = read_log(log)
        problems = []
        mac, names = state(directory)
        if (status, out, err) != (0, table.DONE.encode(), b"") or mac != scenario.new_mac:
            problems.append("the run without faults: status %d, stderr %r" % (status, err))
        if names != ["KEYS.MAC", "KEYS.TXT"]:
            problems.append("the run without faults left %s" % names)
        if not calls:
            problems.append("no calls counted: is the interposer loaded?")
        problems += durable_before_rename(calls, scenario.in_place)
        return calls, problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


def second_faults(program, interposer, scenario, calls, report):
    """In place, each failure after the write over the old content, with
    the write that would put the old content back failing too: the
    message says that the old file could not be kept."""
    try:
        first = calls.index(("pwrite", "target"))
    except ValueError:
        return
    for k in range(first + 2, len(calls) + 1):
        if OUTCOMES.get(calls[k - 1]) != WRITE_ERROR:
            continue
        # Right after the failure come the reopening, where the file was
        # closed, and the write of the old content.
        also = k + (2 if calls[k - 1] == ("close", "target") else 1)
        report.check("%s: call %d of %d, %s of %s fails, and so does putting the old back"
                     % ((scenario.name, k, len(calls)) + calls[k - 1]),
                     check_failed_call(program, interposer, scenario, k, calls, also=also))


def main():
    program = os.path.abspath(sys.argv[1])
    interposer = os.path.abspath(sys.argv[2])
    report = Report()
    for scenario in SCENARIOS:
        calls, problems = counting_run(program, interposer, scenario)
        report.check("%s: %d calls: %s" % (scenario.name, len(calls),
                                          " ".join("%s(%s)" % c for c in calls)), problems)
        if problems:
            continue
        for k in range(1, len(calls) + 1):
            name = "%s: call %d of %d, %s of %s" % ((scenario.name, k, len(calls)) + calls[k - 1])
            report.check(name + " fails",
                         check_failed_call(program, interposer, scenario, k, calls))
            report.check(name + ", then SIGKILL",
                         check_killed_after(program, interposer, scenario, k, calls))
            if calls[k - 1] in RESTARTED:
                report.check(name + " is interrupted",
                             check_failed_call(program, interposer, scenario, k, calls,
                                               harmless_errno=EINTR))
            if calls[k - 1] in HARMLESS:
                word, number = HARMLESS[calls[k - 1]]
                report.check("%s fails with %s" % (name, word),
                             check_failed_call(program, interposer, scenario, k, calls,
                                               harmless_errno=number))
        if scenario.in_place:
            second_faults(program, interposer, scenario, calls, report)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
