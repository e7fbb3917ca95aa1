#!/usr/bin/env python3
"""Writes a "NORV.cfg" package of stored entries with Python's zipfile.

usage: make_package.py OUT FILE... [--upper-digest] [--extra-manifest NAME]
       [--no-manifest] [--deflate]

Each FILE is added under its base name, followed by a manifest that lists
them with their SHA-256 digests.
"""
import hashlib
import os
import sys
import zipfile


def main(argv):
    out, *rest = argv
    options = {a for a in rest if a.startswith("--")}
    extra = None
    files = []
    it = iter(rest)
    for arg in it:
        if arg == "--extra-manifest":
            extra = next(it)
        elif not arg.startswith("--"):
            files.append(arg)

    entries = []
    for path in files:
        with open(path, "rb") as f:
            entries.append((os.path.basename(path), f.read()))

    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<NorvConfiguration version="1">']
    for name, data in sorted(entries):
        digest = hashlib.sha256(data).hexdigest()
        if "--upper-digest" in options:
            digest = digest.upper()
        lines.append(f'  <File name="{name}" sha256="{digest}"/>')
    if extra:
        lines.append(f'  <File name="{extra}" sha256="{"0" * 64}"/>')
    lines.append("</NorvConfiguration>")
    manifest = ("\n".join(lines) + "\n").encode()
    if "--no-manifest" not in options:
        entries.append(("manifest.xml", manifest))

    method = zipfile.ZIP_DEFLATED if "--deflate" in options else zipfile.ZIP_STORED
    with zipfile.ZipFile(out, "w") as z:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = method
            info.external_attr = 0
            info.create_system = 0
            z.writestr(info, data)
            # writestr gives every entry "rw-------" attributes; the package
            # format wants none, and the directory is written at close.
            info.external_attr = 0


if __name__ == "__main__":
    main(sys.argv[1:])
