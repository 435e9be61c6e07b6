"""Makes the browser page's site in one folder: the page (index.html, its
modules, style, the two WebAssembly modules and the examples packed
inside, so that it loads one file), keycomp.html (the same without the
DOS, to open from disk), the two WebAssembly modules, the examples (in
examples/, each offered in the page's list with a line on what it
shows), the DOS programs, and the
DOS emulator's files from the npm package `emulators` where it is
installed (in node_modules beside this script). The folder is made afresh
each time, so nothing of an earlier build stays in it.

usage: make_site.py SITE SITE_SOURCES WASM_DIR DOS_DIR EXAMPLES VERSION
"""

import base64
import html
import json
import os
import shutil
import sys
import zlib

PAGE_FILES = ["page.css", "page.mjs", "programs.mjs", "cp437.mjs", "dos.mjs", "compile.mjs",
              "worker.mjs"]
# What each example shows; an example not named here is offered with the
# first line of its text.
EXAMPLES = {
    "KEYS.TXT": "the first steps: a key alone and with shift, ctrl a, and alt F10 left empty",
    "DOSCMDS.TXT": "commands at the DOS prompt on the function keys",
    "EDITOR.TXT": "commands of a full-screen editor, each beginning with Esc (shown as ←)",
    "LETTER.TXT": "whole paragraphs of a letter on alt keys",
    "LARGEST.TXT": "the largest file keycomp takes: 50 definitions, 16,384 bytes of text",
}
FIRST = "KEYS.TXT"


def served(name, text):
    """The page's module as served: without its comment lines and its
    indentation, which the browser does not need (none of its strings
    spans lines)."""
    if not name.endswith(".mjs"):
        return text
    lines = (line.strip() for line in text.split("\n"))
    return "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"


def bundle(site, names):
    """The modules as one, for keycomp.html: each served, its imports
    dropped (the names they give are all in the one module) and its
    exports made plain."""
    code = []
    for name in names:
        with open(os.path.join(site, name), encoding="utf-8") as f:
            for line in f.read().split("\n"):
                if line.startswith("import "):
                    continue
                code.append(line[len("export "):] if line.startswith("export ") else line)
    return "\n".join(code)


def packed(data):
    """Bytes compressed (raw deflate) in base64, as keycomp.html holds its
    files."""
    squeeze = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.b64encode(squeeze.compress(data) + squeeze.flush()).decode("ascii")


SHARED = ["cp437.mjs", "programs.mjs", "compile.mjs"]
# keycomp.html's own start: it unpacks its files, starts the page from
# them and gives the worker its code.
SINGLE_START = """<script type="module">
const packed = %s;
const unpack = name => new Response(new Blob([Uint8Array.from(atob(packed[name]), c => c.charCodeAt(0))])
    .stream().pipeThrough(new DecompressionStream("deflate-raw")));
const code = async name => URL.createObjectURL(new Blob([await unpack(name).text()], {type: "text/javascript"}));
window.keycompSingleFile = %s;
window.keycompFetch = async name => unpack(name);
window.keycompWorker = await code("worker");
await import(await code("page"));
</script>"""


def single_file(site, names, out, alone):
    """The page with its style, its modules, the two WebAssembly modules
    and the examples packed inside: index.html, which loads nothing else
    but the DOS, and keycomp.html (`alone`), to open from disk, without
    the DOS."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(site, "page.css"), encoding="utf-8") as f:
        style = f.read()
    files = {"page": bundle(site, SHARED + ["dos.mjs", "page.mjs"]).encode(),
             "worker": bundle(site, SHARED + ["worker.mjs"]).encode()}
    for module in ("keycomp.wasm", "keydump.wasm"):
        with open(os.path.join(site, module), "rb") as f:
            files[module] = f.read()
    for example in names:
        with open(os.path.join(site, "examples", example), "rb") as f:
            files["examples/" + example] = f.read()
    start = SINGLE_START % (json.dumps({n: packed(data) for n, data in files.items()}),
                            "true" if alone else "false")
    page = page.replace('<link rel="stylesheet" href="page.css">', "<style>\n%s</style>" % style)
    page = page.replace('<script type="module" src="page.mjs"></script>', start)
    with open(os.path.join(site, out), "w", encoding="utf-8") as f:
        f.write(page)


def example_options(folder):
    names = sorted(n for n in os.listdir(folder) if n.upper().endswith(".TXT"))
    names.sort(key=lambda n: n != FIRST)
    options = []
    for name in names:
        about = EXAMPLES.get(name)
        if about is None:
            with open(os.path.join(folder, name), "rb") as f:
                about = f.readline().decode("latin-1").strip()
        options.append('<option value="%s" data-about="%s"%s>%s</option>' % (
            html.escape(name), html.escape(about),
            " selected" if name == FIRST else "", html.escape(name)))
    return names, "\n".join(options)

DOS_PROGRAMS = ["KEYCOMP.COM", "KEYDUMP.COM", "KEYPLAY.COM"]
# The plain DOSBox engine and what the package's loader needs to start it.
EMULATOR_FILES = ["emulators.js", "wdosbox.js", "wdosbox.wasm", "wlibzip.js", "wlibzip.wasm"]


def main():
    site, sources, wasm_dir, dos_dir, examples, version = sys.argv[1:7]
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    for name in PAGE_FILES:
        with open(os.path.join(sources, "page", name), encoding="utf-8") as f:
            text = served(name, f.read())
        with open(os.path.join(site, name), "w", encoding="utf-8") as f:
            f.write(text)
    for name in ("keycomp.wasm", "keydump.wasm"):
        shutil.copy(os.path.join(wasm_dir, name), site)
    names, options = example_options(examples)
    with open(os.path.join(sources, "page", "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(page.replace("<!-- the examples -->", options).replace("<!-- version -->", version))
    os.makedirs(os.path.join(site, "examples"))
    for name in names:
        shutil.copy(os.path.join(examples, name), os.path.join(site, "examples"))
    single_file(site, names, "keycomp.html", True)
    single_file(site, names, "index.html", False)
    for name in PAGE_FILES:
        os.remove(os.path.join(site, name))
    os.makedirs(os.path.join(site, "dos"))
    for name in DOS_PROGRAMS:
        path = os.path.join(dos_dir, name)
        if os.path.exists(path):
            shutil.copy(path, os.path.join(site, "dos"))
    package = os.path.join(sources, "node_modules", "emulators", "dist")
    if os.path.isdir(package):
        os.makedirs(os.path.join(site, "emu"))
        for name in EMULATOR_FILES:
            shutil.copy(os.path.join(package, name), os.path.join(site, "emu"))
    else:
        print("make_site.py: no DOS to try on the page: the npm package emulators is not "
              "installed (npm ci --prefix site)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
