"""The browser page as a user drives it, in a real browser: Debian's
chromium, driven by npm puppeteer-core (site/tests/page_test.mjs). This
script serves the site on 127.0.0.1, prepares the files (every case of the
end-to-end table that needs no file system fault, with what the host
keycomp makes of it; a KEYS.MAC and a damaged one, with what the host
keydump says) and runs the browser test over them.

usage: page_test.py SITE KEYCOMP KEYDUMP

Without chromium, Node or puppeteer-core (npm ci --prefix site/tests) the
test is skipped and says why (exit status 77); without the DOS emulator in
the site (npm ci --prefix site) the DOS's checks are, and say so.
"""

import json
import os
import shutil
import sys

import end_to_end_cases as table
import host_run
import site_server

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"


def missing():
    if not os.access(CHROMIUM, os.X_OK):
        return "not installed: chromium (apt-get install chromium)"
    if shutil.which("node") is None:
        return "not installed: node (apt-get install nodejs)"
    if not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
        return "not installed: puppeteer-core (npm ci --prefix site/tests)"
    return None


def run_host(program, directory, files, args=()):
    for name, data in files.items():
        host_run.write(os.path.join(directory, name), data)
    status, out, err = host_run.run(program, directory, args)
    return status, out + err


def prepare(keycomp, keydump, scratch):
    """The manifest of the browser test: its files and what the host
    programs make of them."""
    cases = []
    for number, case in enumerate(table.CASES):
        if case.keys_txt is None or case.mac_read_only or case.mac_is_directory or case.args:
            continue
        directory = os.path.join(scratch, "case%d" % number)
        os.mkdir(directory)
        status, printed = run_host(keycomp, directory, {"KEYS.TXT": case.keys_txt})
        mac = os.path.join(directory, "KEYS.MAC")
        cases.append({"name": case.name, "path": os.path.join(directory, "KEYS.TXT"),
                      "status": status, "printed": printed.hex(),
                      "mac": host_run.read(mac).hex() if status == 0 else None})
    # A KEYS.MAC opened: the example's, and a damaged one.
    directory = os.path.join(scratch, "mac")
    os.mkdir(directory)
    with open(os.path.join(TOP, "examples", "KEYS.TXT"), "rb") as f:
        example = f.read()
    run_host(keycomp, directory, {"KEYS.TXT": example})
    example_mac = host_run.read(os.path.join(directory, "KEYS.MAC"))
    os.rename(os.path.join(directory, "KEYS.MAC"), os.path.join(directory, "example.mac"))
    _, dumped = run_host(keydump, directory, {}, ["example.mac"])
    damaged = table.entry(0x3B00, 0) + table.entry(0x1234, 1) + table.MARKER + b"\x00\x00"
    _, said = run_host(keydump, directory, {"bad.MAC": damaged}, ["bad.MAC"])
    # The names of the keys as keydump --map draws them, row by row.
    host_run.write(os.path.join(directory, "none.mac"), table.MARKER)
    _, drawing = run_host(keydump, directory, {}, ["--map", "none.mac"])
    names = []
    for line in drawing.decode("latin-1").split("\n")[:21]:
        if line.lstrip().startswith("|") and any(c.isalnum() or c in "-=[];'`\\,./" for c in line):
            cells = [cell.strip() for cell in line.strip().split("|")[1:-1]]
            if cells and not all(set(c) <= set(".=psca+123456789 ") for c in cells):
                names += [c for c in cells if c]
    # A KEYS.TXT whose bytes the editor would change: LF line ends, a
    # bare CR, bytes from 80h up.
    odd = os.path.join(directory, "odd.txt")
    host_run.write(odd, b"F1\na\rb\n\x80\xe9\xfe\n}\n")
    # Files the editor shows as keycomp reads them: CR alone, line ends
    # mixed, UTF-8; a file larger than the editor holds (10 MB of the
    # example), with what the host keycomp says of it.
    shown = {}
    for name, data in (("cr.txt", b"F1\rdir\r}\r"),
                       ("mixed.txt", b"F1\r\na\nb\r\n}\r\nc\rd\n"),
                       ("share.txt", b"F1\r\n\tx " + bytes(range(0x80, 0x100)) + b"\r\n}\r\n"),
                       ("utf8.txt", "F1\ncaf\u00e9\n}\nF2\n\u201cquoted\u201d \u20ac\n}\n".encode())):
        path = os.path.join(directory, name)
        host_run.write(path, data)
        shown[name] = path
    big_directory = os.path.join(scratch, "big")
    os.mkdir(big_directory)
    big = example * (10 * 1000 * 1000 // len(example) + 1)
    status, printed = run_host(keycomp, big_directory, {"KEYS.TXT": big})
    big_mac = os.path.join(big_directory, "KEYS.MAC")
    return {"shown": shown,
            "big": {"path": os.path.join(big_directory, "KEYS.TXT"), "status": status,
                    "printed": printed.hex(),
                    "mac": host_run.read(big_mac).hex() if status == 0 else None},
            "cases": cases, "example": example.hex(), "exampleMac": example_mac.hex(),
            "macPath": os.path.join(directory, "example.mac"), "macText": dumped.hex(),
            "badPath": os.path.join(directory, "bad.MAC"), "badMessage": said.hex(),
            "keyNames": names, "oddPath": odd}


def main():
    reason = missing()
    if reason:
        print("SKIPPED: the page is not tested in a browser: %s" % reason)
        return SKIPPED
    site, keycomp, keydump = (os.path.abspath(p) for p in sys.argv[1:4])
    scratch = host_run.scratch_directory()
    try:
        manifest = os.path.join(scratch, "manifest.json")
        with open(manifest, "w") as f:
            files = prepare(keycomp, keydump, scratch)
            if not os.path.isdir(os.path.join(site, "emu")):
                files["noDos"] = ("the site has no DOS: the npm package emulators is not "
                                  "installed (npm ci --prefix site)")
            # keycomp.html alone in a folder, as a user saves it.
            alone = os.path.join(scratch, "alone")
            os.mkdir(alone)
            shutil.copy(os.path.join(site, "keycomp.html"), alone)
            files["singleFile"] = os.path.join(alone, "keycomp.html")
            json.dump(files, f)
        return site_server.run_node(site, os.path.join(HERE, "page_test.mjs"), manifest, 540)
    finally:
        host_run.remove(scratch)


if __name__ == "__main__":
    sys.exit(main())
