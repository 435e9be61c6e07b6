"""site/serve.py as a user starts it: on a free port it prints the
address to open and serves the site; on a port in use, or on one it may not
take, it says so in one line and exits with status 1, with no traceback.

usage: serve_test.py
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "serve.py")

sys.path.insert(0, os.path.join(HERE, "..", "support"))
from report import Report  # noqa: E402


def refused(site, port, as_user=()):
    """What serve.py says and its exit status on `port`, which it cannot take."""
    serve = SERVE
    if as_user:
        # A copy the user can read, beside the site.
        serve = os.path.join(os.path.dirname(site), "serve.py")
        shutil.copy(SERVE, serve)
    done = subprocess.run([*as_user, sys.executable, serve, site, "--port", str(port)],
                          capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


def check_refused(site, port, words, as_user=()):
    status, out, err = refused(site, port, as_user)
    problems = []
    if status != 1:
        problems.append("exit status %d, expected 1" % status)
    if out or err.count("\n") != 1 or not err.startswith("serve.py: ") or "Traceback" in err:
        problems.append("printed %r and %r, expected one line on standard error" % (out, err))
    problems += ["%r not in %r" % (word, err) for word in words if word not in err]
    return problems


def check_serves(site):
    server = subprocess.Popen([sys.executable, SERVE, site, "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        address = server.stdout.readline().strip()
        if not address.startswith("http://127.0.0.1:"):
            return ["printed %r, expected the address" % address]
        with urllib.request.urlopen(address, timeout=10) as answer:
            page = answer.read()
        return [] if page == b"<p>the page</p>\n" else ["served %r" % page]
    finally:
        server.terminate()
        server.wait(timeout=10)


def unprivileged_port_start():
    try:
        with open("/proc/sys/net/ipv4/ip_unprivileged_port_start") as f:
            return int(f.read())
    except OSError:
        return 1024


def main():
    report = Report()
    with tempfile.TemporaryDirectory(prefix="keycomp-serve-") as top:
        os.chmod(top, 0o755)
        site = os.path.join(top, "site")
        os.mkdir(site, 0o755)
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("<p>the page</p>\n")
        report.check("a free port: the address, and the site served there", check_serves(site))
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            report.check("a port in use: one line that says so and names --port",
                         check_refused(site, port, ["port %d is in use" % port, "--port"]))
        for port in (65536, -1):
            report.check("no such port (%d): one line that says so" % port,
                         check_refused(site, port, ["no port %d" % port, "65535"]))
        # Root may take any port: it tries as nobody. Where any user may
        # take port 80 (a container may say so), there is no such port.
        as_user = () if os.geteuid() != 0 else ("setpriv", "--reuid=nobody", "--regid=nogroup",
                                                 "--clear-groups")
        if unprivileged_port_start() > 80:
            report.check("a port only root may take: one line with the reason",
                         check_refused(site, 80, ["cannot serve on port 80"], as_user))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
