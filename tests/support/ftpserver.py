#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""FTP server for the tests: one virtual user in a given home, on 127.0.0.1
with a free port, which it prints as "PORT <n>" once it listens."""
import argparse
import logging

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
args.add_argument("--read-limit", type=int, default=0,
                  help="read uploads at most this many bytes per second")
opts = args.parse_args()


class FaultyDTP(DTPHandler):
    def handle_read(self):
        DTPHandler.handle_read(self)
        if opts.drop_after and self.tot_bytes_received >= opts.drop_after:
            self.close()
        elif opts.stall_after and self.tot_bytes_received >= opts.stall_after:
            self.del_channel()  # keeps the socket open but never reads again

    # DTPHandler aliases the event to its own handle_read.
    handle_read_event = handle_read


class LoggingHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(opts.log, "a", encoding="utf-8", errors="surrogateescape") as log:
            log.write("PASS ***\n" if cmd == "PASS" else (cmd + " " + (arg or "")).rstrip() + "\n")
        FTPHandler.pre_process_command(self, line, cmd, arg)


config_logging(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(opts.user, opts.password, opts.home, perm=opts.perm)
handler = LoggingHandler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
handler.unicode_errors = "surrogateescape"  # names in any 8-bit encoding stay bytes
handler.permit_foreign_addresses = False
if opts.drop_after or opts.stall_after:
    handler.dtp_handler = FaultyDTP
elif opts.read_limit:
    ThrottledDTPHandler.read_limit = opts.read_limit
    handler.dtp_handler = ThrottledDTPHandler

server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(handle_exit=True)
