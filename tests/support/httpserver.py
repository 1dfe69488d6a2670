#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""HTTP server for the tests, on 127.0.0.1 (or ::1) with a free port, which it prints as
"PORT <n>" once it listens. Every GET is answered from the reply file, read
anew for each request, so the test can change the answer while it runs."""
import argparse
import base64
import json
import socket
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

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


class Handler(BaseHTTPRequestHandler):
    # Header and body go out in separate writes; with Nagle's algorithm a
    # kept-alive connection would wait for a delayed acknowledgement.
    disable_nagle_algorithm = True
    protocol_version = "HTTP/1.1"

    def setup(self):
        if opts.cert:
            self.request.do_handshake()
        BaseHTTPRequestHandler.setup(self)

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

    def log_message(self, format, *args):
        pass  # the request log above is the one the tests read


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that gave up (cancel, time limit, oversized body, refused
        # certificate) is expected.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            ThreadingHTTPServer.handle_error(self, request, client_address)


if opts.ipv6:
    Server.address_family = socket.AF_INET6
server = Server(("::1" if opts.ipv6 else "127.0.0.1", 0), Handler)
if opts.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(opts.cert, opts.key)
    # The handshake runs in the handler's thread: a client that refuses the
    # certificate must not hold up the others.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
