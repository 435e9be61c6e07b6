"""The tests that will be skipped on this machine, and why: one line each,
NAME: REASON, from the runners' own checks. The configure step prints them,
so that the output of a test workflow says what did not run and why.

usage: skip_reasons.py [--dos] [--windows] [--web]
"""

import os
import sys

# tests/dos, tests/web, tests/host, tests/cases and this folder on
# PYTHONPATH, as the configure step gives them.
import dos_end_to_end
import dosbox_x
import host_run
import keydump_dos
import page_test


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
        found.append(("web_page", page_test.missing()))
        emulator = os.path.join(page_test.TOP, "src", "web", "node_modules", "emulators")
        if not page_test.missing() and not os.path.isdir(emulator):
            found.append(("web_page's DOS checks", "the site has no DOS: the npm package emulators "
                          "is not installed (npm ci --prefix src/web)"))
    return [(name, why) for name, why in found if why]


def main():
    for name, why in reasons(sys.argv[1:]):
        print("%s: %s" % (name, why))
    return 0


if __name__ == "__main__":
    sys.exit(main())
