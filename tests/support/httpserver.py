#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""HTTP server for the tests, on 127.0.0.1 (or ::1) with a free port, which it prints as
"PORT <n>" once it listens. Every GET is answered from the reply file, read
anew for each request, so the test can change the answer while it runs."""
import argparse
import base64
import json
import time

import stubserver

args = argparse.ArgumentParser()
args.add_argument("--reply", required=True,
                  help='JSON: {"status": 200, "body": base64, "delay": seconds, "length": true, '
                       '"headers": [[name, value], ...]}')
args.add_argument("--log", required=True, help="file that receives every request target")
args.add_argument("--cert", help="serve HTTPS with this certificate (PEM)")
args.add_argument("--key", help="the certificate's key (PEM)")
args.add_argument("--ipv6", action="store_true", help="listen on ::1 instead of 127.0.0.1")
opts = args.parse_args()


def load_reply():
    try:
        with open(opts.reply, encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


class Handler(stubserver.Handler):
    def do_GET(self):
        # http.server decodes the request line as Latin-1: this gives back the bytes sent.
        with open(opts.log, "ab") as log:
            log.write(self.path.encode("latin-1") + b"\n")
        with open(opts.log + ".host", "ab") as log:
            log.write(self.headers.get("Host", "").encode("latin-1") + b"\n")
        reply = load_reply()
        body = base64.b64decode(reply.get("body", ""))
        time.sleep(reply.get("delay", 0))
        self.send_response(reply.get("status", 200))
        for name, value in reply.get("headers", []):
            self.send_header(name, value)
        if reply.get("length", True):
            self.send_header("Content-Length", str(len(body)))
        else:
            # Without a length the body ends where the connection does.
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)


stubserver.serve(Handler, opts.cert, opts.key, opts.ipv6)
