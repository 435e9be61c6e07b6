#!/usr/bin/env python3
"""Plants faults in a scratch copy of the compiler, one at a time, and runs
the KEYS.TXT fuzzer on each from its seeds for a bounded time: it must find
every one. Run by hand, not by CI; it takes a few minutes.

The tree (its tracked and untracked files, not build/) is copied to a
temporary directory, configured with the fuzz preset and built once; each
fault is one replacement in one source file, made, built, fuzzed and taken
back before the next. The unchanged compiler runs first: nothing may be
found in it.

usage: fuzz/planted_faults.py [--seconds N] [--keep] [FAULT ...]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX_LEN = 49152

# name, what it breaks, file, replacements there (text, text in its place)
FAULTS = [
    ("full-text-area",
     "a text area of exactly 16384 bytes refused as Keystroke buffer full",
     "src/keycomp/definition_compiler.cpp",
     [("    if (used == text_area_size)\n",
       "    if (used + 1 >= text_area_size)\n")]),
    ("empty-lines-uncounted",
     "empty lines left out of the line numbers in the messages",
     "src/keycomp/keys_text.h",
     [("            *end = '\\0';\n",
       "            if (kept == 0)\n                keys_text.line_number--;\n"
       "            *end = '\\0';\n")]),
    ("modifier-case",
     "the modifier words compared with their case",
     "src/keycomp/definition_compiler.cpp",
     [("same_word(w.start, w.length, modifier_words[i], w.length)",
       "__builtin_memcmp(w.start, modifier_words[i], w.length) == 0")]),
    ("line-of-253",
     "a line of exactly 253 characters refused as too long",
     "src/keycomp/keys_text.h",
     [("            if (kept > max_line_length || keys_text.nul_read) {\n",
       "            if (kept == max_line_length)\n                return line_too_long;\n"
       "            if (kept > max_line_length || keys_text.nul_read) {\n")]),
    ("nul-before-length",
     "a line of 254 characters that holds a NUL reported as a NUL byte",
     "src/keycomp/keys_text.cpp",
     [("    if (length > max_line_length)\n        return line_too_long;\n",
       ""),
      ("        return line_nul_byte;\n",
       "        return line_nul_byte;\n    if (length > max_line_length)\n"
       "        return line_too_long;\n")]),
    ("wrong-key-code",
     "shift , given the plain code of its key",
     "src/core/key_name_table.cpp",
     [('{",",         0x332C, 0x333C,', '{",",         0x332C, 0x332C,')]),
    ("trailing-blanks",
     "blanks and tabs at the end of a text line dropped",
     "src/keycomp/definition_compiler.cpp",
     [("        if (length + 2 > text_area_size - used)\n",
       "        while (length > 0 && (line_buffer[length - 1] == ' ' ||\n"
       "                              line_buffer[length - 1] == '\\t'))\n            length--;\n"
       "        if (length + 2 > text_area_size - used)\n")]),
]


def run(command, cwd, quiet=True):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE if quiet else None,
                            stderr=subprocess.STDOUT if quiet else None, text=True)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stdout or ""))


def copy_tree(into):
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=ROOT, stdout=subprocess.PIPE, check=True).stdout
    for name in files.decode().split("\0"):
        if not name or not os.path.isfile(os.path.join(ROOT, name)):
            continue
        os.makedirs(os.path.dirname(os.path.join(into, name)), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, name), os.path.join(into, name))


def fuzz(tree, name, seconds):
    """One bounded run from the seeds, with a corpus of its own: the
    finding's message and the seconds to it, or None and the run's length."""
    fuzz_dir = os.path.join(tree, "build", "fuzz", "fuzz")
    work = os.path.join(tree, "planted", name)
    os.makedirs(os.path.join(work, "corpus"))
    os.makedirs(os.path.join(work, "findings"))
    command = [os.path.join(fuzz_dir, "keys_txt_fuzzer"), "-max_total_time=%d" % seconds,
               "-max_len=%d" % MAX_LEN, "-timeout=10",
               "-dict=" + os.path.join(tree, "fuzz", "keys_txt.dict"),
               "-artifact_prefix=" + os.path.join(work, "findings") + "/",
               os.path.join(work, "corpus"), os.path.join(fuzz_dir, "keys-txt", "seeds")]
    start = time.monotonic()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    elapsed = time.monotonic() - start
    with open(os.path.join(work, "log"), "w") as log:
        log.write(result.stdout)
    found = re.search(r"^fuzz finding: (.*)$", result.stdout, re.M)
    if result.returncode == 0:
        return None, elapsed
    if not found:
        return "the fuzzer stopped: see " + work + "/log", elapsed
    # libFuzzer reports INITED once it has run every seed.
    mutated = "INITED" in result.stdout[:found.start()]
    return "%s (%s)" % (found.group(1), "after mutation" if mutated else "by a seed"), elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=int, default=60, help="length of each run")
    parser.add_argument("--keep", action="store_true", help="keep the scratch tree")
    parser.add_argument("faults", nargs="*", help="names of the faults to plant (default all)")
    args = parser.parse_args()
    chosen = [f for f in FAULTS if not args.faults or f[0] in args.faults]

    tree = tempfile.mkdtemp(prefix="keycomp-planted-")
    try:
        copy_tree(tree)
        print("scratch tree %s: configure and build" % tree, flush=True)
        run(["cmake", "--preset", "fuzz"], tree)
        build = ["cmake", "--build", "--preset", "fuzz", "--target", "keys_txt_fuzzer",
                 "keys_txt_fuzzer_seeds"]
        run(build, tree)

        missed = 0
        finding, elapsed = fuzz(tree, "none", args.seconds)
        print("%-22s %-9s %6.1f s  %s" % ("none", "found" if finding else "clean", elapsed,
                                          finding or "the compiler as it is"), flush=True)
        if finding:
            missed += 1
        for name, what, path, replacements in chosen:
            source = os.path.join(tree, path)
            with open(source) as f:
                original = f.read()
            planted = original
            for old, new in replacements:
                if planted.count(old) != 1:
                    sys.exit("%s: the text to replace is not in %s once" % (name, path))
                planted = planted.replace(old, new)
            with open(source, "w") as f:
                f.write(planted)
            try:
                run(build, tree)
                finding, elapsed = fuzz(tree, name, args.seconds)
            finally:
                with open(source, "w") as f:
                    f.write(original)
            print("%-22s %-9s %6.1f s  %s: %s" % (name, "found" if finding else "NOT FOUND",
                                                  elapsed, what, finding or "-"), flush=True)
            if not finding:
                missed += 1
        return 1 if missed else 0
    finally:
        if args.keep:
            print("kept", tree)
        else:
            shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
