#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""FTP server for the tests: one virtual user in a given home, on 127.0.0.1 (or --host)
with a free port, which it prints as "PORT <n>" once it listens. With --tls
explicit a client must AUTH TLS and PROT P before it logs in and transfers;
with --tls implicit TLS starts with the first byte of the control connection."""
import argparse
import fnmatch
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

args = argparse.ArgumentParser()
args.add_argument("--home", required=True)
args.add_argument("--host", default="127.0.0.1", help="the loopback address to listen on")
args.add_argument("--user", default="tester")
args.add_argument("--password", default="secret")
args.add_argument("--perm", default="elradfmw")
args.add_argument("--log", required=True, help="file that receives every command")
args.add_argument("--drop-after", type=int, default=0,
                  help="close the data connection after this many bytes")
args.add_argument("--stall-after", type=int, default=0,
                  help="stop reading the data connection after this many bytes")
args.add_argument("--faulty-name", default="",
                  help="apply --drop-after, --stall-after, --close-after-store and "
                       "--exit-after-store to the file names that match this pattern "
                       "(fnmatch) only")
args.add_argument("--close-after-store", action="store_true",
                  help="close the control connection right after an upload's 226")
args.add_argument("--exit-after-store", action="store_true",
                  help="end the whole server right after an upload's 226")
args.add_argument("--refuse", default="",
                  help="answer these commands (comma-separated, e.g. RNTO) with 550")
args.add_argument("--no-rename-over", action="store_true",
                  help="refuse RNTO to a name that exists (553), as Windows servers do")
args.add_argument("--refuse-data-tls", action="store_true",
                  help="with --tls: fail the data connection's TLS handshake (522), as a "
                       "server does that wants what the client does not offer")
args.add_argument("--read-limit", type=int, default=0,
                  help="read uploads at most this many bytes per second")
args.add_argument("--tls", choices=("none", "explicit", "implicit"), default="none")
args.add_argument("--cert", help="the server's certificate (PEM), with --tls")
args.add_argument("--key", help="its private key (PEM), with --tls")
opts = args.parse_args()


def faulty_name(path):
    return not opts.faulty_name or fnmatch.fnmatchcase(os.path.basename(path or ""),
                                                         opts.faulty_name)


def faulty(base):
    """base, with the faults the options ask for on the data connection."""
    class Faulty(base):
        # Over the read event, not handle_read: with TLS it also drives the
        # handshake, and DTPHandler aliases the event to its own handle_read.
        def handle_read_event(self):
            base.handle_read_event(self)
            if self._closed:
                return
            if not faulty_name(getattr(self.file_obj, "name", "")):
                return
            if opts.drop_after and self.tot_bytes_received >= opts.drop_after:
                self.close()
            elif opts.stall_after and self.tot_bytes_received >= opts.stall_after:
                self.del_channel()  # keeps the socket open but never reads again
    return Faulty


REFUSED = {c.strip().upper() for c in opts.refuse.split(",") if c.strip()}


class CommandLog:
    def pre_process_command(self, line, cmd, arg):
        with open(opts.log, "a", encoding="utf-8", errors="surrogateescape") as log:
            log.write("PASS ***\n" if cmd == "PASS" else (cmd + " " + (arg or "")).rstrip() + "\n")
        if cmd.upper() in REFUSED:
            self.respond("550 Not allowed here.")
            return
        if (cmd.upper() == "RNTO" and opts.no_rename_over and self.fs is not None and arg and
                os.path.lexists(self.fs.ftp2fs(arg))):
            self.respond("553 The file exists.")
            return
        super().pre_process_command(line, cmd, arg)

    def on_file_received(self, file):
        super().on_file_received(file)
        # The 226 is on its way; then the connection is gone, as when a
        # router forgets it. Once the data channel has closed, before the
        # client's next command can be read.
        if opts.close_after_store and faulty_name(file):
            self.ioloop.call_later(0, self.close_when_done)
        if opts.exit_after_store and faulty_name(file):
            self.ioloop.call_later(0, lambda: os._exit(0))


dtp_handler = DTPHandler
throttled_dtp_handler = ThrottledDTPHandler
if opts.tls == "none":
    class LoggingHandler(CommandLog, FTPHandler):
        pass
else:
    # Imported only here: pyftpdlib offers TLS only with python3-openssl.
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class LoggingHandler(CommandLog, TLS_FTPHandler):
        data_tls_failed = False

        def ftp_STOR(self, file, mode="w"):
            if not self.data_tls_failed:
                return TLS_FTPHandler.ftp_STOR(self, file, mode)
            # As a server that looks at the data connection only now: the
            # file is made, as for any upload, and the upload refused.
            self.data_tls_failed = False
            self.run_as_current_user(self.fs.open, file, mode + "b").close()
            self.respond("522 SSL handshake failed.")
            return None

    class TLSDataHandler(TLS_DTPHandler):
        # curl starts the handshake as soon as the data connection stands,
        # before STOR; pyftpdlib closes a data channel that becomes readable
        # before a transfer began.
        def readable(self):
            return self._ssl_accepting or TLS_DTPHandler.readable(self)

        def secure_connection(self, ssl_context):
            if opts.refuse_data_tls:
                ssl_context = refusing_context()
            TLS_DTPHandler.secure_connection(self, ssl_context)

        def handle_failed_ssl_handshake(self):
            # Told at the STOR that follows, so that the client has sent it
            # whenever its own side of the handshake ends first (TLS 1.3).
            if opts.refuse_data_tls and self.file_obj is None:
                self.cmd_channel.data_tls_failed = True
                self.close()
            else:
                TLS_DTPHandler.handle_failed_ssl_handshake(self)

    def refusing_context():
        """A context that asks for a client certificate, which the client has
        not got: its handshake fails, and the server answers 522."""
        from OpenSSL import SSL
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(opts.cert)
        context.use_privatekey_file(opts.key)
        context.set_verify(SSL.VERIFY_PEER | SSL.VERIFY_FAIL_IF_NO_PEER_CERT,
                           lambda *args: True)
        return context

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
server = FTPServer((opts.host, 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(handle_exit=True)
