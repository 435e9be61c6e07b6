"""Running the host build of keycomp in a scratch directory of its own, and
the Windows build under Wine."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

UNPRIVILEGED = "nobody"


def scratch_directory():
    """A fresh directory that an unprivileged user can work in too."""
    directory = tempfile.mkdtemp(prefix="keycomp-")
    os.chmod(directory, 0o755)
    return directory


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def running_as_root():
    return os.geteuid() == 0


def give_to_unprivileged(directory):
    """Hands the directory and what it holds to the unprivileged user, so
    that permission bits bind the run as they would a user's; returns the
    uid and gid to run as."""
    user = pwd.getpwnam(UNPRIVILEGED)
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), user.pw_uid, user.pw_gid)
    os.lchown(directory, user.pw_uid, user.pw_gid)
    return user.pw_uid, user.pw_gid


def unprivileged_copy(program):
    """A copy of the program that the unprivileged user can reach, in a
    directory of its own (remove() it after)."""
    copy = os.path.join(tempfile.mkdtemp(prefix="keycomp-bin-"), os.path.basename(program))
    os.chmod(os.path.dirname(copy), 0o755)
    shutil.copy(program, copy)
    return copy


def run(program, directory, args=(), unprivileged=False, before=None, env=None, interpreter=()):
    """Runs the program in `directory`; returns (status, stdout, stderr) with
    the output as bytes. `unprivileged` drops root for the run; the program
    is then copied into the directory's parent so that the user can reach
    it. `before` runs in the child before the program starts; `env` replaces
    the environment. `interpreter` (a command and its arguments) runs the
    program, a module it loads, in its place."""
    ids = None
    if unprivileged and running_as_root():
        ids = give_to_unprivileged(directory)
        program = unprivileged_copy(program)

    def child():
        if before is not None:
            before()
        if ids is not None:
            os.setgroups([])
            os.setgid(ids[1])
            os.setuid(ids[0])

    try:
        done = subprocess.run([*interpreter, program, *args], cwd=directory, stdin=subprocess.DEVNULL,
                              capture_output=True, preexec_fn=child, timeout=60, env=env)
    finally:
        if ids is not None:
            shutil.rmtree(os.path.dirname(program), ignore_errors=True)
    return done.returncode, done.stdout, done.stderr


def console(text, crlf):
    """Console text given with plain line feeds, as bytes in the form of a
    console that ends lines with CR LF when `crlf` is set."""
    return (text.replace("\n", "\r\n") if crlf else text).encode("latin-1")


class Wine:
    """Runs Windows programs under Wine: headless, without debug output, in
    a prefix of their own. Wine's helper processes outlive the program and
    hold inherited pipes open, so the output is taken through files."""

    SKIPPED = 77

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.env.pop("NO_COLOR", None)

    @staticmethod
    def missing():
        """Why Windows programs cannot run here, or None."""
        if shutil.which("wine") is None:
            return "not installed: wine (apt-get install wine wine64)"
        return None

    def boot(self):
        """Makes the prefix, once (its first start takes a few seconds), and
        starts its server for the whole run of the tests. A server that
        leaves when no program has run for a while can leave just as the
        next program starts, which then fails ("Connection reset by peer",
        or status 1 and nothing said); one that stays until stop() cannot."""
        os.makedirs(self.prefix, exist_ok=True)
        self.stop()
        status, _, err = self._capture(["wineserver", "-p"], self.prefix, None, self.env)
        if status != 0:
            raise RuntimeError("wineserver -p failed: %s" % err.decode(errors="replace"))
        status, _, err = self._capture(["wineboot", "-i"], self.prefix, None, self.env)
        if status != 0:
            raise RuntimeError("wineboot -i failed: %s" % err.decode(errors="replace"))

    def stop(self):
        """Ends the prefix's server and waits for its processes to end."""
        self._capture(["wineserver", "-k"], self.prefix, None, self.env)
        self._capture(["wineserver", "-w"], self.prefix, None, self.env)

    @staticmethod
    def path(program):
        """The Windows name of a file of the build machine (drive Z: is /)."""
        return "Z:" + os.path.abspath(program).replace("/", "\\")

    # Now and then, about once in a few thousand starts here, Wine ends a
    # program with status 1 before it has run, saying nothing. The programs
    # under test never fail without a message, so such a run is started
    # again, a few times at most: a program that really fails in silence
    # still fails every time.
    ATTEMPTS = 3

    def run(self, program, directory, args=(), stdin=b"", env=None, stdout=None):
        """Runs the program in `directory`; returns (status, stdout, stderr)
        with the output as bytes. `env` adds to the environment; `stdout`, a
        file, takes standard output instead."""
        for attempt in range(1, self.ATTEMPTS + 1):
            status, out, err = self._capture(["wine", program, *args], directory, stdin,
                                             dict(self.env, **(env or {})), stdout)
            if status == 0 or out or err or attempt == self.ATTEMPTS:
                return status, out, err
            print("wine %s: status %d and nothing said, started again" % (program, status),
                  file=sys.stderr)
        raise AssertionError("unreachable")

    @staticmethod
    def _capture(command, directory, stdin, env, stdout=None):
        with tempfile.TemporaryDirectory(prefix="keycomp-wine-") as files:
            paths = [os.path.join(files, name) for name in ("in", "out", "err")]
            write(paths[0], stdin or b"")
            with open(paths[0], "rb") as i, open(paths[1], "wb") as o, open(paths[2], "wb") as e:
                done = subprocess.run(command, cwd=directory, stdin=i,
                                      stdout=stdout if stdout is not None else o, stderr=e,
                                      env=env, timeout=120)
            return done.returncode, read(paths[1]), read(paths[2])


def remove(directory):
    for root, dirs, files in os.walk(directory):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
    os.chmod(directory, 0o755)
    shutil.rmtree(directory)
