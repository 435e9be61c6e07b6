"""Systematic faults: every system call of a full run of keycomp fails once.

A counting run, with the interposer fail_nth loaded, lists the calls the
program makes. Then, for every k from 1 to the last, a fresh run has call k
fail (EIO) and must end either with the message that call's failure calls
for, exit status 1, the old KEYS.MAC byte for byte and no temporary file,
or, where the program does not examine the call (closing the input, giving
the new file the old one's mode, printing the completion message), with the
complete new KEYS.MAC. A second pass kills the process right after each call
k: KEYS.MAC is then the old file or the complete new one, and the next run,
with whatever the killed one left behind, compiles as usual. A third pass
interrupts each call that the program restarts after a signal (EINTR): the
run must complete as if nothing had happened.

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
COMPLETES = "completes"
TEMPORARY = re.compile(r"^KEYS\.MAC\.new-[A-Za-z0-9]{6}$")

# What the failure of each call gives, by call and the file it concerns:
# "input" KEYS.TXT, "target" KEYS.MAC, "temporary" the new file beside it,
# "directory" the directory that holds it, "stdout" the console.
OUTCOMES = {
    ("open", "input"): OPEN_ERROR,
    ("fstat", "input"): OPEN_ERROR,
    ("read", "input"): READ_ERROR,
    ("close", "input"): COMPLETES,
    ("lstat", "target"): WRITE_ERROR,     # what KEYS.MAC is, or whether it is there
    ("readlink", "target"): WRITE_ERROR,
    ("faccessat", "target"): WRITE_ERROR, # can the existing file be written?
    ("open", "temporary"): WRITE_ERROR,   # creating the new file beside it
    ("fchmod", "temporary"): COMPLETES,   # the new file keeps the bits it was made with
    ("write", "temporary"): WRITE_ERROR,
    ("fsync", "temporary"): WRITE_ERROR,
    ("close", "temporary"): WRITE_ERROR,
    ("rename", "temporary"): WRITE_ERROR,
    ("write", "stdout"): COMPLETES,
}


# The calls the program restarts when a signal interrupts them.
RESTARTED = {("open", "input"), ("read", "input"), ("write", "temporary"), ("write", "stdout")}
EINTR = 4


def role(name):
    name = name.split(" ")[0]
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
    def __init__(self, name, keys_txt, old_mac, new_mac):
        self.name = name
        self.keys_txt = keys_txt
        self.old_mac = old_mac
        self.new_mac = new_mac

    def prepare(self, directory):
        host_run.write(os.path.join(directory, "KEYS.TXT"), self.keys_txt)
        if self.old_mac is not None:
            host_run.write(os.path.join(directory, "KEYS.MAC"), self.old_mac)
            os.chmod(os.path.join(directory, "KEYS.MAC"), 0o640)


SCENARIOS = [
    # Two reads of KEYS.TXT and more: the largest text there is.
    Scenario("full text over an old KEYS.MAC", table.FULL_TXT, table.OLD,
             table.entry(0x1E61, 0) + table.MARKER + table.FULL_TEXT),
    Scenario("no old KEYS.MAC", table.crlf("F1\ndir\n}\nctrl a\nab\nc\n}\n"), None,
             table.TWO_DEFINITIONS_MAC),
]


def run(program, interposer, directory, log, **settings):
    env = dict(os.environ, LD_PRELOAD=interposer, KEYCOMP_OP_LOG=log)
    # A sanitized build would refuse a library loaded ahead of its runtime.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    for key, value in settings.items():
        env["KEYCOMP_" + key] = str(value)
    return host_run.run(program, directory, env=env)


def state(directory):
    mac = os.path.join(directory, "KEYS.MAC")
    content = host_run.read(mac) if os.path.isfile(mac) else None
    return content, sorted(os.listdir(directory))


def check_failed_call(program, interposer, scenario, k, expected_calls, interrupted=False):
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        settings = {"FAIL_AT": k}
        if interrupted:
            settings["FAIL_ERRNO"] = EINTR
        status, out, err = run(program, interposer, directory, log, **settings)
        calls, failed = read_log(log)
        mac, names = state(directory)
        call = expected_calls[k - 1]
        problems = []
        if failed != k or calls[:k] != expected_calls[:k]:
            problems.append("the run did not make the same calls up to call %d" % k)
        outcome = COMPLETES if interrupted else OUTCOMES.get(call)
        if outcome is None:
            problems.append("no outcome known for %s of %s" % call)
        elif outcome == COMPLETES:
            lost = call == ("write", "stdout") and not interrupted
            stdout = b"" if lost else table.DONE.encode()
            if (status, out, err) != (0, stdout, b""):
                problems.append("status %d, stdout %r, stderr %r; expected a completed run"
                                % (status, out, err))
            if mac != scenario.new_mac:
                problems.append("KEYS.MAC is not the new file")
            if names != ["KEYS.MAC", "KEYS.TXT"]:
                problems.append("files %s" % names)
        else:
            if (status, out, err) != (1, b"", outcome.encode()):
                problems.append("status %d, stdout %r, stderr %r; expected %r"
                                % (status, out, err, outcome))
            if mac != scenario.old_mac:
                problems.append("KEYS.MAC is not the old file")
            expected_names = ["KEYS.TXT"] + (["KEYS.MAC"] if scenario.old_mac else [])
            if names != sorted(expected_names):
                problems.append("files %s" % names)
        return problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


def check_killed_after(program, interposer, scenario, k):
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        status, out, err = run(program, interposer, directory, log, KILL_AT=k)
        problems = []
        if status != -9:
            problems.append("status %d, expected death by SIGKILL" % status)
        mac, names = state(directory)
        if mac != scenario.old_mac and mac != scenario.new_mac:
            problems.append("KEYS.MAC is neither the old nor the new file")
        left = [n for n in names if n not in ("KEYS.MAC", "KEYS.TXT")]
        if any(not TEMPORARY.match(n) for n in left):
            problems.append("left behind: %s" % left)
        # The next run is not troubled by what the killed one left.
        status, out, err = host_run.run(program, directory)
        mac, names = state(directory)
        if (status, out, err) != (0, table.DONE.encode(), b"") or mac != scenario.new_mac:
            problems.append("the next run: status %d, stderr %r, %s KEYS.MAC"
                            % (status, err, "new" if mac == scenario.new_mac else "wrong"))
        if sorted(n for n in names if n not in ("KEYS.MAC", "KEYS.TXT")) != left:
            problems.append("the next run changed what was left: %s" % names)
        return problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


# What must happen to the new file, in this order, before it takes the
# place of the old: its last write, its sync to the disk, its close.
DURABLE = [("write", "temporary"), ("fsync", "temporary"), ("close", "temporary"),
           ("rename", "temporary")]


def durable_before_rename(calls):
    """The new file written, synced and closed, each step after the one
    before, and only then renamed over KEYS.MAC."""
    last = {call: i for i, call in enumerate(calls)}
    missing = [call for call in DURABLE if call not in last]
    if missing:
        return ["no %s" % " and no ".join("%s of %s" % call for call in missing)]
    order = [last[call] for call in DURABLE]
    if order != sorted(order) or calls[order[1]:].count(("write", "temporary")):
        return ["the new file is not written, synced and closed before the rename: %s"
                % " ".join("%s(%s)" % call for call in calls)]
    return []


def counting_run(program, interposer, scenario):
    directory = host_run.scratch_directory()
    log = os.path.join(host_run.scratch_directory(), "log")
    try:
        scenario.prepare(directory)
        status, out, err = run(program, interposer, directory, log)
        calls, _ = read_log(log)
        problems = []
        mac, names = state(directory)
        if (status, out, err) != (0, table.DONE.encode(), b"") or mac != scenario.new_mac:
            problems.append("the run without faults: status %d, stderr %r" % (status, err))
        if not calls:
            problems.append("no calls counted: is the interposer loaded?")
        problems += durable_before_rename(calls)
        return calls, problems
    finally:
        host_run.remove(directory)
        host_run.remove(os.path.dirname(log))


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
                         check_killed_after(program, interposer, scenario, k))
            if calls[k - 1] in RESTARTED:
                report.check(name + " is interrupted",
                             check_failed_call(program, interposer, scenario, k, calls,
                                               interrupted=True))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
