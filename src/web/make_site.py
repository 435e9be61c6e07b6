"""Makes the browser page's site in one folder: the page's own files, the
two WebAssembly modules, the example KEYS.TXT, the DOS programs, and the
DOS emulator's files from the npm package `emulators` where it is
installed (in node_modules beside this script). The folder is made afresh
each time, so nothing of an earlier build stays in it.

usage: make_site.py SITE WEB_SOURCES WASM_DIR DOS_DIR EXAMPLE
"""

import os
import shutil
import sys

PAGE_FILES = ["index.html", "page.css", "page.mjs", "programs.mjs", "cp437.mjs", "dos.mjs"]
DOS_PROGRAMS = ["KEYCOMP.COM", "KEYDUMP.COM", "KEYPLAY.COM"]
# The plain DOSBox engine and what the package's loader needs to start it.
EMULATOR_FILES = ["emulators.js", "wdosbox.js", "wdosbox.wasm", "wlibzip.js", "wlibzip.wasm"]


def main():
    site, sources, wasm_dir, dos_dir, example = sys.argv[1:6]
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    for name in PAGE_FILES:
        shutil.copy(os.path.join(sources, "site", name), site)
    for name in ("keycomp.wasm", "keydump.wasm"):
        shutil.copy(os.path.join(wasm_dir, name), site)
    shutil.copy(example, os.path.join(site, "KEYS.TXT"))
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
              "installed (npm ci --prefix src/web)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
