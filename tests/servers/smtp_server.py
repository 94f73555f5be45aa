#!/usr/bin/python3
"""Local SMTP server for the mail tests.

Listens on 127.0.0.1:PORT and writes every accepted message to OUT/<n>.eml (the bytes as received).
With --cert/--key it offers STARTTLS and requires it; with --user/--password it requires that login
(over TLS only). Recipients whose domain is "rechaza.test" are refused at RCPT; a recipient whose
domain is "corta.test" makes the server drop the connection during DATA; "--refuse-data" answers
every DATA with 554. Writes "PORT <n>" once it accepts connections. Runs until killed.
"""
import argparse
import asyncio
import os
import signal
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, out, refuse_data):
        self.out = out
        self.refuse_data = refuse_data
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@rechaza.test"):
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(a.lower().endswith("@corta.test") for a in envelope.rcpt_tos):
            server.transport.close()
            return "421 closing"
        if self.refuse_data:
            return "554 5.6.0 message refused"
        self.count += 1
        path = os.path.join(self.out, "%d.eml" % self.count)
        with open(path + ".tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(path + ".env", "w") as f:
            f.write("FROM %s\n" % envelope.mail_from)
            for r in envelope.rcpt_tos:
                f.write("TO %s\n" % r)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user")
    ap.add_argument("--password")
    ap.add_argument("--refuse-data", action="store_true")
    args = ap.parse_args()

    kwargs = {}
    if args.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)
        kwargs["tls_context"] = ctx
        kwargs["require_starttls"] = True
    if args.user:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login.decode() == args.user
                  and auth_data.password.decode() == args.password)
            return AuthResult(success=ok, handled=False)
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = True

    controller = Controller(Handler(args.out, args.refuse_data), hostname="127.0.0.1", port=args.port,
                            ready_timeout=20, **kwargs)
    controller.start()
    sys.stdout.write("PORT %d\n" % args.port)
    sys.stdout.flush()
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
