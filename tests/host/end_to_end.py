"""Runs every end-to-end case against the host build of keycomp.

usage: end_to_end.py PROGRAM
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "cases"), os.path.join(HERE, "..", "support")]

import end_to_end_cases as table  # noqa: E402
import host_run  # noqa: E402
from report import Report  # noqa: E402


def run_case(program, case):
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
                os.chmod(mac, 0o444)
        status, out, err = host_run.run(program, directory, case.args,
                                        unprivileged=case.mac_read_only)
        problems = []
        if status != case.status:
            problems.append("status %d, expected %d" % (status, case.status))
        if out != case.stdout.encode():
            problems.append("stdout %r, expected %r" % (out, case.stdout))
        if err != case.stderr.encode():
            problems.append("stderr %r, expected %r" % (err, case.stderr))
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
        if case.keys_txt is not None and host_run.read(txt) != case.keys_txt:
            problems.append("KEYS.TXT changed")
        left = sorted(set(os.listdir(directory)) - {"KEYS.TXT", "KEYS.MAC"})
        if left:
            problems.append("left behind: %s" % left)
        return problems
    finally:
        host_run.remove(directory)


def main():
    program = os.path.abspath(sys.argv[1])
    report = Report()
    for case in table.CASES:
        report.check(case.name, run_case(program, case))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
