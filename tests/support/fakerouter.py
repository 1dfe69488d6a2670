#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A home router for the tests, inside a network namespace the test made: an
SSDP responder on 239.255.255.250:1900, its device description and SOAP
control endpoint over HTTP, and NAT-PMP on UDP 5351. What it answers comes
from the mode file, read anew for every request, so the test can change it
between cases; every request is noted in the log file. Ends when the
process --parent is gone."""
import argparse
import http.server
import json
import os
import socket
import struct
import threading
import time

args = argparse.ArgumentParser()
args.add_argument("--lan", required=True, help="the router's LAN address")
args.add_argument("--outside", required=True, help="an address of the router outside the LAN")
args.add_argument("--mode", required=True,
                  help='JSON: {"upnp": "ip1"|"ppp2"|"off", "soap": "ok"|"fault"|"garbage"|'
                       '"oversize", "natpmp": true, "wan": "203.0.113.5", "wan6": "", '
                       '"from_outside": false}')
args.add_argument("--log", required=True)
args.add_argument("--parent", type=int, required=True)
opts = args.parse_args()
HTTP_PORT = 49000


def mode():
    try:
        with open(opts.mode, encoding="utf-8") as file:
            return json.load(file)
    except (FileNotFoundError, ValueError):
        return {}


def note(line):
    with open(opts.log, "a", encoding="utf-8") as log:
        log.write(line + "\n")


def description(variant, host):
    if variant == "ppp2":
        device, service = "InternetGatewayDevice:2", "WANPPPConnection:1"
    else:
        device, service = "InternetGatewayDevice:1", "WANIPConnection:1"
    # The WAN service sits two devices deep, as in real routers.
    return f"""<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device><deviceType>urn:schemas-upnp-org:device:{device}</deviceType>
<friendlyName>Testrouter</friendlyName>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>
<controlURL>/l3f</controlURL></service></serviceList>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:{service}</serviceType>
<serviceId>urn:upnp-org:serviceId:WANConn1</serviceId>
<controlURL>/ctl/wan</controlURL><SCPDURL>/scpd.xml</SCPDURL></service></serviceList>
</device></deviceList></device></deviceList></device></root>
""".encode()


def soap(action, argument, value, service):
    return f"""<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
<s:Body><u:{action}Response xmlns:u="{service}"><{argument}>{value}</{argument}></u:{action}Response></s:Body></s:Envelope>
""".encode()


FAULT = b"""<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault>
<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>
<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>501</errorCode>
<errorDescription>Action Failed</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def send(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", 'text/xml; charset="utf-8"')
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        note("GET " + self.path)
        current = mode()
        if self.path != "/desc.xml" or current.get("upnp", "off") == "off":
            self.send(404, b"")
            return
        self.send(200, description(current.get("upnp"), opts.lan))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode(errors="replace")
        action = self.headers.get("SOAPAction", "").strip('"').split("#")[-1]
        note("POST " + self.path + " " + action)
        current = mode()
        service = self.headers.get("SOAPAction", "").strip('"').split("#")[0]
        if self.path != "/ctl/wan" or current.get("upnp", "off") == "off" or action not in body:
            self.send(404, b"")
            return
        kind = current.get("soap", "ok")
        if action == "X_AVM_DE_GetExternalIPv6Address":
            if not current.get("wan6"):
                self.send(500, FAULT)
                return
            self.send(200, soap(action, "NewExternalIPv6Address", current["wan6"], service))
            return
        if kind == "fault":
            self.send(500, FAULT)
        elif kind == "garbage":
            self.send(200, b"<s:Envelope><s:Body><u:GetExternalIPAddressResponse>"
                           b"<NewExternalIPAddress>203.0.113.66")
        elif kind == "oversize":
            padding = "<!--" + "x" * 100000 + "-->"
            self.send(200, soap(action, "NewExternalIPAddress", current.get("wan", "") + padding,
                                service))
        else:
            self.send(200, soap(action, "NewExternalIPAddress", current.get("wan", ""), service))


def ssdp():
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", 1900))
    group = socket.inet_aton("239.255.255.250") + socket.inet_aton(opts.lan)
    listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
    while True:
        data, sender = listener.recvfrom(4096)
        text = data.decode(errors="replace")
        if not text.startswith("M-SEARCH"):
            continue
        current = mode()
        variant = current.get("upnp", "off")
        target = ""
        for line in text.split("\r\n"):
            if line.lower().startswith("st:"):
                target = line[3:].strip()
        note("M-SEARCH " + target)
        wanted = "urn:schemas-upnp-org:device:InternetGatewayDevice:" + (
            "2" if variant == "ppp2" else "1")
        if variant == "off" or target != wanted:
            continue
        source = opts.outside if current.get("from_outside") else opts.lan
        answer = (f"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: {wanted}\r\n"
                  f"USN: uuid:0001::{wanted}\r\nEXT:\r\nSERVER: Linux UPnP/1.0 Test/1\r\n"
                  f"LOCATION: http://{source}:{HTTP_PORT}/desc.xml\r\n\r\n").encode()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as out:
            out.bind((source, 0))
            out.sendto(answer, sender)


def natpmp():
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("0.0.0.0", 5351))
    # The same port from the address outside the LAN.
    outside = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    outside.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    outside.bind((opts.outside, 5351))
    started = time.monotonic()
    while True:
        data, sender = server.recvfrom(64)
        note("NAT-PMP")
        current = mode()
        if not current.get("natpmp") or data[:2] != b"\0\0":
            continue
        answer = struct.pack("!BBHI", 0, 128, 0, int(time.monotonic() - started)) + \
            socket.inet_aton(current.get("wan", "0.0.0.0"))
        (outside if current.get("from_outside") else server).sendto(answer, sender)


def watch_parent():
    while True:
        try:
            os.kill(opts.parent, 0)
        except ProcessLookupError:
            os._exit(0)
        time.sleep(0.2)


http_server = http.server.ThreadingHTTPServer(("0.0.0.0", HTTP_PORT), Handler)
for run in (ssdp, natpmp, http_server.serve_forever):
    threading.Thread(target=run, daemon=True).start()
note("READY")
watch_parent()
