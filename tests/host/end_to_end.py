"""Runs every end-to-end case against the host build of keycomp, or against
keycomp.exe under Wine.

usage: end_to_end.py PROGRAM
       end_to_end.py --wine PREFIX HOLD_OPEN.EXE KEYCOMP.EXE
       end_to_end.py --node KEYCOMP_NODE.MJS KEYCOMP.WASM

Under Wine, console text is compared with CR LF line ends, and the cases
only Windows has run too: KEYS.MAC held open by another program
(HOLD_OPEN.EXE) and a hidden system KEYS.MAC. Without Wine the test is skipped
(exit status 77).

Under Node, keycomp.wasm runs as a program through KEYCOMP_NODE.MJS, over
the files of its directory; without Node the test is skipped.
"""

import os
import re
import shutil
import sys

import end_to_end_cases as table
import host_run
from host_faults import NOT_OURS, OURS, small_disk_case
from report import Report

NEW_MAC = bytes.fromhex("00 3B 00 00 00 00 78 0D 0A 00")

# Cases only Windows has, each with how KEYS.MAC stands during the run: held
# open by another program with the sharing given, or hidden and system.
WINDOWS_CASES = [
    (table.fails("KEYS.MAC held open without sharing", table.crlf("F1\nx\n}\n"),
                 "Write error on KEYS.MAC"), {"hold": "none"}),
    (table.fails("KEYS.MAC held open, not to be replaced", table.crlf("F1\nx\n}\n"),
                 "Write error on KEYS.MAC"), {"hold": "read-write"}),
    (table.ok("a hidden system KEYS.MAC is replaced and keeps both", table.crlf("F1\nx\n}\n"),
              NEW_MAC, old_mac=table.OLD), {"hidden": True}),
]


class Windows:
    """Runs keycomp.exe under Wine."""

    def __init__(self, wine, hold_open):
        self.wine = wine
        self.hold_open = hold_open

    def run(self, program, directory, case, hold=None):
        if hold is None:
            return self.wine.run(program, directory, case.args)
        return self.wine.run(self.hold_open, directory,
                             [hold, "KEYS.MAC", self.wine.path(program), *case.args])

    def attributes(self, directory, changes=()):
        """The attribute letters of KEYS.MAC, after each of `changes` (+h,
        say) in turn."""
        for change in changes:
            self.wine.run("cmd", directory, ["/c", "attrib", change, "KEYS.MAC"])
        status, out, _ = self.wine.run("cmd", directory, ["/c", "attrib", "KEYS.MAC"])
        lines = out.decode("latin-1").strip().splitlines()
        if status != 0 or not lines:
            return None
        return "".join(sorted(lines[-1].split("Z:")[0].replace(" ", "")))


def run_case(program, case, windows=None, hold=None, hidden=False, interpreter=()):
    directory = host_run.scratch_directory()
    try:
        txt = os.path.join(directory, "KEYS.TXT")
        mac = os.path.join(directory, "KEYS.MAC")
        if case.keys_txt is not None:
            host_run.write(txt, case.keys_txt)
        if case.mac_is_directory:
            os.mkdir(mac)
        if case.old_mac is not None:
            host_run.write(mac, case.old_mac)
            if case.mac_read_only:
                # Under Wine a file without write permission has the
                # read-only attribute.
                os.chmod(mac, 0o444)
        problems = []
        kept = "AHS"
        if hidden and windows.attributes(directory, ["+h", "+s"]) != kept:
            problems.append("KEYS.MAC could not be made hidden and system")
        if windows is None:
            status, out, err = host_run.run(program, directory, case.args,
                                            unprivileged=case.mac_read_only,
                                            interpreter=interpreter)
        else:
            status, out, err = windows.run(program, directory, case, hold)
        crlf = windows is not None
        if status != case.status:
            problems.append("status %d, expected %d" % (status, case.status))
        for stream, got, text in (("stdout", out, case.stdout), ("stderr", err, case.stderr)):
            if got != host_run.console(text, crlf):
                problems.append("%s %r, expected %r" % (stream, got, host_run.console(text, crlf)))
        expected = case.old_mac if case.keys_mac is table.UNCHANGED else case.keys_mac
        if case.mac_is_directory:
            if not os.path.isdir(mac):
                problems.append("the directory KEYS.MAC is gone")
        elif expected is None:
            if os.path.lexists(mac):
                problems.append("KEYS.MAC exists")
        elif not os.path.isfile(mac):
            problems.append("no KEYS.MAC")
        else:
            got = host_run.read(mac)
            if got != expected:
                problems.append("KEYS.MAC %s, expected %s" % (got[:64].hex(" "), expected[:64].hex(" ")))
        if hidden and windows.attributes(directory) != kept:
            problems.append("KEYS.MAC lost an attribute: %s" % windows.attributes(directory))
        if case.keys_txt is not None and host_run.read(txt) != case.keys_txt:
            problems.append("KEYS.TXT changed")
        left = sorted(set(os.listdir(directory)) - {"KEYS.TXT", "KEYS.MAC"})
        if left:
            problems.append("left behind: %s" % left)
        return problems
    finally:
        host_run.remove(directory)


# One call from the program into KERNEL32 in Wine's relay trace: the thread,
# the function and its arguments.
RELAY_CALL = re.compile(r"^([0-9a-f]+):Call KERNEL32\.(\w+)\((.*)\) ret=")


def replaced_in_order(program, windows):
    """The calls that replace KEYS.MAC, as Wine's relay trace shows them:
    the new file created beside it, written and flushed to the disk, and
    only then, still open, moved over it in one rename that replaces it and
    returns once that is on the disk (MOVEFILE_REPLACE_EXISTING |
    MOVEFILE_WRITE_THROUGH, 9), and closed."""
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.TXT"), table.EIGHT_LINES)
        host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
        status, _, trace = windows.wine.run(program, directory, env={"WINEDEBUG": "+relay"})
        if status != 0 or host_run.read(os.path.join(directory, "KEYS.MAC")) != table.EIGHT_LINES_MAC:
            return ["status %d or KEYS.MAC not written" % status]
        calls = [match.groups() for match in map(RELAY_CALL.match, trace.decode("latin-1").splitlines())
                 if match and match.group(2) in ("CreateFileW", "WriteFile", "FlushFileBuffers",
                                                 "CloseHandle", "MoveFileExW")]
        created = [i for i, (_, name, arguments) in enumerate(calls)
                   if name == "CreateFileW" and 'L"KEYS.MAC.new-' in arguments]
        if len(created) != 1:
            return ["the new file is created %d times" % len(created)]
        thread = calls[created[0]][0]
        order = [(name, arguments.split(",")[0]) for t, name, arguments in calls[created[0] + 1:]
                 if t == thread]
        flushed = [i for i, (name, _) in enumerate(order) if name == "FlushFileBuffers"]
        if len(flushed) != 1:
            return ["FlushFileBuffers called %d times: %s" % (len(flushed), order)]
        flush = flushed[0]
        handle = order[flush][1]
        problems = []
        writes = order[:flush]
        if not writes or any(call != ("WriteFile", handle) for call in writes):
            problems.append("not only writes to the new file before the flush: %s" % order)
        if ([name for name, _ in order[flush + 1:flush + 2]] != ["MoveFileExW"]
                or order[flush + 2:flush + 3] != [("CloseHandle", handle)]):
            problems.append("the flush is not followed by the rename and the close: %s" % order)
        moves = [arguments for t, name, arguments in calls if t == thread and name == "MoveFileExW"]
        if len(moves) != 1 or not re.search(r'"KEYS\.MAC\.new-\w+",\w+ L"KEYS\.MAC",00000009$',
                                            moves[0]):
            problems.append("the rename is not one replacing, write-through move: %s" % moves)
        return problems
    finally:
        host_run.remove(directory)


def leftovers(program, windows):
    """Files a killed run left beside KEYS.MAC are removed; names near
    theirs stay, and so does one that a run at work holds open (as
    HOLD_OPEN.EXE holds it, as a run does: for writing, sharing delete
    only); once that is let go, the next run removes it."""
    # Names differ only in case on Windows: keys.mac.new-abcdef is of the
    # temporary naming there.
    not_ours = [name for name in NOT_OURS if name.upper() != "KEYS.MAC.NEW-ABCDEF"]
    directory = host_run.scratch_directory()
    try:
        host_run.write(os.path.join(directory, "KEYS.TXT"), table.crlf("F1\nx\n}\n"))
        host_run.write(os.path.join(directory, "KEYS.MAC"), table.OLD)
        for name in OURS + not_ours + ["KEYS.MAC.new-atwork"]:
            host_run.write(os.path.join(directory, name), table.OLD)
        os.mkdir(os.path.join(directory, "KEYS.MAC.new-dir000"))
        # A read-only file is the user's to keep, whatever its name.
        host_run.write(os.path.join(directory, "KEYS.MAC.new-rdonly"), table.OLD)
        os.chmod(os.path.join(directory, "KEYS.MAC.new-rdonly"), 0o444)
        problems = []
        status, _, err = windows.wine.run(windows.hold_open, directory,
                                          ["delete", "KEYS.MAC.new-atwork",
                                           windows.wine.path(program)])
        kept = sorted(["KEYS.MAC", "KEYS.TXT", "KEYS.MAC.new-dir000", "KEYS.MAC.new-rdonly"] +
                      not_ours)
        names = sorted(os.listdir(directory))
        if status != 0 or names != sorted(kept + ["KEYS.MAC.new-atwork"]):
            problems.append("status %d, stderr %r, files %s" % (status, err, names))
        if host_run.read(os.path.join(directory, "KEYS.MAC")) != NEW_MAC:
            problems.append("KEYS.MAC is not the new file")
        status, _, err = windows.wine.run(program, directory)
        names = sorted(os.listdir(directory))
        if status != 0 or names != kept:
            problems.append("the next run: status %d, stderr %r, files %s" % (status, err, names))
        return problems
    finally:
        host_run.remove(directory)


def main():
    report = Report()
    if sys.argv[1] == "--node":
        node = shutil.which("node")
        if node is None:
            print("SKIPPED: keycomp.wasm is not tested under Node: not installed: node "
                  "(apt-get install nodejs)")
            return host_run.Wine.SKIPPED
        script, program = (os.path.abspath(path) for path in sys.argv[2:4])
        # The read-only cases run as an unprivileged user, who may not
        # reach a source tree that only its owner can read: the script
        # and the module it imports run from a copy anyone can read.
        # The copy keeps the two files where they stand in the source tree,
        # tests/web and site/page, for the import between them.
        reachable = host_run.scratch_directory()
        try:
            top = os.path.join(os.path.dirname(script), "..", "..")
            for folder, name in (("tests/web", script), ("site/page", "site/page/programs.mjs")):
                os.makedirs(os.path.join(reachable, folder))
                os.chmod(os.path.join(reachable, folder.split("/")[0]), 0o755)
                os.chmod(os.path.join(reachable, folder), 0o755)
                shutil.copy(os.path.join(top, name), os.path.join(reachable, folder))
            copy = os.path.join(reachable, "tests", "web", os.path.basename(script))
            for case in table.CASES:
                report.check(case.name, run_case(program, case, interpreter=[node, copy]))
        finally:
            host_run.remove(reachable)
        return report.finish()
    if sys.argv[1] != "--wine":
        program = os.path.abspath(sys.argv[1])
        for case in table.CASES:
            report.check(case.name, run_case(program, case))
        return report.finish()

    missing = host_run.Wine.missing()
    if missing:
        print("SKIPPED: keycomp.exe is not tested under Wine: %s" % missing)
        return host_run.Wine.SKIPPED
    prefix, hold_open, program = sys.argv[2:5]
    windows = Windows(host_run.Wine(prefix), os.path.abspath(hold_open))
    program = os.path.abspath(program)
    for case in table.CASES:
        report.check(case.name, run_case(program, case, windows))
    for case, how in WINDOWS_CASES:
        report.check(case.name, run_case(program, case, windows, **how))
    report.check("KEYS.MAC written, flushed, replaced, then closed",
                 replaced_in_order(program, windows))
    report.check("files killed runs left are removed, others stay", leftovers(program, windows))
    full_disk = small_disk_case("a full disk", False, lambda p, d: windows.wine.run(p, d),
                                host_run.console("Write error on KEYS.MAC\n", True))
    problems = full_disk(program)
    if problems is None:
        print("skip a full disk (no file system can be mounted here)")
    else:
        report.check("a full disk", problems)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
