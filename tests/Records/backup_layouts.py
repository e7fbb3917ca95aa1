#!/usr/bin/env python3
"""Alters a backup file the program wrote: backup_layouts.py KIND FILE."""
import os
import shutil
import sqlite3
import struct
import sys
import tempfile


def pragma(connection, name):
    return connection.execute(f"PRAGMA {name}").fetchone()[0]


def reencode(path, encoding):
    # A fresh file in the other encoding with the same schema and rows.
    source = sqlite3.connect(path)
    numbers = {name: pragma(source, name) for name in ("user_version", "application_id")}
    script = list(source.iterdump())
    source.close()
    fresh = path + ".new"
    target = sqlite3.connect(fresh, isolation_level=None)
    target.execute(f"PRAGMA encoding='{encoding}'")
    target.executescript("\n".join(script))
    for name, value in numbers.items():
        target.execute(f"PRAGMA {name}={value}")
    assert pragma(target, "encoding") == encoding
    target.close()
    os.replace(fresh, path)


def patch(path, offset, data):
    with open(path, "r+b") as file:
        file.seek(offset)
        file.write(data)


def root_page(path, table):
    connection = sqlite3.connect(path)
    page = connection.execute("SELECT rootpage FROM sqlite_master WHERE name=?", (table,)).fetchone()[0]
    size = pragma(connection, "page_size")
    connection.close()
    return page, size


def rewrite_schema(path, table, sql):
    connection = sqlite3.connect(path, isolation_level=None)
    connection.execute("PRAGMA writable_schema=ON")
    connection.execute("UPDATE sqlite_master SET sql=? WHERE name=?", (sql, table))
    connection.execute("PRAGMA writable_schema=OFF")
    connection.close()


def wal_checksum(data, big_endian, s1=0, s2=0):
    # SQLite's running checksum over pairs of 32-bit words, in the byte order
    # the WAL's magic number names.
    words = struct.unpack((">" if big_endian else "<") + "%dI" % (len(data) // 4), data)
    for first, second in zip(words[0::2], words[1::2]):
        s1 = (s1 + first + s2) & 0xFFFFFFFF
        s2 = (s2 + second + s1) & 0xFFFFFFFF
    return s1, s2


def notes_sqlite_reads(path):
    # What SQLite itself reads of the file with its -wal, on a private copy.
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "copy")
        shutil.copyfile(path, copy)
        if os.path.exists(path + "-wal"):
            shutil.copyfile(path + "-wal", copy + "-wal")
        connection = sqlite3.connect(copy)
        count = connection.execute("SELECT count(*) FROM inspections WHERE notes='IN-WAL-ONLY'").fetchone()[0]
        connection.close()
        return count


def wal_beside(path, kind):
    # The file and its -wal as a copy taken while a writer has them open:
    # the writer's change lives only in the -wal, or was checkpointed into
    # the file too, or lies in frames whose salt no longer matches the
    # WAL's header, or its commit frame was torn (its checksum fails).
    connection = sqlite3.connect(path, isolation_level=None)
    assert connection.execute("PRAGMA journal_mode=WAL").fetchone()[0] == "wal"
    connection.execute("PRAGMA wal_autocheckpoint=0")
    connection.execute("UPDATE inspections SET notes='IN-WAL-ONLY'")
    if kind == "wal-checkpointed":
        busy, frames, copied = connection.execute("PRAGMA wal_checkpoint(PASSIVE)").fetchone()
        assert busy == 0 and frames == copied > 0
    copy = path + ".copy"
    shutil.copyfile(path, copy)
    shutil.copyfile(path + "-wal", copy + "-wal")
    connection.close()
    os.replace(copy, path)
    os.replace(copy + "-wal", path + "-wal")
    if kind == "wal-stale-salt":
        with open(path + "-wal", "r+b") as wal:
            header = bytearray(wal.read(32))
            header[16] ^= 0xFF
            header[24:32] = struct.pack(">II", *wal_checksum(bytes(header[:24]), header[3] & 1))
            wal.seek(0)
            wal.write(header)
    if kind == "wal-torn-commit":
        with open(path + "-wal", "r+b") as wal:
            wal.seek(-1, os.SEEK_END)
            last = wal.read(1)
            wal.seek(-1, os.SEEK_END)
            wal.write(bytes([last[0] ^ 0xFF]))
    assert os.path.getsize(path + "-wal") > 32
    assert notes_sqlite_reads(path) == (3 if kind in ("wal-committed", "wal-checkpointed") else 0)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "counter-at-end":
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute("UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='inspections'")
        connection.close()
    elif kind == "record-at-end":
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute("UPDATE inspections SET id=9223372036854775807 WHERE pole_number='P3'")
        connection.execute("UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='inspections'")
        connection.close()
    elif kind == "employee-at-end":
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute("INSERT INTO timesheet_employees(id,name) VALUES(9223372036854775807,'Pat Lee')")
        connection.close()
    elif kind in ("UTF-16le", "UTF-16be"):
        reencode(path, kind)
    elif kind.startswith("page-"):
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute(f"PRAGMA page_size={int(kind[5:])}")
        connection.execute("VACUUM")
        connection.close()
    elif kind == "wal":
        connection = sqlite3.connect(path, isolation_level=None)
        assert connection.execute("PRAGMA journal_mode=WAL").fetchone()[0] == "wal"
        connection.close()
    elif kind in ("wal-committed", "wal-checkpointed", "wal-stale-salt", "wal-torn-commit"):
        wal_beside(path, kind)
    elif kind == "wal-empty":
        connection = sqlite3.connect(path, isolation_level=None)
        assert connection.execute("PRAGMA journal_mode=WAL").fetchone()[0] == "wal"
        connection.close()
        open(path + "-wal", "wb").close()
    elif kind == "damaged-schema-page":
        # The header of the schema's page no longer names a page type.
        patch(path, 100, b"\xff" * 16)
    elif kind == "damaged-asset-page":
        page, size = root_page(path, "norv_backup_assets")
        patch(path, (page - 1) * size, b"\xff" * 16)
    elif kind == "schema-incomplete":
        rewrite_schema(path, "inspections", "CREATE TABLE inspections(id INTEGER PRIMARY KEY AUTOINCREMENT,")
    elif kind == "schema-too-deep":
        rewrite_schema(path, "inspections",
                       "CREATE TABLE inspections(id INTEGER PRIMARY KEY AUTOINCREMENT, x DEFAULT ("
                       + "(" * 300 + "1" + ")" * 300 + "))")
    elif kind == "encoding-field":
        patch(path, 56, (6).to_bytes(4, "big"))
    else:
        sys.exit(f"unknown kind {kind}")


main()
