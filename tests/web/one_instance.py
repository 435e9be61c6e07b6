"""The page's compile over one instance of each module kept from run to
run, against the host keycomp: every case of the end-to-end table that
compiles a KEYS.TXT, compiled one after another through the same instances
(in order, reversed, and after a run that traps), must give keycomp's
status, message and KEYS.MAC byte for byte, whatever ran before it. The
stack pointer must stand where it stood after every run, also one that
ended through exit; the trap alone makes a fresh instance.

usage: one_instance.py ONE_INSTANCE_NODE.MJS KEYCOMP.WASM KEYDUMP.WASM KEYCOMP

Without Node the test is skipped (exit status 77).
"""

import json
import os
import shutil
import subprocess
import sys

import end_to_end_cases as table
import host_run
from report import Report


def cases():
    """The cases whose run is the page's: a KEYS.TXT, no arguments, and a
    KEYS.MAC that can be written."""
    for case in table.CASES:
        if case.keys_txt is not None and not case.args and not case.mac_read_only \
                and not case.mac_is_directory:
            yield case


def host(keycomp, case, directory):
    """keycomp's status, what it printed and the KEYS.MAC it wrote (None
    when it failed)."""
    for name in os.listdir(directory):
        os.remove(os.path.join(directory, name))
    host_run.write(os.path.join(directory, "KEYS.TXT"), case.keys_txt)
    run = subprocess.run([keycomp], cwd=directory, capture_output=True)
    mac = os.path.join(directory, "KEYS.MAC")
    written = host_run.read(mac) if run.returncode == 0 else None
    return run.returncode, run.stdout + run.stderr, written


def main():
    node = shutil.which("node")
    if node is None:
        print("SKIPPED: the page's compile is not tested under Node: not installed: node "
              "(apt-get install nodejs)")
        return 77
    script, keycomp_wasm, keydump_wasm, keycomp = (os.path.abspath(p) for p in sys.argv[1:5])
    report = Report()
    directory = host_run.scratch_directory()
    try:
        expected = {}
        listed = []
        for case in cases():
            status, printed, mac = host(keycomp, case, directory)
            expected[case.name] = (status, mac)
            listed.append({"name": case.name, "txt": case.keys_txt.hex(), "printed": printed.hex()})
        with open(os.path.join(directory, "cases.json"), "w") as f:
            json.dump(listed, f)
        run = subprocess.run([node, script, keycomp_wasm, keydump_wasm,
                              os.path.join(directory, "cases.json")],
                             capture_output=True, text=True)
        if run.returncode != 0:
            report.check("the compiles ran", [run.stderr[-2000:]])
            return report.finish()
        got = json.loads(run.stdout)
    finally:
        host_run.remove(directory)

    for result in got["results"]:
        status, mac = expected[result["name"]]
        problems = []
        if result["status"] != status:
            problems.append("status %d, keycomp gives %d" % (result["status"], status))
        if not result["printedSame"]:
            problems.append("message %r is not keycomp's" % result["printed"])
        want = mac.hex() if mac is not None else None
        if result["mac"] != want:
            problems.append("KEYS.MAC %.120s, keycomp writes %.120s" % (result["mac"], want))
        if (result["keys"] is None) != (mac is None):
            problems.append("the keyboard: %r keys" % result["keys"])
        report.check("%s: %s" % (result["pass"], result["name"]), problems)

    moved = [s for s in got["stacks"] if s != got["stackBefore"]]
    report.check("the stack pointer stands where it stood after every run, one that exits too",
                 ["%d runs left it elsewhere (%r, not %d)" % (len(moved), moved[:3], got["stackBefore"])]
                 if moved else [])
    report.check("one instance of each module serves every compile; a trap alone makes a fresh one",
                 [] if (got["trapped"] == "RuntimeError" and got["instancesBeforeTrap"] == 2
                        and got["instances"] == 3)
                 else ["trapped %r; instances %d before the trap, %d after"
                       % (got["trapped"], got["instancesBeforeTrap"], got["instances"])])
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
