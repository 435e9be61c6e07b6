"""Configures the DOS build alone in folders of several shapes and checks
that CMake identifies the compiler as the compiler says it is.

usage: configure_folders.py SOURCE_DIR CXX

The identification once compiled its probe into a link-time-optimised
object, whose compressed sections hold the build folder's path; for some
paths CMake read the wrong version out of it, or none, and stopped. The
folders here are those of the presets (build/dev/dos, build/release/dos)
below a scratch directory, and a few of other lengths and characters. Each
configure must succeed (the build fails itself when the identified version
is not the compiler's own) and record the version of `CXX
-dumpfullversion`.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

FOLDERS = ["build/dev/dos", "build/release/dos", "d", "build-2026.12/dos",
           "a folder with blanks/dos", "x" * 60 + "/dos"]


def main():
    source, compiler = sys.argv[1:3]
    version = subprocess.run([compiler, "-dumpfullversion"], capture_output=True, text=True,
                             check=True).stdout.strip()
    scratch = tempfile.mkdtemp(prefix="keycomp-folders-")
    failed = 0
    try:
        for folder in FOLDERS:
            build = os.path.join(scratch, folder)
            done = subprocess.run(
                ["cmake", "-S", source, "-B", build,
                 "-DCMAKE_TOOLCHAIN_FILE=%s/cmake/toolchains/dos.cmake" % source,
                 "-DCMAKE_CXX_COMPILER=%s" % compiler],
                capture_output=True, text=True)
            found = None
            for path in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
                with open(path) as f:
                    m = re.search(r'set\(CMAKE_CXX_COMPILER_VERSION "([^"]*)"\)', f.read())
                    found = m.group(1) if m else None
            if done.returncode != 0 or found != version:
                failed += 1
                print("FAIL %s: configure status %d, compiler version %r, expected %s\n%s"
                      % (folder, done.returncode, found, version, done.stderr[-2000:]))
            else:
                print("ok   %s: GNU %s" % (folder, found))
            shutil.rmtree(build, ignore_errors=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (len(FOLDERS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
