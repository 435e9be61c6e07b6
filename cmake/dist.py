"""Every release file in one folder, with their checksums.

usage: dist.py VERSION SOURCE_DIR OUTPUT_DIR SITE_DIR FILE...

OUTPUT_DIR is made afresh and gets:

  each FILE as it is (the .deb, the Windows zip, the DOS zip and image)
  keycomp-VERSION-site.zip   the browser page, SITE_DIR in one folder
                             keycomp-VERSION-site/, for any web server
  keycomp.html               the page in a single file, as the site build
                             made it (the .deb and the Windows zip carry it)
  keycomp-VERSION.tar.gz     the source: the files git tracks, in one
                             folder keycomp-VERSION/
  SHA256SUMS                 the SHA-256 of each file above, as sha256sum
                             writes them and sha256sum -c reads them

Every date in the archives is the last commit's (or SOURCE_DATE_EPOCH's),
the entries are in order of name and the modes are fixed, so that two runs
from one commit give the same bytes.
"""

import gzip
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile

from dos_package import source_date, write_zip

SINGLE_PAGE = "keycomp.html"
# The emulator's licence goes with its files in the site's emu/.
EMULATOR_LICENCE = os.path.join("site", "node_modules", "emulators", "LICENSE")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree_files(top):
    """The path under top of every file below it, in order."""
    found = []
    for directory, folders, files in os.walk(top):
        folders.sort()
        found += [os.path.relpath(os.path.join(directory, name), top) for name in files]
    return sorted(found)


def site_zip(path, version, source, site):
    if not os.path.isdir(os.path.join(site, "emu")):
        raise SystemExit("dist.py: the site has no DOS to try: install the npm package emulators "
                         "(npm ci --prefix site) and build again")
    top = "keycomp-%s-site" % version
    files = [(top + "/" + name, read(os.path.join(site, name))) for name in tree_files(site)]
    licence = os.path.join(source, EMULATOR_LICENCE)
    if os.path.exists(licence):
        files.append((top + "/emu/LICENSE", read(licence)))
    write_zip(path, sorted(files), source_date(source))


def source_files(source):
    """The files of the source tree that git tracks, as they are in the work
    tree now; where the tree is no git checkout (one unpacked from a source
    archive), every file but the build tree's and the npm packages'."""
    done = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True)
    if done.returncode == 0:
        names = [name.decode() for name in done.stdout.split(b"\0") if name]
        return sorted(name for name in names if os.path.isfile(os.path.join(source, name)))
    return [name for name in tree_files(source)
            if name.split(os.sep)[0] != "build" and "node_modules" not in name.split(os.sep)]


def source_archive(path, version, source):
    epoch = source_date(source)
    top = "keycomp-%s" % version
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name in source_files(source):
            full = os.path.join(source, name)
            info = tarfile.TarInfo(top + "/" + name.replace(os.sep, "/"))
            info.mtime = epoch
            info.uname = info.gname = ""
            if os.path.islink(full):
                info.type = tarfile.SYMTYPE
                info.linkname = os.readlink(full)
                info.mode = 0o777
                tar.addfile(info)
                continue
            info.mode = 0o755 if os.access(full, os.X_OK) else 0o644
            body = read(full)
            info.size = len(body)
            tar.addfile(info, io.BytesIO(body))
    with open(path + ".new", "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=epoch) as z:
            z.write(data.getvalue())
    os.replace(path + ".new", path)


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    version, source, output, site = sys.argv[1:5]
    shutil.rmtree(output, ignore_errors=True)
    os.makedirs(output)
    for path in sys.argv[5:]:
        shutil.copyfile(path, os.path.join(output, os.path.basename(path)))
    site_zip(os.path.join(output, "keycomp-%s-site.zip" % version), version, source, site)
    shutil.copyfile(os.path.join(site, SINGLE_PAGE), os.path.join(output, SINGLE_PAGE))
    source_archive(os.path.join(output, "keycomp-%s.tar.gz" % version), version, source)
    names = sorted(os.listdir(output))
    with open(os.path.join(output, "SHA256SUMS"), "w") as sums:
        for name in names:
            sums.write("%s  %s\n" % (hashlib.sha256(read(os.path.join(output, name))).hexdigest(),
                                     name))
    for name in names + ["SHA256SUMS"]:
        print("%s/%s" % (output, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
