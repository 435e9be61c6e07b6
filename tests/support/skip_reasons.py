"""The tests that will be skipped on this machine, and why: one line each,
NAME: REASON, from the runners' own checks. The configure step prints them,
so that the output of a test workflow says what did not run and why.

usage: skip_reasons.py [--dos] [--windows] [--web]
"""

import os
import shutil
import sys

# tests/dos, site/tests, tests/host, tests/cases and this folder on
# PYTHONPATH, as the configure step gives them.
import dos_end_to_end
import dosbox_x
import host_run
import keydump_dos
import page_test

EMULATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "site",
                        "node_modules", "emulators")


def web_reasons():
    node = None if shutil.which("node") else "not installed: node (apt-get install nodejs)"
    # The page's test runs without the DOS on the page, and says so.
    no_dos = None if os.path.isdir(EMULATOR) else \
        "its checks of the DOS on the page: not installed: the npm package emulators " \
        "(npm ci --prefix site)"
    return [("web_end_to_end", node), ("web_keydump", node), ("web_one_instance", node),
            ("web_page", page_test.missing() or no_dos)]


def reasons(arguments):
    found = [("dosbox_x_runner", dosbox_x.missing())]
    if "--dos" in arguments:
        found += [("dos_end_to_end", dos_end_to_end.missing("dosbox")),
                  ("dosbox_x_end_to_end", dos_end_to_end.missing("dosbox-x")),
                  ("keydump_dos", keydump_dos.missing())]
    if "--windows" in arguments:
        found.append(("windows_programs", host_run.Wine.missing() and
                      "the tests under Wine: " + host_run.Wine.missing()))
    if "--web" in arguments:
        found += web_reasons()
    return [(name, why) for name, why in found if why]


def main():
    for name, why in reasons(sys.argv[1:]):
        print("%s: %s" % (name, why))
    return 0


if __name__ == "__main__":
    sys.exit(main())
