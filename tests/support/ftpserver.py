#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""FTP server for the tests: one virtual user in a given home, on 127.0.0.1
with a free port, which it prints as "PORT <n>" once it listens. With --tls
explicit a client must AUTH TLS and PROT P before it logs in and transfers;
with --tls implicit TLS starts with the first byte of the control connection."""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

args = argparse.ArgumentParser()
args.add_argument("--home", required=True)
args.add_argument("--user", default="tester")
args.add_argument("--password", default="secret")
args.add_argument("--perm", default="elradfmw")
args.add_argument("--log", required=True, help="file that receives every command")
args.add_argument("--drop-after", type=int, default=0,
                  help="close the data connection after this many bytes")
args.add_argument("--stall-after", type=int, default=0,
                  help="stop reading the data connection after this many bytes")
args.add_argument("--faulty-name", default="",
                  help="apply --drop-after and --stall-after to this file name only")
args.add_argument("--read-limit", type=int, default=0,
                  help="read uploads at most this many bytes per second")
args.add_argument("--tls", choices=("none", "explicit", "implicit"), default="none")
args.add_argument("--cert", help="the server's certificate (PEM), with --tls")
args.add_argument("--key", help="its private key (PEM), with --tls")
opts = args.parse_args()


def faulty(base):
    """base, with the faults the options ask for on the data connection."""
    class Faulty(base):
        # Over the read event, not handle_read: with TLS it also drives the
        # handshake, and DTPHandler aliases the event to its own handle_read.
        def handle_read_event(self):
            base.handle_read_event(self)
            if self._closed:
                return
            name = getattr(self.file_obj, "name", "") or ""
            if opts.faulty_name and os.path.basename(name) != opts.faulty_name:
                return
            if opts.drop_after and self.tot_bytes_received >= opts.drop_after:
                self.close()
            elif opts.stall_after and self.tot_bytes_received >= opts.stall_after:
                self.del_channel()  # keeps the socket open but never reads again
    return Faulty


class CommandLog:
    def pre_process_command(self, line, cmd, arg):
        with open(opts.log, "a", encoding="utf-8", errors="surrogateescape") as log:
            log.write("PASS ***\n" if cmd == "PASS" else (cmd + " " + (arg or "")).rstrip() + "\n")
        super().pre_process_command(line, cmd, arg)


dtp_handler = DTPHandler
throttled_dtp_handler = ThrottledDTPHandler
if opts.tls == "none":
    class LoggingHandler(CommandLog, FTPHandler):
        pass
else:
    # Imported only here: pyftpdlib offers TLS only with python3-openssl.
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class LoggingHandler(CommandLog, TLS_FTPHandler):
        pass

    class TLSDataHandler(TLS_DTPHandler):
        # curl starts the handshake as soon as the data connection stands,
        # before STOR; pyftpdlib closes a data channel that becomes readable
        # before a transfer began.
        def readable(self):
            return self._ssl_accepting or TLS_DTPHandler.readable(self)

    class TLSThrottledDTPHandler(TLSDataHandler, ThrottledDTPHandler):
        pass

    LoggingHandler.certfile = opts.cert
    LoggingHandler.keyfile = opts.key
    LoggingHandler.tls_control_required = True
    LoggingHandler.tls_data_required = True
    dtp_handler = TLSDataHandler
    throttled_dtp_handler = TLSThrottledDTPHandler

if opts.tls == "implicit":
    class ImplicitHandler(LoggingHandler):
        def handle(self):
            self.secure_connection(self.ssl_context)

        # The greeting waits for the handshake, so it is the first thing
        # the client reads through TLS.
        def handle_ssl_established(self):
            LoggingHandler.handle(self)

    handler = ImplicitHandler
else:
    handler = LoggingHandler


config_logging(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(opts.user, opts.password, opts.home, perm=opts.perm)
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
handler.unicode_errors = "surrogateescape"  # names in any 8-bit encoding stay bytes
handler.permit_foreign_addresses = False
if opts.drop_after or opts.stall_after:
    handler.dtp_handler = faulty(dtp_handler)
elif opts.read_limit:
    throttled_dtp_handler.read_limit = opts.read_limit
    handler.dtp_handler = throttled_dtp_handler
else:
    handler.dtp_handler = dtp_handler

if opts.tls != "none":
    handler.get_ssl_context()  # a bad certificate ends the server here, not at the first client
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(handle_exit=True)
