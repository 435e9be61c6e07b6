"""Writes the KEYS.TXT of every end-to-end case into a directory, one file
per case, as the fuzzer's seed corpus.

usage: make_seeds.py DIRECTORY
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cases"))

import end_to_end_cases as table  # noqa: E402


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for old in os.listdir(directory):
        os.remove(os.path.join(directory, old))
    for case in table.CASES:
        if case.keys_txt is None:
            continue
        name = re.sub(r"[^A-Za-z0-9]+", "_", case.name).strip("_")
        with open(os.path.join(directory, name), "wb") as f:
            f.write(case.keys_txt)
    return 0


if __name__ == "__main__":
    sys.exit(main())
