"""The page's code page 437 held against an account written apart from it,
Python's cp437 codec and the PC's glyphs for the control bytes, through
the page itself in chromium
(site/tests/cp437_page_test.mjs): every character typed into the editor
comes out as its byte, in the KEYS.TXT saved and in the KEYS.MAC
compiled, and every byte of a KEYS.TXT opened is shown as its character.

usage: cp437_page_test.py SITE

Without chromium, Node or puppeteer-core (npm ci --prefix site/tests) the
test is skipped and says why (exit status 77).
"""

import json
import os
import shutil
import sys

import end_to_end_cases as table
import host_run
import site_server

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77


def missing():
    """Why the page cannot be driven here, or None: this test stands apart
    from the page's own, so that it holds whatever becomes of them."""
    for program in ("/usr/bin/chromium", shutil.which("node")):
        if program is None or not os.access(program, os.X_OK):
            return "not installed: %s" % (program or "node (apt-get install nodejs)")
    if not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
        return "not installed: puppeteer-core (npm ci --prefix site/tests)"
    return None

LINE_FEED, CARRIAGE_RETURN, CTRL_Z = 0x0A, 0x0D, 0x1A


# What the PC's screen shows for the control bytes, which the codec takes
# as controls: the glyphs of the display adapter's character set. The page
# shows them so, NUL as the symbol for NUL (a blank would pass for a space)
# and the tab as a tab, since tabs separate words.
PC_GLYPHS = dict(zip(list(range(0x01, 0x20)) + [0x7F],
                     "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
                     "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac"
                     "\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc\u2302"))
PC_GLYPHS[0x00] = "\u2400"
PC_GLYPHS[0x09] = "\t"


def character(byte):
    return bytes([byte]).decode("cp437")


def shown_as(byte):
    return PC_GLYPHS.get(byte, character(byte))


def manifest(scratch):
    """The account's character of each byte, and the files and bytes the
    page must give."""
    # Bytes to shown text: a KEYS.TXT of one line per byte, "XX=" and the
    # byte, but for the two that end lines.
    shown = [b for b in range(256) if b not in (LINE_FEED, CARRIAGE_RETURN)]
    opened = os.path.join(scratch, "CP437.TXT")
    host_run.write(opened, b"".join(b"%02X=%c\r\n" % (b, b) for b in shown))
    # Typed text to bytes: every character but the carriage return, which
    # an editor of the page cannot hold (it keeps line breaks as line
    # feeds alone); the line feed is the line break itself.
    typed = [b for b in range(256) if b != CARRIAGE_RETURN]
    # In a definition's text: every byte a text line keeps, 16 to a line.
    kept = [b for b in range(256) if b not in (0, LINE_FEED, CARRIAGE_RETURN, CTRL_Z)]
    lines = [bytes(kept[i:i + 16]) for i in range(0, len(kept), 16)]
    mac = (table.entry(0x3B00, 0) + table.MARKER + b"".join(line + b"\r\n" for line in lines)
           + b"\x00")
    return {"characters": {b: character(b) for b in range(256)}, "shown": shown,
            "shownAs": {b: shown_as(b) for b in range(256)},
            "typed": typed, "opened": opened,
            "textLines": [line.decode("cp437") for line in lines], "mac": mac.hex()}


def main():
    reason = missing()
    if reason:
        print("SKIPPED: the page's code page is not tested in a browser: %s" % reason)
        return SKIPPED
    site = os.path.abspath(sys.argv[1])
    scratch = host_run.scratch_directory()
    try:
        path = os.path.join(scratch, "manifest.json")
        with open(path, "w") as f:
            json.dump(manifest(scratch), f)
        return site_server.run_node(site, os.path.join(HERE, "cp437_page_test.mjs"), path, 300)
    finally:
        host_run.remove(scratch)


if __name__ == "__main__":
    sys.exit(main())
