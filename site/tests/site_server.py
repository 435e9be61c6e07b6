"""The site served on a free port of 127.0.0.1 by site/serve.py, as the
page's browser tests take it."""

import os
import subprocess
import sys

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve.py")


def run_node(site, script, manifest, timeout):
    """Serves SITE while `node SCRIPT URL MANIFEST` runs; its exit status."""
    server = subprocess.Popen([sys.executable, SERVE, site, "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        return subprocess.run(["node", script, url, manifest], timeout=timeout).returncode
    finally:
        server.terminate()
        server.wait()
