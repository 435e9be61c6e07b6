"""Serves the browser page's site on this machine alone and prints the
address to open: http://127.0.0.1:PORT/.

usage: serve.py [SITE] [--port PORT]

SITE is build/dev/site when none is given; PORT 8000 (0 takes any free
one). WebAssembly goes out as application/wasm, which browsers require.
"""

import argparse
import errno
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".mjs": "text/javascript",
                             ".js": "text/javascript"})

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


def main():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    parser = argparse.ArgumentParser(description="Serves the browser page on 127.0.0.1.")
    parser.add_argument("site", nargs="?", default=os.path.join(top, "build", "dev", "site"))
    parser.add_argument("--port", type=int, default=8000)
    options = parser.parse_args()
    if not os.path.isfile(os.path.join(options.site, "index.html")):
        print("serve.py: no page in %s: cmake --workflow --preset web builds it" % options.site,
              file=sys.stderr)
        return 1
    if not 0 <= options.port <= 65535:
        print("serve.py: there is no port %d: choose one from 1 to 65535 (--port 0 takes any free "
              "one)" % options.port, file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=options.site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print("serve.py: port %d is in use: choose another with --port N (--port 0 takes "
                  "any free one)" % options.port, file=sys.stderr)
        else:
            print("serve.py: cannot serve on port %d: %s" % (options.port, e.strerror),
                  file=sys.stderr)
        return 1
    with server:
        print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
