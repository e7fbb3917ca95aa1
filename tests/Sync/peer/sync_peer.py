#!/usr/bin/env python3
"""A sync server of our own for the tests: HTTPS on 127.0.0.1, speaking the
operations the client calls, with faults the tests switch on.

usage: sync_peer.py FOLDER CERTIFICATE KEY API_KEY USER:PIN:NAME...

FOLDER receives "port" once the peer listens, "requests.jsonl" (one line per
request: op, header lines in order, body length and SHA-256, decoded fields,
protocol violations) and "handshakes.log" (one line per refused TLS
handshake). Before each request the peer reads "mode.json" from FOLDER when
present: {"status": n, "fields": {...} | "raw": text | "size": n,
"headers": {...}, "delay": seconds, "drop": "before-answer" | "mid-upload" |
"after-store", "truncate": true, "expire_sessions": true, "hold": true,
"conflicts": {uid: pole}, "digest": text, "receipt": {field: value},
"ops": {op: {...}}}; the entries under "ops" apply to that operation only,
over the others. "hold" keeps the answer back until the file "release"
exists in FOLDER; "after-store" drops the connection once a "commit" or
"cancel" took effect, before the answer.

The peer keeps what it was sent: each prepared upload in
"uploads/<id>.norvbackup", and in "state.json" the uploads' digests, the
committed ones with their decisions and the cancelled ones. A receipt is
"verified" only for a committed upload with the same digest, else
"pending". A download sends "download.bin" in FOLDER when present, else the
last committed upload.
"""
import hashlib
import http.server
import json
import os
import secrets
import socket
import sys
import threading
import time
import urllib.parse

# The shared server plumbing, imported without leaving bytecode in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import loopback_server  # noqa: E402

HEADER = b"NORV-SYNC-1\n"


def decode_message(body):
    """The peer's own reader of NORV-SYNC-1, kept apart from the client's."""
    if not body.startswith(HEADER):
        raise ValueError("no header")
    fields = {}
    rest = body[len(HEADER):]
    lines = rest.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for line in lines:
        key, sep, value = line.partition(b"=")
        if not sep:
            raise ValueError("line without =")
        k, v = bytes.fromhex(key.decode("ascii")), bytes.fromhex(value.decode("ascii"))
        if k in fields:
            raise ValueError("duplicate")
        fields[k] = v
    return {k.decode("utf-8"): v.decode("utf-8") for k, v in fields.items()}


def encode_message(fields):
    out = HEADER
    for key in sorted(fields, key=lambda k: k.encode("utf-8")):
        out += key.encode("utf-8").hex().encode() + b"=" + fields[key].encode("utf-8").hex().encode() + b"\n"
    return out


class Peer:
    def __init__(self, folder, api_key, users):
        self.folder = folder
        self.api_key = api_key
        self.users = users
        self.sessions = set()
        self.lock = threading.Lock()
        self.uploads = {}  # id -> digest
        self.committed = {}  # id -> decisions
        self.cancelled = []
        self.last_committed = None
        os.makedirs(os.path.join(folder, "uploads"), exist_ok=True)

    def save_state(self):
        with open(os.path.join(self.folder, "state.json.tmp"), "w", encoding="utf-8") as f:
            json.dump({"uploads": self.uploads, "committed": self.committed, "cancelled": self.cancelled}, f)
        os.replace(os.path.join(self.folder, "state.json.tmp"), os.path.join(self.folder, "state.json"))

    def mode(self):
        try:
            with open(os.path.join(self.folder, "mode.json"), encoding="utf-8") as f:
                return json.load(f) or {}  # "null" stands for no fault too
        except FileNotFoundError:
            return {}

    def log(self, name, line):
        with self.lock, open(os.path.join(self.folder, name), "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    peer = None

    def log_message(self, *args):
        pass

    def finish(self):
        try:
            super().finish()
        finally:
            self.peer.log("connections.log", "closed")

    def answer(self, status, body, headers=None, truncate=False):
        self.send_response(status)
        length = len(body) + (100 if truncate else 0)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def drop(self):
        self.connection.shutdown(socket.SHUT_RDWR)
        self.close_connection = True

    def message(self, status, fields, headers=None):
        self.answer(status, encode_message(fields), headers)

    def do_GET(self):
        self.answer(405, b"")

    def do_POST(self):
        peer = self.peer
        mode = peer.mode()
        url = urllib.parse.urlsplit(self.path)
        op = urllib.parse.parse_qs(url.query).get("op", [""])[0]
        mode = {**mode, **mode.get("ops", {}).get(op, {})}
        violations = []
        header_lines = [[name, value] for name, value in self.headers.items()]
        names = [name.lower() for name, _ in header_lines]
        if "transfer-encoding" in names:
            violations.append("chunked body")
        for unwanted in ("expect", "accept"):
            if unwanted in names:
                violations.append("unwanted header " + unwanted)
        if self.headers.get("User-Agent") != "DWKS NORV Sync/1":
            violations.append("user agent")
        if self.headers.get("Content-Type") != "application/x-norvbackup":
            violations.append("content type")
        length = int(self.headers.get("Content-Length", "-1"))
        if length < 0:
            violations.append("no content length")
            length = 0

        digest = hashlib.sha256()
        received = 0
        body = bytearray()
        spool = None
        if op == "prepare":
            spool = open(os.path.join(peer.folder, "uploads", "incoming-%d" % threading.get_ident()), "wb")
        while received < length:
            if mode.get("drop") == "mid-upload" and received >= 65536:
                if spool:
                    spool.close()
                self.record(op, url.path, header_lines, received, None, {}, violations + ["dropped"])
                return self.drop()
            chunk = self.rfile.read(min(65536, length - received))
            if not chunk:
                break
            digest.update(chunk)
            received += len(chunk)
            if spool:
                spool.write(chunk)
            if received <= 1 << 20:
                body += chunk
        if spool:
            spool.close()
        fields = {}
        if op != "prepare":
            try:
                fields = decode_message(bytes(body))
            except (ValueError, UnicodeDecodeError) as error:
                violations.append("body is no message: %s" % error)
        self.record(op, url.path, header_lines, received, digest.hexdigest(), fields, violations)

        if mode.get("delay"):
            time.sleep(float(mode["delay"]))
        if mode.get("hold"):
            while not os.path.exists(os.path.join(peer.folder, "release")):
                time.sleep(0.02)
        if mode.get("drop") == "before-answer":
            return self.drop()
        if "status" in mode:
            headers = mode.get("headers", {})
            if "fields" in mode:
                self.answer(mode["status"], encode_message(mode["fields"]), headers, mode.get("truncate", False))
            elif "size" in mode:
                self.answer(mode["status"], b"x" * int(mode["size"]), headers)
            else:
                self.answer(mode["status"], mode.get("raw", "").encode("utf-8"), headers, mode.get("truncate", False))
            return
        self.serve(op, fields, digest.hexdigest(), mode, spool.name if spool else None)

    def record(self, op, path, header_lines, length, sha256, fields, violations):
        self.peer.log("requests.jsonl", json.dumps({
            "op": op, "path": path, "headers": header_lines, "length": length, "sha256": sha256,
            "fields": fields, "violations": violations}))

    def serve(self, op, fields, digest, mode, spooled):
        peer = self.peer
        if self.headers.get("X-Norv-Key") != peer.api_key:
            return self.message(403, {"error": "Unknown device key."})
        session = self.headers.get("X-Norv-Session")
        if op in ("authenticate", "challenge"):
            if session is not None:
                return self.message(400, {"error": "A session header is not expected."})
        elif session not in peer.sessions or mode.get("expire_sessions"):
            return self.message(401, {"error": "Session expired. Log in again."})
        if op == "authenticate":
            user = peer.users.get((fields.get("username"), fields.get("pin")))
            if user is None:
                return self.message(401, {"error": "Unknown user name or PIN."})
            token = secrets.token_hex(32)
            with peer.lock:
                peer.sessions.add(token)
            return self.message(200, {"token": token, "realName": user})
        if op == "prepare":
            with peer.lock:
                upload = "upload-%d" % (len(peer.uploads) + 1)
                peer.uploads[upload] = digest
                os.replace(spooled, os.path.join(peer.folder, "uploads", upload + ".norvbackup"))
                peer.save_state()
            answer = {"digest": mode.get("digest", digest), "id": upload}
            for uid, pole in mode.get("conflicts", {}).items():
                answer["conflict:" + uid] = pole
            return self.message(200, answer)
        if op == "cancel":
            with peer.lock:
                peer.cancelled.append(fields.get("id"))
                peer.save_state()
            if mode.get("drop") == "after-store":
                return self.drop()
            return self.message(200, {})
        if op == "commit":
            upload = fields.get("id")
            if peer.uploads.get(upload) != fields.get("digest") or upload in peer.cancelled:
                return self.message(409, {"error": "Unknown upload."})
            with peer.lock:
                peer.committed[upload] = {k: v for k, v in fields.items() if k.startswith("decision:")}
                peer.last_committed = upload
                peer.save_state()
            if mode.get("drop") == "after-store":
                return self.drop()
            return self.message(200, {})
        if op == "receipt":
            upload = fields.get("id", "")
            done = upload in peer.committed and peer.uploads.get(upload) == fields.get("digest")
            answer = {"status": "verified" if done else "pending", "id": upload, "digest": fields.get("digest", "")}
            answer.update(mode.get("receipt", {}))
            return self.message(200, answer)
        if op == "download":
            source = os.path.join(peer.folder, "download.bin")
            if not os.path.exists(source) and peer.last_committed:
                source = os.path.join(peer.folder, "uploads", peer.last_committed + ".norvbackup")
            with open(source, "rb") as f:
                data = f.read()
            sha = mode.get("sha256", hashlib.sha256(data).hexdigest())
            headers = {} if sha is None else {"X-Norv-Sha256": sha}
            return self.answer(200, data, headers, mode.get("truncate", False))
        if op == "challenge":
            return self.message(200, {"nonce": secrets.token_hex(16)})
        return self.message(404, {"error": "Unknown operation."})


def main():
    folder, certificate, key, api_key = sys.argv[1:5]
    users = {}
    for entry in sys.argv[5:]:
        name, pin, real = entry.split(":", 2)
        users[(name, pin)] = real
    Handler.peer = Peer(folder, api_key, users)
    loopback_server.serve(folder, certificate, key, Handler,
                          lambda error: Handler.peer.log("connections.log", "refused: %s" % error))


if __name__ == "__main__":
    main()
