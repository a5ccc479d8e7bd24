"""`make web-serve`'s server (scripts/serve-web.py): PORT= reaches it; a busy port, a port not
allowed and a PORT that is no number are each one line, no traceback; a free port serves the
site until Ctrl+C, which ends it quietly."""

import os
import signal
import socket
import subprocess
import sys
import urllib.request

import harness as h

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SERVE = os.path.join(ROOT, "scripts", "serve-web.py")


def serve(site, port):
    return subprocess.Popen([sys.executable, SERVE, "--port", port, site], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def check_refused(site, port, code, says):
    result = subprocess.run([sys.executable, SERVE, "--port", port, site], capture_output=True, text=True,
                            timeout=60)
    lines = result.stderr.splitlines()
    h.check(result.returncode == code and len(lines) == 1 and says in lines[0] and not result.stdout,
            f"PORT={port!r}: exit {result.returncode}, said {result.stdout + result.stderr!r}")


def test(build_dir):
    site = os.path.join(build_dir, "web")
    make = subprocess.run(["make", "-n", "-C", ROOT, "web-serve", "PORT=8765", f"BUILD={build_dir}"],
                          capture_output=True, text=True, timeout=60)
    h.check("serve-web.py --port '8765'" in make.stdout, f"make web-serve PORT=8765 runs: {make.stdout!r}")

    with socket.socket() as busy:
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        port = str(busy.getsockname()[1])
        check_refused(site, port, 1, f"port {port} on 127.0.0.1 is in use")
    check_refused(site, "80x", 2, "is not a port number")
    check_refused(site, "65536", 2, "is not a port number")
    if os.geteuid() != 0:
        check_refused(site, "80", 1, "needs privileges")

    server = serve(site, "0")
    try:
        line = server.stdout.readline()
        h.check(line.startswith("Serving ") and "http://127.0.0.1:" in line, f"the server says {line!r}")
        url = line.split(" at ")[1].split()[0]
        with urllib.request.urlopen(url + "index.html", timeout=30) as reply:
            h.check(b'data-program="advert"' in reply.read(), "the server does not serve advert's page")
        server.send_signal(signal.SIGINT)
        out, err = server.communicate(timeout=30)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
    h.check(server.returncode == 0 and "Traceback" not in err, f"Ctrl+C ended it with {server.returncode}: {err!r}")


if __name__ == "__main__":
    h.run_test(test)
