#!/usr/bin/env python3
"""Measures keycomp against its floor: a plain C program that does only what
the job cannot avoid (start, read KEYS.TXT, write the new file beside the
old, sync it, rename it, print the completion message, exit).

It generates the largest KEYS.TXT that compiles (50 definitions, 16,384
bytes of text, lines of 253 characters) and a typical small one, builds
keycomp with the release preset and the floor from bench/floor.c, and
measures both on both inputs: wall time side by side in one hyperfine run,
instructions with callgrind, system calls with strace -c, peak memory with
GNU time. The figures go to bench/RESULTS.md.

usage: bench.py [--quick] [--keycomp PROGRAM] [--before PROGRAM] [--report FILE]

--quick measures the small input only, with few runs, and writes its report
into the build tree: a check that the benchmark works, not a measurement.
--before names an earlier keycomp: its instructions on the largest input,
in both environments and by function, stand beside this one's.
Needs hyperfine, valgrind, strace, GNU time (/usr/bin/time) and a C compiler.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DONE = b"Processing complete!"

# The targets on the largest input.
TARGET_TIME = 1.2  # wall time, median against median
TARGET_INSTRUCTIONS = 2.0  # in the environment of the run and in an empty one
TARGET_MEMORY = 1.1  # peak resident memory
MAX_INPUT_READS = 4  # "a few large reads", the read that meets the end included
MAX_OUTPUT_WRITES = 2

# --- Inputs -----------------------------------------------------------------

# 50 keys with a code of their own without a modifier.
KEYS = ([chr(c) for c in range(ord("a"), ord("z") + 1)] + ["F%d" % i for i in range(1, 11)] +
        [str(i) for i in range(1, 10)] + ["0", "Esc", "tab", "Enter", "Space"])
WORDS = ("copy dir type echo set path cd md rd del ren xcopy edit make all clean /s /w /p "
         "a: c:\\ \\src \\bin *.txt *.bak >nul %1 %2 -o build\\out").split()


class Lcg:
    """A small fixed random sequence, so that every run measures the same
    file."""

    def __init__(self, seed):
        self.state = seed

    def pick(self, items):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return items[(self.state >> 33) % len(items)]


def text_line(random, length):
    line = ""
    while len(line) < length:
        line += random.pick(WORDS) + " "
    return line[:length]


def keys_txt(definitions):
    """KEYS.TXT with DOS line ends for a list of (header, text lines); also
    the size of the KEYS.MAC it compiles to."""
    lines, text_length = [], 0
    for header, text in definitions:
        lines += [header] + text + ["}", ""]
        text_length += sum(len(line) + 2 for line in text) + 1
    data = "".join(line + "\r\n" for line in lines).encode()
    return data, 4 * len(definitions) + 2 + text_length, text_length


def largest_input():
    """50 definitions and exactly 16,384 bytes of text: 64 lines of 253
    characters (255 bytes each with CR LF), one of 12 (14 bytes) and the 50
    closing NULs."""
    random = Lcg(1)
    definitions = []
    for i, key in enumerate(KEYS):
        text = [text_line(random, 253) for _ in range(2 if i < 14 else 1)]
        if i == len(KEYS) - 1:
            text.append(text_line(random, 12))
        definitions.append((key + " {", text))
    return keys_txt(definitions)


def small_input():
    """A typical file: a handful of keys, a few short commands each."""
    return keys_txt([
        ("F1 {", ["dir /w"]),
        ("shift F1", ["cls", ""]),
        ("F2 {", ["cd \\src", "make all"]),
        ("F3 {", ["type readme.txt | more"]),
        ("ctrl a   build and test", ["cd \\src", "make clean", "make all", "make test"]),
        ("alt F10", []),
        ("ctrl F5", ["copy *.bak a:\\backup", "del *.bak"]),
        ("alt x", ["exit"]),
    ])


# --- Running ----------------------------------------------------------------


def run(command, cwd=None, env=None, check=True):
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True)
    if check and done.returncode != 0:
        sys.stderr.write(done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        raise SystemExit("failed: " + " ".join(command))
    return done


def first_line(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True).stdout
        return out.strip().splitlines()[0] if out.strip() else "?"
    except OSError:
        return "?"


def build_keycomp():
    print("building keycomp (release preset)")
    run(["cmake", "--preset", "release"], cwd=ROOT)
    run(["cmake", "--build", "--preset", "release", "--target", "keycomp"], cwd=ROOT)
    return os.path.join(ROOT, "build", "release", "keycomp")


def build_floor(work):
    floor = os.path.join(work, "floor")
    compiler = os.environ.get("CC", "cc")
    # Built like the release keycomp: optimised and statically linked, so
    # that both start alike and only the work differs.
    run([compiler, "-O2", "-static", "-o", floor, os.path.join(ROOT, "bench", "floor.c")])
    return floor


class Program:
    def __init__(self, name, argv):
        self.name = name
        self.argv = argv


def clean(directory):
    for name in os.listdir(directory):
        if name != "KEYS.TXT":
            os.remove(os.path.join(directory, name))


def check_output(program, directory, mac_size):
    done = run(program.argv, cwd=directory, check=False)
    if done.returncode != 0 or done.stdout != DONE:
        raise SystemExit("%s failed in %s: status %d, %r" % (program.name, directory,
                                                              done.returncode, done.stderr))
    size = os.path.getsize(os.path.join(directory, "KEYS.MAC"))
    if size != mac_size:
        raise SystemExit("%s wrote %d bytes, expected %d" % (program.name, size, mac_size))


def wall_times(programs, directory, warmup, runs, blocks, work, label):
    """Both programs in one hyperfine run, in blocks of runs in the order
    A B B A, so that a drift of the machine during the run (the disk, the
    clock) weighs on both alike; the times of each program's blocks are
    pooled. Each run starts after a sync, with no writes of the run before
    pending. Returns each program's times in seconds."""
    clean(directory)
    out = os.path.join(work, "hyperfine-%s.json" % label)
    command = ["hyperfine", "-N", "--prepare", "sync", "--warmup", str(warmup),
               "--runs", str(max(2, runs // blocks)), "--export-json", out]
    order = []
    for block in range(blocks):
        order.append(programs[0] if block % 4 in (0, 3) else programs[1])
    for program in order:
        command += ["-n", program.name, " ".join(shlex.quote(a) for a in program.argv)]
    run(command, cwd=directory)
    with open(out) as f:
        results = json.load(f)["results"]
    times = {}
    for r in results:
        times.setdefault(r["command"], []).extend(r["times"])
    return times


def instructions(program, directory, work, label, env=None):
    out = os.path.join(work, "callgrind-%s-%s.out" % (program.name, label))
    run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + program.argv,
        cwd=directory, env=env)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]), out
    raise SystemExit("no instruction count in " + out)


def function_costs(callgrind_out, inclusive=False):
    """(instructions, function) from the most costly down: each function's
    own instructions, or with those of the functions it calls."""
    text = run(["callgrind_annotate", "--inclusive=%s" % ("yes" if inclusive else "no"),
                callgrind_out]).stdout.decode()
    rows = []
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(\S+?):(.+?) \[", line)
        if m and "PROGRAM TOTALS" not in line:
            rows.append((int(m.group(1).replace(",", "")), m.group(3).strip()))
    return rows


def inclusive_costs(callgrind_out):
    """Each function's instructions with those of the functions it calls, by
    name without parameters; a function's part that the compiler set apart
    (a clone) is in its whole's count."""
    costs = {}
    for n, name in function_costs(callgrind_out, inclusive=True):
        key = name.split("(")[0]
        costs[key] = max(costs.get(key, 0), n)
    return costs


def system_calls(program, directory, work, label):
    """The calls by name (strace -c) and the full trace of one run."""
    summary = os.path.join(work, "strace-c-%s-%s.txt" % (program.name, label))
    trace = os.path.join(work, "strace-%s-%s.txt" % (program.name, label))
    run(["strace", "-c", "-o", summary] + program.argv, cwd=directory)
    run(["strace", "-o", trace] + program.argv, cwd=directory)
    counts = {}
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 5 or not fields[0][0].isdigit() or fields[-1] == "total":
                continue
            counts[fields[-1]] = int(fields[3])
    with open(trace) as f:
        calls = [line.rstrip("\n") for line in f
                 if not line.startswith("+++") and not line.startswith("---")]
    return counts, calls


def job_calls(calls):
    """Opens and reads of KEYS.TXT and writes of the new KEYS.MAC, from the
    trace. It knows the calls by which ports/posix/files.cpp opens, reads and
    writes (openat with AT_FDCWD, read, write, close), as floor.c makes them
    too: when the POSIX layer calls otherwise, this must follow."""
    opens, reads, writes = 0, 0, 0
    input_fd, output_fd = None, None
    for call in calls:
        m = re.match(r'openat\(AT_FDCWD, "([^"]*)", .*\) = (\d+)', call)
        if m:
            if m.group(1) == "KEYS.TXT":
                opens += 1
                input_fd = m.group(2)
            elif m.group(1).startswith("KEYS.MAC"):
                output_fd = m.group(2)
            continue
        m = re.match(r"(read|write)\((\d+),", call)
        if m and m.group(1) == "read" and m.group(2) == input_fd:
            reads += 1
        elif m and m.group(1) == "write" and m.group(2) == output_fd:
            writes += 1
        elif call.startswith("close(" + str(input_fd) + ")"):
            input_fd = None
    return opens, reads, writes


def peak_memory(program, directory, work, times=5):
    """Peak resident memory in KiB and minor page faults, the medians of a
    few runs."""
    out = os.path.join(work, "time-%s.txt" % program.name)
    peaks, faults = [], []
    for _ in range(times):
        run(["/usr/bin/time", "-v", "-o", out] + program.argv, cwd=directory)
        with open(out) as f:
            text = f.read()
        peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)))
        faults.append(int(re.search(r"Minor \(reclaiming a frame\) page faults: (\d+)",
                                    text).group(1)))
    return int(statistics.median(peaks)), int(statistics.median(faults))


# --- Measuring --------------------------------------------------------------


def measure(label, data, mac_size, keycomp, floor_path, work, warmup, runs, blocks):
    directory = os.path.join(work, label)
    os.makedirs(directory, exist_ok=True)
    clean(directory)
    with open(os.path.join(directory, "KEYS.TXT"), "wb") as f:
        f.write(data)
    programs = [Program("keycomp", [keycomp]), Program("floor", [floor_path, str(mac_size)])]
    for program in programs:
        check_output(program, directory, mac_size)
    print("%s input: %d bytes; wall time, %d runs each" % (label, len(data), runs // 2))
    walls = wall_times(programs, directory, warmup, runs, blocks, work, label)
    figures = {"input bytes": len(data), "mac bytes": mac_size,
               "runs": len(walls[programs[0].name]), "blocks": blocks}
    for program in programs:
        print("  %s: instructions, system calls, memory" % program.name)
        ir, out = instructions(program, directory, work, label)
        ir_empty, out_empty = instructions(program, directory, work, label + "-empty-env", env={})
        counts, calls = system_calls(program, directory, work, label)
        figures[program.name] = {
            "median": statistics.median(walls[program.name]),
            "mean": statistics.mean(walls[program.name]),
            "stddev": statistics.stdev(walls[program.name]),
            "min": min(walls[program.name]),
            "instructions": ir,
            "instructions empty env": ir_empty,
            "top": function_costs(out)[:12],
            "costs": function_costs(out),
            "costs empty env": function_costs(out_empty),
            "inclusive": inclusive_costs(out),
            "syscalls": counts,
            "trace": calls,
            "job calls": job_calls(calls),
        }
        figures[program.name]["memory"], figures[program.name]["page faults"] = peak_memory(
            program, directory, work)
    clean(directory)
    return figures


def measure_before(data, mac_size, keycomp, before, work, warmup, runs, blocks):
    """An earlier keycomp on the largest input: its instructions in both
    environments and by function, and its wall time beside this keycomp's
    in one hyperfine run of their own, with its peak memory."""
    directory = os.path.join(work, "before")
    os.makedirs(directory, exist_ok=True)
    clean(directory)
    with open(os.path.join(directory, "KEYS.TXT"), "wb") as f:
        f.write(data)
    programs = [Program("after", [keycomp]), Program("before", [before])]
    for program in programs:
        check_output(program, directory, mac_size)
    print("before and after: wall time, %d runs each" % (runs // 2))
    walls = wall_times(programs, directory, warmup, runs, blocks, work, "before")
    program = programs[1]
    print("  before: instructions, memory")
    ir, out = instructions(program, directory, work, "largest")
    ir_empty, out_empty = instructions(program, directory, work, "largest-empty-env", env={})
    memory, faults = peak_memory(program, directory, work)
    after_memory, after_faults = peak_memory(programs[0], directory, work)
    clean(directory)
    return {"instructions": ir, "instructions empty env": ir_empty,
            "costs": function_costs(out), "costs empty env": function_costs(out_empty),
            "median": statistics.median(walls["before"]),
            "after median": statistics.median(walls["after"]),
            "runs": len(walls["before"]), "blocks": blocks,
            "memory": memory, "page faults": faults,
            "after memory": after_memory, "after page faults": after_faults}


# --- The report -------------------------------------------------------------


def machine():
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) // 1024
    distro = "?"
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    distro = line.split("=", 1)[1].strip().strip('"')
    fs = run(["df", "--output=fstype", ROOT], check=False).stdout.decode().split()[-1:] or ["?"]
    return [
        ("CPU", "%s, %d cores" % (cpu, os.cpu_count() or 0)),
        ("memory", "%d MiB" % memory),
        ("system", "%s, Linux %s" % (distro, platform.release())),
        ("file system of the runs", fs[0]),
        ("compiler", first_line(["c++", "--version"])),
        ("C library", first_line(["ldd", "--version"])),
        ("tools", ", ".join([first_line(["hyperfine", "--version"]),
                             first_line(["valgrind", "--version"]),
                             first_line(["strace", "--version"])])),
        ("environment", "%d variables, %d bytes" % (
            len(os.environ), sum(len(k) + len(v) + 2 for k, v in os.environ.items()))),
    ]


def ms(seconds):
    return "%.3f ms" % (seconds * 1000)


def verdict(ok):
    return "met" if ok else "**not met**"


def ratio(a, b):
    return a / b if b else float("inf")


def figures_table(f, with_targets, before=None):
    k, fl = f["keycomp"], f["floor"]
    rows = []

    def row(what, kv, fv, r, target=None, ok=None):
        cells = [what, kv, fv, "%.2f" % r]
        if with_targets:
            cells += [target or "", verdict(ok) if ok is not None else ""]
        rows.append("| " + " | ".join(cells) + " |")

    t = ratio(k["median"], fl["median"])
    row("wall time, median of %d runs in %d blocks" % (f["runs"], f["blocks"] // 2), ms(k["median"]), ms(fl["median"]), t,
        "≤ %.1f×" % TARGET_TIME, t <= TARGET_TIME)
    row("wall time, mean ± σ", "%s ± %s" % (ms(k["mean"]), ms(k["stddev"])),
        "%s ± %s" % (ms(fl["mean"]), ms(fl["stddev"])), ratio(k["mean"], fl["mean"]))
    row("wall time, fastest run", ms(k["min"]), ms(fl["min"]), ratio(k["min"], fl["min"]))
    i = ratio(k["instructions"], fl["instructions"])
    row("instructions (callgrind)", "{:,}".format(k["instructions"]),
        "{:,}".format(fl["instructions"]), i, "≤ %.0f×" % TARGET_INSTRUCTIONS,
        i <= TARGET_INSTRUCTIONS)
    e = ratio(k["instructions empty env"], fl["instructions empty env"])
    row("instructions, empty environment", "{:,}".format(k["instructions empty env"]),
        "{:,}".format(fl["instructions empty env"]), e, "≤ %.0f×" % TARGET_INSTRUCTIONS,
        e <= TARGET_INSTRUCTIONS)
    if before is not None:
        row("instructions before", "{:,}".format(before["instructions"]),
            "{:,}".format(fl["instructions"]), ratio(before["instructions"], fl["instructions"]))
        row("instructions before, empty environment",
            "{:,}".format(before["instructions empty env"]),
            "{:,}".format(fl["instructions empty env"]),
            ratio(before["instructions empty env"], fl["instructions empty env"]))
    m = ratio(k["memory"], fl["memory"])
    row("peak resident memory", "%d KiB" % k["memory"], "%d KiB" % fl["memory"], m,
        "within 10%", m <= TARGET_MEMORY)
    row("minor page faults", str(k["page faults"]), str(fl["page faults"]),
        ratio(k["page faults"], fl["page faults"]))
    ks, fs = sum(k["syscalls"].values()), sum(fl["syscalls"].values())
    opens, reads, writes = k["job calls"]
    ok = opens == 1 and reads <= MAX_INPUT_READS and writes <= MAX_OUTPUT_WRITES
    row("system calls (strace -c), execve included", str(ks), str(fs), ratio(ks, fs),
        "1 open, ≤ %d reads, ≤ %d writes" % (MAX_INPUT_READS, MAX_OUTPUT_WRITES), ok)
    fo, fr, fw = fl["job calls"]
    row("KEYS.TXT opens / reads, KEYS.MAC writes", "%d / %d, %d" % (opens, reads, writes),
        "%d / %d, %d" % (fo, fr, fw), 1.0)
    head = "| | keycomp | floor | ratio |"
    rule = "|---|---|---|---|"
    if with_targets:
        head += " target | |"
        rule += "---|---|"
    return [head, rule] + rows


def syscall_table(f):
    k, fl = f["keycomp"]["syscalls"], f["floor"]["syscalls"]
    names = sorted(set(k) | set(fl), key=lambda n: (-(k.get(n, 0) + fl.get(n, 0)), n))
    lines = ["| system call | keycomp | floor |", "|---|---|---|"]
    for name in names:
        lines.append("| %s | %d | %d |" % (name, k.get(name, 0), fl.get(name, 0)))
    lines.append("| total | %d | %d |" % (sum(k.values()), sum(fl.values())))
    return lines


def base_name(function):
    """A function's name without its parameters, so that a function whose
    parameters changed keeps its row."""
    return function.split("(")[0] if not function.startswith("(") else function


def cost_table(k, before):
    """Self cost by function, in the environment of the run and in an empty
    one; beside the earlier keycomp's when there is one."""
    columns = [("costs", k), ("costs empty env", k)]
    heads = ["this keycomp", "this keycomp, empty environment"]
    if before is not None:
        columns = [("costs", before), ("costs", k), ("costs empty env", before),
                   ("costs empty env", k)]
        heads = ["before", "after", "before, empty environment", "after, empty environment"]
    tables = []
    for key, figures in columns:
        table = {}
        for n, name in figures[key]:
            table[base_name(name)] = table.get(base_name(name), 0) + n
        tables.append(table)
    names = []
    for key, figures in columns:
        for n, name in figures[key][:12]:
            if base_name(name) not in names:
                names.append(base_name(name))
    names.sort(key=lambda name: -max(t.get(name, 0) for t in tables))
    lines = ["| function | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for name in names:
        lines.append("| `%s` | " % name + " | ".join(
            "{:,}".format(t.get(name, 0)) for t in tables) + " |")
    totals = []
    for key, figures in columns:
        totals.append(figures["instructions" if key == "costs" else "instructions empty env"])
    lines.append("| all of the program | " + " | ".join("{:,}".format(n) for n in totals) + " |")
    return lines


def report(path, results, quick, keycomp, before=None):
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    lines = ["# keycomp against its floor", ""]
    lines += ["Written by `python3 bench/bench.py%s` on %s. Do not edit: run the script "
              "again." % (" --quick" if quick else "", now), ""]
    if quick:
        lines += ["**Quick mode**: the small input only, a few runs. This checks that the "
                  "benchmark works; it measures nothing.", ""]
    lines += [
        "The floor (`bench/floor.c`) is the least a program can do for keycomp's job: it",
        "reads all of `KEYS.TXT`, writes as many bytes as `KEYS.MAC` will hold to a new file",
        "beside it in one write, syncs it, renames it over `KEYS.MAC`, prints the completion",
        "message and exits. It compiles nothing and checks nothing. It is built like the",
        "release keycomp (`-O2`, statically linked), so both start alike and only the work",
        "differs. Both run in turn in the same directory, replacing the `KEYS.MAC` of the",
        "run before, as a user recompiling does. hyperfine times them in one run, in",
        "blocks in the order keycomp, floor, floor, keycomp, ..., each run after a `sync`;",
        "each program's blocks are pooled for its median.",
        "",
        "## Machine",
        "",
        "| | |",
        "|---|---|",
    ]
    lines += ["| %s | %s |" % item for item in machine()]
    size = os.path.getsize(keycomp)
    lines += ["| keycomp | release preset (`-O2`, `-static`), %s bytes |" % "{:,}".format(size), ""]
    for label, f in results:
        title = {"largest": "Largest input", "small": "Small input"}[label]
        k = f["keycomp"]
        lines += ["## %s" % title, ""]
        if label == "largest":
            lines += ["The largest `KEYS.TXT` that compiles: 50 definitions, 16,384 bytes of "
                      "text (64 lines of 253 characters and one of 12), DOS line ends: "
                      "%s bytes, giving a `KEYS.MAC` of %s bytes." % (
                          "{:,}".format(f["input bytes"]), "{:,}".format(f["mac bytes"])), ""]
        else:
            lines += ["A typical `KEYS.TXT`: 8 definitions of a few short commands, %d bytes, "
                      "giving a `KEYS.MAC` of %d bytes." % (f["input bytes"], f["mac bytes"]), ""]
        lines += figures_table(f, label == "largest",
                               before if label == "largest" else None) + [""]
        if label == "largest" and before is not None:
            lines += ["This keycomp (after) against the one before, in a hyperfine run of "
                      "their own in the same blocks:", "",
                      "| | after | before | ratio |", "|---|---|---|---|",
                      "| wall time, median of %d runs in %d blocks | %s | %s | %.2f |" % (
                          before["runs"], before["blocks"] // 2, ms(before["after median"]),
                          ms(before["median"]), ratio(before["after median"], before["median"])),
                      "| peak resident memory | %d KiB | %d KiB | %.2f |" % (
                          before["after memory"], before["memory"],
                          ratio(before["after memory"], before["memory"])),
                      "| minor page faults | %d | %d | %.2f |" % (
                          before["after page faults"], before["page faults"],
                          ratio(before["after page faults"], before["page faults"])),
                      "| instructions (callgrind) | {:,} | {:,} | {:.2f} |".format(
                          k["instructions"], before["instructions"],
                          ratio(k["instructions"], before["instructions"])),
                      "| instructions, empty environment | {:,} | {:,} | {:.2f} |".format(
                          k["instructions empty env"], before["instructions empty env"],
                          ratio(k["instructions empty env"], before["instructions empty env"])),
                      ""]
        lines += ["System calls by name (`strace -c`):", ""] + syscall_table(f) + [""]
        if label == "largest" or quick:
            lines += ["keycomp's calls in order (`strace`):", "", "```"]
            lines += k["trace"] + ["```", ""]
            had = before if label == "largest" else None
            lines += ["Where keycomp's instructions go (callgrind, self cost: the instructions "
                      "of each function itself, those of the functions it calls not included)%s:"
                      % (", before and after" if had else ""), ""]
            lines += cost_table(k, had) + [""]
    lines += notes(results, before)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # The browser page's section is web_bench.py's: it stays as it was.
    kept = ""
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
        at = old.find("\n## The browser page\n")
        kept = "" if at < 0 else old[at:]
    with open(path, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n" + kept)


# The C library's searches that the KEYS.TXT reader calls, by the names of
# their variants.
SEARCHES = ("__rawmemchr", "__strchr", "__memchr")


def notes(results, before=None):
    f = dict(results).get("largest")
    if f is None:
        return []
    k, fl = f["keycomp"], f["floor"]
    extra = k["instructions"] - fl["instructions"]
    extra_empty = k["instructions empty env"] - fl["instructions empty env"]
    lines = ["## Reading the figures", ""]
    variables = max(1, len(os.environ))
    per_variable = (fl["instructions"] - fl["instructions empty env"]) // variables
    variables_needed = -(-(extra - fl["instructions empty env"]) // max(1, per_variable))
    searches = sum(n for n, name in k["costs"] if name.startswith(SEARCHES))
    lookup = k["inclusive"].get("find_key_code", 0)
    lines += [
        "- Both programs start the C library alike; its start-up reads the environment "
        "(tunables), so the instruction counts of both grow with it, and the ratio holds "
        "for an environment about as large as the one here. keycomp's own work on the "
        "largest input is about {:,} instructions beyond the floor's ({:.1f} per input "
        "byte): {:,} in the C library's searches that the reader calls ({:.2f} per input "
        "byte: a search without a bound for the line feed of each line, which is handed "
        "out where it lies in the buffer, and one search of each read that stops at a "
        "Ctrl-Z or a NUL), {:,} in looking up the 50 key names (the rows searched from the "
        "first row of the word's bucket, one of 64 by first and last character and length, "
        "the first character of each row compared before the whole name); the rest is the "
        "compiler's own, with the reader's common path, which lies inline in it: the checks "
        "of each line, the words of the header lines and the copy of each text line into "
        "the text area.".format(
            extra, extra / f["input bytes"], searches, searches / f["input bytes"], lookup),
        "- The ratio stays within 2 while the floor takes at least keycomp's own work: "
        "here the environment costs each program about {:,} instructions a variable, so "
        "for an environment of at least about {} variables like these.".format(
            per_variable, variables_needed),
        "- With an empty environment the floor's start-up shrinks to {:,} instructions, "
        "while keycomp's own work stays about the same, {:,} instructions: the ratio "
        "becomes {:.2f}. Twice the floor there would leave keycomp's whole job (216 lines, "
        "each found with a search and checked, 50 header lines split into words and looked "
        "up, 16,384 bytes of text copied) fewer instructions than the start-up of the C "
        "library, about one per input byte.".format(
            fl["instructions empty env"], extra_empty,
            ratio(k["instructions empty env"], fl["instructions empty env"])),
    ]
    library = sum(n for n, name in k["costs empty env"]
                  if name.startswith(SEARCHES) or name.startswith("__memcpy"))
    lines += [
        "- Twice the floor with an empty environment leaves keycomp {:,} instructions beyond "
        "the floor's. The C library's searches and copy alone take {:,} of keycomp's "
        "(`rawmemchr` for the line feed of each of the 216 lines, `strchr` for a Ctrl-Z or "
        "a NUL in each read, `memcpy` for the text), before any line is checked, any header "
        "line is split into words or any name is looked up: the rest of the job would have "
        "to fit in {:,} instructions, about {:.0f} for each line, where the reader's common "
        "path alone takes about 24 a line and a lookup about 60.".format(
            fl["instructions empty env"], library, fl["instructions empty env"] - library,
            (fl["instructions empty env"] - library) / 216)]
    if before is not None:
        lines += [
            "- Before, keycomp took {:,} instructions ({:.2f} times the floor) and {:,} "
            "with an empty environment ({:.2f} times); its own work was {:,} instructions "
            "beyond the floor's and is now {:,}.".format(
                before["instructions"], ratio(before["instructions"], fl["instructions"]),
                before["instructions empty env"],
                ratio(before["instructions empty env"], fl["instructions empty env"]),
                before["instructions"] - fl["instructions"], extra)]
    lines += [
        "- keycomp's system calls beyond the floor's, each needed for a behaviour: "
        "`newfstatat` on the open `KEYS.TXT` (a directory of that name is refused as input), "
        "`close` of it before `KEYS.MAC` is touched, `rt_sigaction` (a full disk is reported, "
        "not a signal), `newfstatat` without following links on `KEYS.MAC` (a link stays a "
        "link, a directory is refused), `faccessat2` (a read-only `KEYS.MAC` is not replaced), "
        "`fchmod` (the replaced file keeps its permission bits), `getdents64` twice on the "
        "directory that both open and sync after the rename (the files killed runs left are "
        "found and removed), `flock`, `newfstatat` and `newfstatat` without following links on "
        "the new file, `fcntl` and the second `close` (the new file is locked until it has its "
        "name, so that no other run takes it for a leftover), the second write (the index, "
        "then the text, straight from where they lie), and a third read of `KEYS.TXT` because "
        "keycomp reads 16 KiB at a time where the floor asks for 64 KiB.",
        "- Wall time is mostly starting the process and syncing the file. Beyond the "
        "floor, keycomp spends its extra instructions, the system calls above and the pages "
        "of its two 16 KiB buffers (the page faults). On this machine the medians of two identical "
        "programs measured this way differ by up to about 5%, so the ratio moves by a few "
        "hundredths from run to run.",
    ]
    return lines + [""]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="small input, few runs, report in the build tree")
    parser.add_argument("--keycomp", help="the program to measure (default: build it)")
    parser.add_argument("--before", help="an earlier keycomp, measured beside this one")
    parser.add_argument("--report", help="where the report goes")
    args = parser.parse_args()

    for tool in ("hyperfine", "valgrind", "callgrind_annotate", "strace"):
        if shutil.which(tool) is None:
            raise SystemExit("bench.py needs %s" % tool)
    if not os.path.exists("/usr/bin/time"):
        raise SystemExit("bench.py needs GNU time (/usr/bin/time)")

    keycomp = os.path.abspath(args.keycomp) if args.keycomp else build_keycomp()
    work = os.path.join(ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    floor = build_floor(work)

    if args.quick:
        inputs = [("small", small_input())]
        warmup, runs, blocks = 2, 8, 4
        path = args.report or os.path.join(work, "RESULTS.md")
    else:
        inputs = [("largest", largest_input()), ("small", small_input())]
        warmup, runs, blocks = 5, 2000, 16
        path = args.report or os.path.join(ROOT, "bench", "RESULTS.md")

    results = []
    for label, (data, mac_size, text_length) in inputs:
        if label == "largest" and text_length != 16384:
            raise SystemExit("the largest input holds %d bytes of text" % text_length)
        results.append((label, measure(label, data, mac_size, keycomp, floor, work, warmup,
                                       runs, blocks)))
    before = None
    if args.before and not args.quick:
        data, mac_size, _ = largest_input()
        before = measure_before(data, mac_size, keycomp, os.path.abspath(args.before), work,
                                warmup, runs, blocks)
    report(path, results, args.quick, keycomp, before)
    print("report: " + os.path.relpath(path, ROOT))
    for label, f in results:
        k, fl = f["keycomp"], f["floor"]
        print("%s: time %.2f×, instructions %.2f×, memory %.2f×, system calls %d against %d" % (
            label, ratio(k["median"], fl["median"]), ratio(k["instructions"], fl["instructions"]),
            ratio(k["memory"], fl["memory"]), sum(k["syscalls"].values()),
            sum(fl["syscalls"].values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
