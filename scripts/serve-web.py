#!/usr/bin/env python3
"""Serves the web site on 127.0.0.1 as any plain static host would (`make web-serve`).

Usage: serve-web.py [--port PORT] SITE_DIR. A port that is in use or not allowed is said in
one line, with exit code 1; Ctrl+C stops the server quietly."""

import argparse
import errno
import functools
import http.server
import os
import sys

PROGRAM = "web-serve"


def fail(message, code=1):
    print(f"{PROGRAM}: {message}", file=sys.stderr)
    sys.exit(code)


def port_number(text):
    if not (text.isascii() and text.isdigit()) or int(text) > 65535:
        fail(f"PORT={ascii(text)[1:-1]} is not a port number (0..65535; 0 picks a free one)", 2)
    return int(text)


def main():
    parser = argparse.ArgumentParser(prog=PROGRAM, description="Serves the web site on 127.0.0.1.")
    parser.add_argument("--port", default="8000", help="the port (default 8000; 0 picks a free one)")
    parser.add_argument("site", help="the site's folder (build/web)")
    args = parser.parse_args()
    args.port = port_number(args.port)
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        fail(f"no site in {args.site}: build it with `make web`")
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=args.site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            fail(f"port {args.port} on 127.0.0.1 is in use; choose another, as in `make web-serve PORT={args.port + 1 if args.port < 65535 else 8080}`")
        if error.errno == errno.EACCES:
            fail(f"port {args.port} needs privileges here; choose one above 1023, as in `make web-serve PORT=8000`")
        fail(f"cannot serve on port {args.port}: {error.strerror}")
    port = server.server_address[1]
    print(f"Serving {args.site.rstrip('/')}/ at http://127.0.0.1:{port}/ (tiletest: /tiletest.html); Ctrl+C stops",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
