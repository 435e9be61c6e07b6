"""A stand-in for an emulator on PATH that plays a given kind of run on each
start, for the tests of the runners' restarts."""

import os
import stat


def write_stand_in(directory, program, answers, starts):
    """Writes `program` into `directory`: a shell script that answers its
    nth start with answers[starts[n]], the last entry again after that, and
    counts its starts in a file. Returns that file's path."""
    count = os.path.join(directory, "starts")
    lines = ["#!/bin/sh", "n=$(($(cat %s 2>/dev/null || echo 0) + 1))" % count,
             "echo $n > %s" % count]
    for n, kind in enumerate(starts[:-1], 1):
        lines.append("[ $n -eq %d ] && { %s; }" % (n, answers[kind]))
    lines.append(answers[starts[-1]])
    path = os.path.join(directory, program)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, stat.S_IRWXU)
    return count
