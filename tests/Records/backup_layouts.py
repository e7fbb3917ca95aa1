#!/usr/bin/env python3
"""Alters a backup file the program wrote: backup_layouts.py KIND FILE."""
import os
import sqlite3
import sys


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


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "counter-at-end":
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute("UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='inspections'")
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
