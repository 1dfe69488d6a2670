#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""DNS provider stub for the tests, on 127.0.0.1 with a free port, which it prints as
"PORT <n>" once it listens. It speaks three providers' update interfaces:

  /client/v4/...   Cloudflare API v4: zones by name, DNS records by type and name,
                   PATCH, PUT and POST of records, errors[] (Bearer token)
  /update          DuckDNS: domains, token, ip, ipv6 -> OK or KO
  anything else    DynDNS2 (/nic/update and the like) with HTTP Basic auth

What it answers comes from the script file (JSON), read anew for each request:

  {"dyndns2": {"user": "u", "password": "p", "reply": "good", "status": 200,
               "headers": [["Retry-After", "120"]]},
   "cloudflare": {"token": "t", "zones": [{"id": "z1", "name": "example.com"}],
                  "records": [{"id": "r1", "zone_id": "z1", "type": "A", ...}],
                  "fail": {"status": 400, "errors": [{"code": 1004, "message": "..."}]}},
   "duckdns": {"token": "t", "domains": ["heim"]}}

Cloudflare's records live in records.json beside the script file once the stub
has read them, so that the test sees every change. Every request is logged as a
JSON line to the log file: method, target, headers, body."""
import argparse
import base64
import json
import os
import threading
import urllib.parse

import stubserver

args = argparse.ArgumentParser()
args.add_argument("--script", required=True, help="the JSON script described above")
args.add_argument("--log", required=True, help="file that receives a JSON line per request")
args.add_argument("--cert", help="serve HTTPS with this certificate (PEM)")
args.add_argument("--key", help="the certificate's key (PEM)")
opts = args.parse_args()
records_file = os.path.join(os.path.dirname(opts.script), "records.json")
lock = threading.Lock()


def load_script():
    try:
        with open(opts.script, encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


def load_records(script):
    if os.path.exists(records_file):
        with open(records_file, encoding="utf-8") as file:
            return json.load(file)
    return script.get("cloudflare", {}).get("records", [])


def save_records(records):
    with open(records_file + ".new", "w", encoding="utf-8") as file:
        json.dump(records, file)
    os.replace(records_file + ".new", records_file)


class Handler(stubserver.Handler):
    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PATCH(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def handle_any(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length) if length else b""
        with lock:
            with open(opts.log, "a", encoding="utf-8") as log:
                log.write(json.dumps({
                    "method": self.command,
                    "target": self.path,
                    "authorization": self.headers.get("Authorization", ""),
                    "agent": self.headers.get("User-Agent", ""),
                    "type": self.headers.get("Content-Type", ""),
                    "body": body.decode("utf-8", "replace"),
                }) + "\n")
            script = load_script()
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            if url.path.startswith("/client/v4/"):
                self.cloudflare(script.get("cloudflare", {}), script, url.path, query, body)
            elif url.path == "/update":
                self.duckdns(script.get("duckdns", {}), query)
            else:
                self.dyndns2(script.get("dyndns2", {}), query)

    def answer(self, status, body, headers=()):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def dyndns2(self, config, query):
        expected = "Basic " + base64.b64encode(
            ("%s:%s" % (config.get("user", ""), config.get("password", ""))).encode()).decode()
        if self.headers.get("Authorization", "") != expected:
            self.answer(401, "badauth")
            return
        reply = config.get("reply", "good " + query.get("myip", ""))
        self.answer(config.get("status", 200), reply, config.get("headers", []))

    def duckdns(self, config, query):
        ok = (query.get("token") == config.get("token") and
              query.get("domains") in config.get("domains", []))
        self.answer(200, "OK" if ok else "KO")

    def cloudflare(self, config, script, path, query, body):
        def reply(status, result=None, errors=()):
            self.answer(status, json.dumps({"success": not errors, "errors": list(errors),
                                            "messages": [], "result": result}),
                        [("Content-Type", "application/json")])

        if self.headers.get("Authorization", "") != "Bearer " + config.get("token", ""):
            reply(403, errors=[{"code": 9109, "message": "Invalid access token"}])
            return
        if "fail" in config:
            reply(config["fail"].get("status", 400), errors=config["fail"].get("errors", []))
            return
        parts = path[len("/client/v4/"):].strip("/").split("/")
        records = load_records(script)
        if parts == ["zones"]:
            reply(200, [zone for zone in config.get("zones", [])
                        if zone["name"] == query.get("name")])
            return
        if len(parts) >= 3 and parts[0] == "zones" and parts[2] == "dns_records":
            zone = parts[1]
            if len(parts) == 3 and self.command == "GET":
                reply(200, [r for r in records if r.get("zone_id") == zone and
                            r["type"] == query.get("type") and r["name"] == query.get("name")])
                return
            if len(parts) == 3 and self.command == "POST":
                record = json.loads(body)
                record.update({"id": "r%d" % (len(records) + 1), "zone_id": zone})
                records.append(record)
                save_records(records)
                reply(200, record)
                return
            if len(parts) == 4:
                for record in records:
                    if record["id"] == parts[3] and record.get("zone_id") == zone:
                        change = json.loads(body)
                        if self.command == "PUT":
                            # A PUT replaces the record: what is not sent is gone.
                            for key in [k for k in record if k not in ("id", "zone_id")]:
                                del record[key]
                        record.update(change)
                        save_records(records)
                        reply(200, record)
                        return
        reply(404, errors=[{"code": 7003, "message": "Could not route to %s" % path}])


stubserver.serve(Handler, opts.cert, opts.key)
