#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""DNS-over-HTTPS resolver stub for the tests, on 127.0.0.1 with a free port, which it
prints as "PORT <n>" once it listens. It takes application/dns-message queries by
POST (or GET with ?dns= in base64url) on any path and answers from the table file
(JSON), read anew for each request:

  {"names": {"heim.example.org": {"A": ["84.1.2.3"], "AAAA": ["2a01:4f8::1"], "ttl": 60},
             "www.example.org": {"CNAME": "heim.example.org"}},
   "rcode": 2,      optional: every reply carries this RCODE and no answer
   "delay": 30,     optional: seconds before answering
   "status": 500}   optional: an HTTP error instead of a reply

A name not in the table is NXDOMAIN. Answers name their owners by compression
pointers, to the question and to a CNAME's target, as resolvers do. Every query
is logged as a JSON line to the log file: method, content type, name, type."""
import argparse
import base64
import json
import socket
import struct
import threading
import time
import urllib.parse

import stubserver

TYPES = {1: "A", 5: "CNAME", 28: "AAAA"}

args = argparse.ArgumentParser()
args.add_argument("--table", required=True, help="the JSON table described above")
args.add_argument("--log", required=True, help="file that receives a JSON line per query")
args.add_argument("--cert", required=True, help="the certificate to serve HTTPS with (PEM)")
args.add_argument("--key", required=True, help="the certificate's key (PEM)")
opts = args.parse_args()
lock = threading.Lock()


def encode_name(name):
    out = b""
    for label in name.strip(".").split("."):
        out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def question_of(query):
    """The asked name, type and where the question ends."""
    labels, at = [], 12
    while query[at]:
        labels.append(query[at + 1:at + 1 + query[at]].decode("ascii"))
        at += 1 + query[at]
    qtype = struct.unpack("!H", query[at + 1:at + 3])[0]
    return ".".join(labels).lower(), qtype, at + 5


def reply(query, table):
    name, qtype, end = question_of(query)
    names = {key.lower(): value for key, value in table.get("names", {}).items()}
    answers, count = b"", 0
    owner = struct.pack("!H", 0xC00C)  # the question's name
    rcode = table.get("rcode", 0)
    if not rcode and name not in names:
        rcode = 3
    seen = set()
    while not rcode and name in names and name not in seen:
        seen.add(name)
        entry = names[name]
        ttl = entry.get("ttl", 0)
        if "CNAME" in entry:
            target = entry["CNAME"].lower()
            # The target's name sits in the record's data; its own records
            # point there.
            data_at = 12 + len(query[12:end]) + len(answers) + 12
            answers += owner + struct.pack("!HHIH", 5, 1, ttl, len(encode_name(target)))
            answers += encode_name(target)
            owner = struct.pack("!H", 0xC000 | data_at)
            count += 1
            name = target
            continue
        family = socket.AF_INET if qtype == 1 else socket.AF_INET6
        for address in entry.get(TYPES.get(qtype, ""), []):
            data = socket.inet_pton(family, address)
            answers += owner + struct.pack("!HHIH", qtype, 1, ttl, len(data)) + data
            count += 1
        break
    header = query[:2] + struct.pack("!HHHHH", 0x8180 | rcode, 1, count, 0, 0)
    return header + query[12:end] + answers


class Handler(stubserver.Handler):
    def do_GET(self):
        encoded = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("dns", [""])[0]
        self.answer_query(base64.urlsafe_b64decode(encoded + "=" * (-len(encoded) % 4)))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        self.answer_query(self.rfile.read(length))

    def answer_query(self, query):
        name, qtype, _ = question_of(query)
        with lock:
            with open(opts.log, "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": self.command,
                                      "type": self.headers.get("Content-Type", ""),
                                      "name": name, "qtype": TYPES.get(qtype, str(qtype))}) + "\n")
            with open(opts.table, encoding="utf-8") as file:
                table = json.load(file)
        time.sleep(table.get("delay", 0))
        status = table.get("status", 200)
        body = reply(query, table) if status == 200 else b"error"
        self.send_response(status)
        self.send_header("Content-Type", "application/dns-message")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


stubserver.serve(Handler, opts.cert, opts.key)
