#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Certificates for the TLS tests, written as PEM files into the given folder:
a certificate authority (ca.pem), a server certificate it signed for 127.0.0.1
and localhost (signed.pem/.key), two different self-signed ones for 127.0.0.1
(self-signed, other-self-signed), one the authority signed for another name
only (wrong-name) and a self-signed one whose subject holds what a hostile
server might put there (hostile). EC P-256 keys: made in milliseconds."""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

folder = sys.argv[1]
now = datetime.datetime.now(datetime.timezone.utc)


def name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Homeflag Test"),
                      x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def certificate(subject, key, issuer, issuer_key, ca, alt_names):
    builder = (x509.CertificateBuilder()
               .subject_name(subject)
               .issuer_name(issuer)
               .public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               # A day back, so a clock a little behind does not matter.
               .not_valid_before(now - datetime.timedelta(days=1))
               .not_valid_after(now + datetime.timedelta(days=3650))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()),
                              critical=False)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                   issuer_key.public_key()), critical=False))
    if alt_names:
        builder = builder.add_extension(x509.SubjectAlternativeName(alt_names), critical=False)
        builder = builder.add_extension(
            x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def write(base, cert, key):
    with open(os.path.join(folder, base + ".pem"), "wb") as out:
        out.write(cert.public_bytes(serialization.Encoding.PEM))
    if key is not None:
        path = os.path.join(folder, base + ".key")
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as out:
            out.write(key.private_bytes(serialization.Encoding.PEM,
                                        serialization.PrivateFormat.PKCS8,
                                        serialization.NoEncryption()))


def new_key():
    return ec.generate_private_key(ec.SECP256R1())


loopback = [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]

ca_key = new_key()
ca_name = name("Homeflag Test CA")
ca = certificate(ca_name, ca_key, ca_name, ca_key, True, None)
write("ca", ca, None)

key = new_key()
write("signed",
      certificate(name("127.0.0.1"), key, ca_name, ca_key, False,
                  loopback + [x509.DNSName("localhost")]), key)

key = new_key()
write("wrong-name",
      certificate(name("other.example"), key, ca_name, ca_key, False,
                  [x509.DNSName("other.example")]), key)

# Self-signed as `openssl req -x509` makes them: their own authority, so
# a client may trust one by naming it as its CA file.
for base in ("self-signed", "other-self-signed"):
    key = new_key()
    subject = name("127.0.0.1")
    write(base, certificate(subject, key, subject, key, True, loopback), key)

# A server's own words in its subject: markup, a terminal's escape sequences,
# a line of its own that looks like a fingerprint, and far too much of it.
key = new_key()
subject = x509.Name([x509.NameAttribute(
    NameOID.ORGANIZATION_NAME,
    "<b>Bank</b><br>SHA-256-Fingerabdruck:<br>00:11:22<!-- \x1b[2K\x1b[1A\r"
    "\nSHA-256-Fingerabdruck:\n00:11:22\u202e" + "x" * 300),
    x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
write("hostile", certificate(subject, key, subject, key, True, loopback), key)
