#!/usr/bin/env python3
"""Measures the browser page in headless chromium (bench/web_bench.mjs):
from opening the page to the first compile's result shown, one compile of
the largest KEYS.TXT that compiles (bench.py's) from the edit to the
message shown and to the next frame, from button#try to the DOS ready
with KEYPLAY resident; and the sizes of the two modules and of the page's
own files. The figures go into bench/RESULTS.md as its section "The
browser page", which bench.py keeps when it writes the rest.

usage: web_bench.py [SITE] [--runs N] [--report FILE] [--before SITE]

SITE is build/dev/site (cmake --workflow --preset web builds it). With
--before, the site of another build (of an earlier commit, say) is served
too and its edit of the largest KEYS.TXT measured in the same run, a load
of it after each of SITE's, and the two set side by side. Needs
chromium, Node and puppeteer-core (npm ci --prefix site/tests).
"""

import argparse
import datetime
import json
import os
import subprocess
import sys
import tempfile

import bench  # beside this script

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SECTION = "## The browser page"
# The page's own files: everything the site serves but the emulator
# (emu/) and the DOS programs to download (dos/).
EMULATOR = "emu"
DOWNLOADS = "dos"
SINGLE = "keycomp.html"
PAGE = "index.html"


def sizes(site):
    modules = {name: os.path.getsize(os.path.join(site, name))
               for name in ("keycomp.wasm", "keydump.wasm")}
    # The page loads index.html alone, which holds the rest packed.
    own = {PAGE: os.path.getsize(os.path.join(site, PAGE))}
    folder = lambda sub: sum(os.path.getsize(os.path.join(site, sub, n))
                             for n in os.listdir(os.path.join(site, sub)))
    return modules, own, folder(EMULATOR), folder(DOWNLOADS), os.path.getsize(os.path.join(site, SINGLE))


def milliseconds(value):
    return "%.1f ms" % value


def section(figures, modules, own, emulator, downloads, single, runs, before=None):
    met = lambda ok: "met" if ok else "**not met**"
    wasm = sum(modules.values())
    page = sum(own.values())
    f = figures
    lines = [
        SECTION, "",
        "Written by `python3 bench/web_bench.py` on %s. Headless chromium (%s), the site served "
        "from 127.0.0.1 by `site/serve.py`; %d page loads, each in a fresh tab of one browser; "
        "times are the page's own clock." % (
            datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            chromium_version(), runs), "",
        "| | median | slowest | target | |",
        "|---|---|---|---|---|",
        "| from opening the page to the first compile's result shown (without the DOS) | %s | %s | ≤ 150 ms | %s |"
        % (milliseconds(f["firstResult"]["median"]), milliseconds(f["firstResult"]["max"]),
           met(f["firstResult"]["max"] <= 150)),
        "| one compile of the largest KEYS.TXT, from the edit to the message, hints, keyboard and links shown | %s | %s | ≤ 16 ms | %s |"
        % (milliseconds(f["compile"]["median"]), milliseconds(f["compile"]["max"]),
           met(f["compile"]["max"] <= 16)),
        "| the same, to the start of the next frame, which then lays out and paints it | %s | %s | | |"
        % (milliseconds(f["compileToFrame"]["median"]), milliseconds(f["compileToFrame"]["max"])),
    ] + [
        "| the next edit of the same page: a line break added at the end of that text | %s | %s | ≤ 16 ms | %s |"
        % (milliseconds(f["compileAgain"]["median"]), milliseconds(f["compileAgain"]["max"]),
           met(f["compileAgain"]["max"] <= 16)),
    ] + ([
        "| in the page of %s, measured in this run (a load of it after each of this page's): the first edit | %s | %s | | |"
        % (before, milliseconds(f["compileBefore"]["median"]), milliseconds(f["compileBefore"]["max"])),
        "| the same page of that build: the next edit | %s | %s | | |"
        % (milliseconds(f["compileAgainBefore"]["median"]), milliseconds(f["compileAgainBefore"]["max"])),
        "| this page's first edit against that one's (medians) | %.2f | | ≤ 0.5 | %s |"
        % (f["compile"]["median"] / f["compileBefore"]["median"],
           met(f["compile"]["median"] <= f["compileBefore"]["median"] / 2)),
        "| this page's next edit against that one's (medians) | %.2f | | ≤ 0.5 | %s |"
        % (f["compileAgain"]["median"] / f["compileAgainBefore"]["median"],
           met(f["compileAgain"]["median"] <= f["compileAgainBefore"]["median"] / 2)),
    ] if before else []) + [
        "| from `button#try` to `#dos[data-state=ready]` (%d starts) | %s | %s | ≤ 1.5 s | %s |"
        % (f["ready"]["runs"], milliseconds(f["ready"]["median"]), milliseconds(f["ready"]["max"]),
           met(f["ready"]["max"] <= 1500)),
        "| a 10 MB file opened through `input#open`: from the file chosen to its message shown (%d runs) | %s | %s | ≤ 2 s | %s |"
        % (f["bigShown"]["runs"], milliseconds(f["bigShown"]["median"]), milliseconds(f["bigShown"]["max"]),
           met(f["bigShown"]["max"] <= 2000)),
        "| the same: the page's longest task from the file chosen to 3 s after its message | %s | %s | ≤ 200 ms | %s |"
        % (milliseconds(f["bigLongestTask"]["median"]), milliseconds(f["bigLongestTask"]["max"]),
           met(f["bigLongestTask"]["max"] <= 200)),
        "| a 1 MB file opened: shown read-only above the editor's 524,288 bytes, as the page says; a key typed there changes nothing | %s | | | %s |"
        % ("yes" if f.get("megabyteReadOnly") else "no", met(f.get("megabyteReadOnly"))),
        "| a key typed at the end of a 500 KB file (the editor holds it): from the key to the message of the text with it | %s | %s | ≤ 500 ms | %s |"
        % (milliseconds(f["megabyteKey"]["median"]), milliseconds(f["megabyteKey"]["max"]),
           met(f["megabyteKey"]["max"] <= 500)),
        "| the same: the page's longest task from the key to 3 s after | %s | %s | | |"
        % (milliseconds(f["megabyteLongestTask"]["median"]), milliseconds(f["megabyteLongestTask"]["max"])),
        "| a link (`a#share`) to the largest KEYS.TXT opened: to its result shown (%d loads) | %s | %s | ≤ 150 ms | %s |"
        % (f["linkResult"]["runs"], milliseconds(f["linkResult"]["median"]), milliseconds(f["linkResult"]["max"]),
           met(f["linkResult"]["max"] <= 150)),
        "| `dir` half-typed at the DOS prompt, then an edit: to `ready` with the new KEYS.MAC | %s | %s | ≤ 2 s | %s |"
        % (milliseconds(f["halfTypedReady"]["median"]), milliseconds(f["halfTypedReady"]["max"]),
           met(f["halfTypedReady"]["max"] <= 2000)),
        "",
        "| Lighthouse %s | performance | accessibility | best practices | SEO | target |" % f["lighthouse"]["version"],
        "|---|---|---|---|---|---|",
    ] + [
        "| %s | %d | %d | %d | %d | ≥ 95, 100, 100, 100: %s |" % (
            name, s["performance"], s["accessibility"], s["best-practices"], s["seo"],
            met(s["performance"] >= 95 and min(s["accessibility"], s["best-practices"], s["seo"]) == 100))
        for name, s in ((n, f["lighthouse"][n]) for n in ("mobile", "desktop"))
    ] + [
        "",
        "| sizes | bytes | target | |",
        "|---|---|---|---|",
        "| keycomp.wasm + keydump.wasm | %s + %s = %s | ≤ 16,384 | %s |"
        % ("{:,}".format(modules["keycomp.wasm"]), "{:,}".format(modules["keydump.wasm"]),
           "{:,}".format(wasm), met(wasm <= 16384)),
        "| the page's own files: %s, its modules, style, the two WebAssembly modules and the examples packed inside | %s | ≤ 65,536 | %s |"
        % (", ".join("%s %s" % (n, "{:,}".format(s)) for n, s in own.items()),
           "{:,}".format(page), met(page <= 65536)),
        "| keycomp.html, the page in one file | %s | ≤ 65,536 | %s |"
        % ("{:,}".format(single), met(single <= 65536)),
        "| the DOS emulator (`emu/`, the plain DOSBox engine), loaded by `button#try` only | %s | | |"
        % "{:,}".format(emulator),
        "| the DOS programs to download (`dos/`; KEYPLAY.COM is loaded by `button#try` too) | %s | | |"
        % "{:,}".format(downloads),
        "",
        "The largest KEYS.TXT is bench.py's: 50 definitions and 16,384 bytes of text, put into "
        "the editor and compiled as one edit. Its time covers the whole edit as the page handles "
        "it: the text to bytes, the compile, the hints, the keyboard drawn from the new KEYS.MAC "
        "and the download links; the text is put into the editor before the clock starts. The "
        "gutter's line numbers and the marks in the text are drawn before the next frame, in the "
        "time to it. The first edit is the first after the page's load; the next is the page's "
        "second, with the instances of both modules kept from the first (the build measured "
        "beside makes a fresh instance for the compile, the hints and the keyboard of each "
        "edit). The modules are optimised by Binaryen's `wasm-opt -Oz` where it is installed; "
        "without it they are about a fifth larger.",
        "",
        "The 10 MB file is the example KEYS.TXT repeated (10,000,000 bytes and more): above the "
        "editor's 524,288 bytes the page shows its first 64 KiB read-only and compiles it whole "
        "in its worker; so it shows the 1 MB file (the example repeated to 1,000,000 bytes). The "
        "500 KB file (500,000 bytes) the editor holds: each edit is compiled in the worker, the "
        "latest only while one runs. "
        "Long tasks are the browser's (over 50 ms); a figure of 0 means none.",
    ]
    return "\n".join(lines) + "\n"


def chromium_version():
    try:
        out = subprocess.run(["/usr/bin/chromium", "--version"], capture_output=True, text=True,
                             timeout=30).stdout
    except OSError:
        return "chromium"
    return " ".join(out.split()[:2])


def write_section(path, text):
    try:
        with open(path) as f:
            old = f.read()
    except FileNotFoundError:
        old = ""
    at = old.find("\n" + SECTION)
    kept = old if at < 0 else old[:at + 1]
    with open(path, "w") as f:
        f.write(kept.rstrip("\n") + "\n\n" + text if kept else text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "dev", "site"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--report", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    parser.add_argument("--before", help="another build's site, whose edit is measured beside")
    parser.add_argument("--before-name", default="the build before",
                        help="what the report calls that build")
    args = parser.parse_args()
    data, _, text_length = bench.largest_input()
    assert text_length == 16384
    serve = lambda site: subprocess.Popen([sys.executable, os.path.join(ROOT, "site", "serve.py"),
                                           site, "--port", "0"], stdout=subprocess.PIPE, text=True)
    server = serve(args.site)
    other = serve(args.before) if args.before else None
    try:
        url = server.stdout.readline().strip()
        before_url = [other.stdout.readline().strip()] if other else []
        with open(os.path.join(ROOT, "examples", "KEYS.TXT"), "rb") as f:
            example = f.read()
        with tempfile.TemporaryDirectory() as scratch:
            files = {"largest.txt": data,
                     "big.txt": example * (10 * 1000 * 1000 // len(example) + 1),
                     "megabyte.txt": (example * (1000 * 1000 // len(example) + 1))[:1000 * 1000],
                     "editable.txt": (example * (500 * 1000 // len(example) + 1))[:500 * 1000]}
            for name, contents in files.items():
                with open(os.path.join(scratch, name), "wb") as f:
                    f.write(contents)
            at = lambda name: os.path.join(scratch, name)
            out = subprocess.run(["node", os.path.join(ROOT, "bench", "web_bench.mjs"), url,
                                  at("largest.txt"), str(args.runs), at("big.txt"),
                                  at("megabyte.txt"), at("editable.txt"), *before_url],
                                 capture_output=True, text=True, check=True, timeout=900).stdout
    finally:
        for running in (server, other):
            if running:
                running.terminate()
                running.wait()
    figures = json.loads(out)
    text = section(figures, *sizes(args.site), args.runs, args.before_name if args.before else None)
    write_section(args.report, text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
