#!/usr/bin/env python3
"""An FTP server for the tests: pyftpdlib (Debian python3-pyftpdlib) on
127.0.0.1 with a free port, serving a folder that plays the unit's file
system. It prints the port on the first line of its output and serves until
its standard input closes, so it ends with the test that started it."""

import argparse
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", action="append", default=[], help="name:password")
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--read-limit", type=int, default=0, help="bytes per second a download may take")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    permissions = "elr" if args.read_only else "elradfmwMT"
    for entry in args.user:
        name, _, password = entry.partition(":")
        authorizer.add_user(name, password, args.root, perm=permissions)

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    # A refused login answers at once (the default waits three seconds).
    Handler.auth_failed_timeout = 0.05
    if args.read_limit > 0:
        class Throttled(ThrottledDTPHandler):
            pass

        # The server writes what a client downloads.
        Throttled.write_limit = args.read_limit
        Handler.dtp_handler = Throttled
    logging.basicConfig(level=logging.ERROR)

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    stop = threading.Event()

    def watch_stdin():
        sys.stdin.read()
        stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    while not stop.is_set():
        server.serve_forever(timeout=0.05, blocking=False, handle_exit=False)
    server.close_all()


if __name__ == "__main__":
    main()
