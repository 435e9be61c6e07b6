"""Makes the scratch Wine prefix that the Windows tests run in and starts its
server for them, or ends it after them.

usage: wine_prefix.py boot|wait PREFIX

Without Wine it says so and exits with status 77 (skipped).
"""

import sys

import host_run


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
        wine.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
