# SPDX-License-Identifier: GPL-3.0-or-later
"""What the tests' HTTP servers share: the handshake of HTTPS in the handler's
thread, silence about clients that gave up, and "PORT <n>" printed once the
server listens on a free loopback port."""
import socket
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    # Header and body go out in separate writes; with Nagle's algorithm a
    # kept-alive connection would wait for a delayed acknowledgement.
    disable_nagle_algorithm = True
    protocol_version = "HTTP/1.1"
    tls = False  # set by serve

    def setup(self):
        if self.tls:
            self.request.do_handshake()
        BaseHTTPRequestHandler.setup(self)

    def log_message(self, format, *args):
        pass  # the servers keep request logs of their own, which the tests read


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that gave up (cancel, time limit, oversized body, refused
        # certificate) is expected.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            ThreadingHTTPServer.handle_error(self, request, client_address)


def serve(handler, cert=None, key=None, ipv6=False):
    """Serves with handler (a subclass of Handler) until the process ends."""
    if ipv6:
        Server.address_family = socket.AF_INET6
    server = Server(("::1" if ipv6 else "127.0.0.1", 0), handler)
    if cert:
        handler.tls = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake runs in the handler's thread: a client that refuses the
        # certificate must not hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
