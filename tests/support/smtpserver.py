#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""SMTP server for the tests (aiosmtpd): one account, on 127.0.0.1 with a free
port, which it prints as "PORT <n>" once it listens. --tls starttls offers
STARTTLS and AUTH only after it; --tls implicit speaks TLS from the first byte;
--tls none offers no STARTTLS but AUTH all the same, as a careless server would.
Every command (verbs only for AUTH: never a credential) and every mail received
goes to the log as one JSON object per line."""
import argparse
import asyncio
import base64
import json
import logging
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

args = argparse.ArgumentParser()
args.add_argument("--tls", choices=("none", "starttls", "implicit"), default="starttls")
args.add_argument("--cert", help="the server's certificate (PEM), with TLS")
args.add_argument("--key", help="its private key (PEM), with TLS")
args.add_argument("--user", default="ich@example.org")
args.add_argument("--password", default="geheim")
args.add_argument("--refuse", action="append", default=[],
                  help="a recipient refused with 550")
args.add_argument("--mechanism", choices=("PLAIN", "LOGIN"),
                  help="offer only this AUTH mechanism")
args.add_argument("--silent", action="store_true",
                  help="accept connections and never answer")
args.add_argument("--log", required=True)
opts = args.parse_args()
# The test's own set-ups (AUTH without TLS, the deprecated login_data) are meant.
warnings.simplefilter("ignore")
logging.getLogger("mail.log").setLevel(logging.CRITICAL)


def log(entry):
    with open(opts.log, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in opts.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        log({"mail": {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                      "data": base64.b64encode(envelope.original_content).decode("ascii"),
                      "login": (session.auth_data or b"").decode("utf-8", "replace")}})
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login.decode("utf-8", "replace") == opts.user
          and auth_data.password.decode("utf-8", "replace") == opts.password)
    if not ok:
        return AuthResult(success=False, handled=False)
    return AuthResult(success=True, auth_data=auth_data.login)


class LoggingSMTP(SMTP):
    def __init__(self, *a, **kw):
        super().__init__(*a, **kw)
        for name, method in list(self._smtp_methods.items()):
            self._smtp_methods[name] = self._logged(name, method)

    @staticmethod
    def _logged(name, method):
        async def call(arg):
            # The mechanism of AUTH only: its second word is a credential.
            shown = arg if name in ("MAIL", "RCPT") else (arg or "").split(" ")[0] if name == "AUTH" else ""
            log({"command": name, "arg": shown or ""})
            return await method(arg)
        for attribute in ("__smtp_syntax__", "__smtp_syntax_extended__", "__smtp_syntax_when__"):
            if hasattr(method, attribute):
                setattr(call, attribute, getattr(method, attribute))
        return call


def context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(opts.cert, opts.key)
    return ctx


class Silent(asyncio.Protocol):
    def connection_made(self, transport):
        log({"command": "", "arg": "connected"})


async def main():
    loop = asyncio.get_running_loop()
    if opts.silent:
        server = await loop.create_server(Silent, "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()
    kwargs = dict(hostname="mail.test", authenticator=authenticator, loop=loop)
    if opts.mechanism:
        kwargs.update(auth_exclude_mechanism={"PLAIN", "LOGIN"} - {opts.mechanism})
    server_ssl = None
    if opts.tls == "starttls":
        kwargs.update(tls_context=context(), require_starttls=True, auth_required=True)
    elif opts.tls == "implicit":
        # aiosmtpd knows of STARTTLS only: this connection is encrypted throughout.
        server_ssl = context()
        kwargs.update(auth_required=True, auth_require_tls=False)
    else:
        kwargs.update(auth_require_tls=False)
    server = await loop.create_server(lambda: LoggingSMTP(Handler(), **kwargs),
                                      "127.0.0.1", 0, ssl=server_ssl)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
