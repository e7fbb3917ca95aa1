#!/usr/bin/env python3
"""A weather service of our own for the tests: HTTPS on 127.0.0.1 answering
GET requests from a table of routes the tests write.

usage: nws_peer.py FOLDER CERTIFICATE KEY

FOLDER receives "port" once the peer listens and "requests.jsonl" (one line
per request: path and header lines in order). Before each request the peer
reads "routes.json" from FOLDER: {path: answer}, where an answer is
{"status": n (200), "json": value | "raw": text, "pad_to": bytes,
"headers": {...}, "hang": true}. "{base}" in a text becomes the address the
client used ("https://" and its Host header). "pad_to" pads a JSON object
with a member "pad" to exactly that many bytes; "hang" never answers.

Like the public service, a point with more than four decimals is redirected
(301) to its four-decimal form; a path without a route gets 404.
"""
import http.server
import json
import os
import re
import sys
import threading
import time

# The shared server plumbing, imported without leaving bytecode in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import loopback_server  # noqa: E402


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = None
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self):
        line = json.dumps({"path": self.path, "headers": [[n, v] for n, v in self.headers.items()]})
        with self.lock, open(os.path.join(self.folder, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def routes(self):
        try:
            with open(os.path.join(self.folder, "routes.json"), encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    def send(self, status, body, headers):
        self.send_response(status)
        self.send_header("Content-Type", "application/geo+json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        self.record()
        base = "https://" + self.headers.get("Host", "")
        points = re.match(r"^/points/(-?[\d.]+),(-?[\d.]+)$", self.path)
        if points and any(len(part.partition(".")[2]) > 4 for part in points.groups()):
            rounded = "/points/%.4f,%.4f" % (float(points.group(1)), float(points.group(2)))
            return self.send(301, b"", {"Location": base + rounded})
        answer = self.routes().get(self.path)
        if answer is None:
            return self.send(404, b'{"title": "Not Found"}', {})
        if answer.get("hang"):
            time.sleep(3600)
            return
        if "json" in answer:
            value = answer["json"]
            text = json.dumps(value, separators=(",", ":")).replace("{base}", base)
            if "pad_to" in answer:
                value = json.loads(text)
                value["pad"] = ""
                short = len(json.dumps(value, separators=(",", ":")).encode("utf-8"))
                value["pad"] = "x" * (answer["pad_to"] - short)
                text = json.dumps(value, separators=(",", ":"))
            body = text.encode("utf-8")
        else:
            body = answer.get("raw", "").replace("{base}", base).encode("utf-8", "surrogateescape")
        self.send(answer.get("status", 200), body, answer.get("headers", {}))


def main():
    folder, certificate, key = sys.argv[1:4]
    Handler.folder = folder
    loopback_server.serve(folder, certificate, key, Handler)


if __name__ == "__main__":
    main()
