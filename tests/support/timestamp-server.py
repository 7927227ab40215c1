#!/usr/bin/env python3
"""An RFC 3161 time-stamping server for tests, on 127.0.0.1 only.

  timestamp-server.py --signer tsa.pem --key tsa.key --chain tsa-chain.pem --ready FILE
                      [--port N] [--refusing-port N] [--lifetime SECONDS]

Each POSTed time-stamp request is answered by `openssl ts -reply`, signed with the signer's
certificate and key, with the chain attached. When it listens, it writes "PORT REFUSING_PORT"
to the --ready file: PORT answers (but http://127.0.0.1:PORT/broken answers every request with
HTTP 503 and no time-stamp); REFUSING_PORT is a port this process holds bound without
listening, so a connection there is refused at once, as by a server that is down, and no other
program can take that port meanwhile. --port and --refusing-port ask for given ports (0, the
default, takes free ones; a test that wants the same URLs on every run passes fixed ones).

It ends by itself: after --lifetime seconds (an hour unless given), when the process that
started it has ended, or on SIGTERM. Every request it answered is logged to standard error.
tests/support/test-pki.sh makes a time-stamping authority's certificates for it.
"""
import argparse
import http.server
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

CONFIG = """\
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = {serial}
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--signer", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--chain", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refusing-port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=3600)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="timestamp-server.")
    serial = os.path.join(work, "serial")
    with open(serial, "w") as out:
        out.write("01\n")
    config = os.path.join(work, "tsa.cnf")
    with open(config, "w") as out:
        out.write(CONFIG.format(serial=serial))
    # openssl ts counts its serial in a file: one reply at a time.
    reply_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(length) if 0 < length <= 1 << 20 else b""
            if self.path.rstrip("/").endswith("/broken"):
                # A server that answers, but with no time-stamp.
                self.send_error(503, "out of service")
                return
            with reply_lock:
                done = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin", "-signer", args.signer,
                     "-inkey", args.key, "-chain", args.chain, "-out", "/dev/stdout"],
                    input=query, capture_output=True, timeout=120)
            if done.returncode != 0 or not done.stdout:
                self.send_error(400, "not a time-stamp request")
                sys.stderr.write(done.stderr.decode(errors="replace"))
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(done.stdout)))
            self.end_headers()
            self.wfile.write(done.stdout)

        def log_message(self, format, *arguments):
            sys.stderr.write("timestamp-server %d: %s\n" % (self.server.server_port, format % arguments))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    refusing = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refusing.bind(("127.0.0.1", args.refusing_port))
    with open(args.ready + ".part", "w") as out:
        out.write("%d %d\n" % (server.server_port, refusing.getsockname()[1]))
    os.replace(args.ready + ".part", args.ready)

    parent = os.getppid()
    started = time.monotonic()

    def watch():
        while time.monotonic() - started < args.lifetime and os.getppid() == parent:
            time.sleep(0.5)
        server.shutdown()

    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    finally:
        server.server_close()
        refusing.close()
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)


if __name__ == "__main__":
    main()
