"""Makes the scratch Wine prefix that the Windows tests run in, or waits for
its processes to end after them.

usage: wine_prefix.py boot|wait PREFIX

Without Wine it says so and exits with status 77 (skipped).
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))

import host_run  # noqa: E402


def main():
    action, prefix = sys.argv[1:3]
    missing = host_run.Wine.missing()
    if missing:
        print("SKIPPED: the Windows programs are not tested under Wine: %s" % missing)
        return host_run.Wine.SKIPPED
    wine = host_run.Wine(prefix)
    if action == "boot":
        wine.boot()
        print("Wine prefix ready: %s" % wine.prefix)
    else:
        subprocess.run(["wineserver", "-w"], env=wine.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return 0


if __name__ == "__main__":
    sys.exit(main())
