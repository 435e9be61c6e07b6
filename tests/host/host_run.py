"""Running the host build of keycomp in a scratch directory of its own."""

import os
import pwd
import shutil
import subprocess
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


def run(program, directory, args=(), unprivileged=False, before=None, env=None):
    """Runs the program in `directory`; returns (status, stdout, stderr) with
    the output as bytes. `unprivileged` drops root for the run; the program
    is then copied into the directory's parent so that the user can reach
    it. `before` runs in the child before the program starts; `env` replaces
    the environment."""
    ids = None
    if unprivileged and running_as_root():
        ids = give_to_unprivileged(directory)
        copy = os.path.join(tempfile.mkdtemp(prefix="keycomp-bin-"), "keycomp")
        os.chmod(os.path.dirname(copy), 0o755)
        shutil.copy(program, copy)
        program = copy

    def child():
        if before is not None:
            before()
        if ids is not None:
            os.setgroups([])
            os.setgid(ids[1])
            os.setuid(ids[0])

    try:
        done = subprocess.run([program, *args], cwd=directory, stdin=subprocess.DEVNULL,
                              capture_output=True, preexec_fn=child, timeout=60, env=env)
    finally:
        if ids is not None:
            shutil.rmtree(os.path.dirname(program), ignore_errors=True)
    return done.returncode, done.stdout, done.stderr


def remove(directory):
    for root, dirs, files in os.walk(directory):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
    os.chmod(directory, 0o755)
    shutil.rmtree(directory)
