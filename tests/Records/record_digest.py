#!/usr/bin/env python3
"""Independent record digest: builds the canonical byte stream and prints its SHA-256.

  record_digest.py example      the stream of the documented one-record example
  record_digest.py DATABASE     the stream of every record of an inspections database
"""
import hashlib
import sqlite3
import sys

FIELD_KEYS = """tablet_method_marks calculator_reference effective_basis calculator_signature calculator_input
calculator_layer transformers vintage estimated species preservative class height original effective decay_this
decay_last previous_treatment disposition internal_treat boron_count tamblex_count reading1 clearance ground_wire
ground_rods guy_markers construction_mode construction_manual construction_order drawing_strokes drawing_path
photo1 photo2 photo3 header_township header_range header_section boron tamblex EDM""".split()
HEADER = ["customer", "inspector", "weather", "map_number", "location", "job_number", "side",
          "township_direction", "range_direction", "pole_number", "notes"]


class Stream:
    def __init__(self):
        self.hash = hashlib.sha256()

    def item(self, text):
        data = text.encode() if isinstance(text, str) else text
        self.hash.update(str(len(data)).encode() + b":" + data)

    def raw(self, data):
        self.item(str(len(data)))
        self.hash.update(data)

    def file(self, path):
        with open(path, "rb") as f:
            self.item(hashlib.sha256(f.read()).hexdigest())


def real(value):
    return format(value, ".17g")


def opt(value, convert=str):
    return "null" if value is None else convert(value)


def text(value):
    return "" if value is None else str(value)


def code_set(value):
    pieces = (piece.strip(" \t\r\n") for piece in text(value).split(","))
    return sorted({piece for piece in pieces if piece}, key=lambda piece: piece.encode())


def record(stream, row):
    stream.item(str(row["id"]))
    stream.item(row["uuid"])
    stream.item(row["created_local"])
    stream.item("Completed" if row["status"] == "Completed" else "Draft")
    for name in HEADER:
        stream.item(text(row[name]))
    for name in ("township", "range_number", "section"):
        stream.item(opt(row[name]))
    fields = {key: text(row[key]) for key in FIELD_KEYS if row[key] is not None}
    for key in sorted(fields, key=lambda key: key.encode()):
        stream.item(key)
        stream.item(fields[key])
        if key in ("photo1", "photo2", "photo3") and fields[key]:
            stream.file(fields[key])
    if row["drawing_data"] is not None:
        stream.raw(row["drawing_data"])
    elif fields.get("drawing_path"):
        stream.file(fields["drawing_path"])
    for name, end in (("inspection_methods", "/methods"), ("construction_codes", "/construction")):
        for entry in code_set(row[name]):
            stream.item(entry)
        stream.item(end)
    for slot in range(1, 6):
        stream.item(opt(row[f"ext_int_{slot}"], lambda v: f"i:{v}"))
    for slot in range(1, 6):
        stream.item(opt(row[f"ext_float_{slot}"], lambda v: "f:" + real(v)))
    for slot in range(1, 6):
        stream.item(opt(row[f"ext_text_{slot}"], lambda v: "t:" + v))
    for slot in range(1, 6):
        stream.item(opt(row[f"ext_bool_{slot}"], lambda v: "true" if v else "false"))
    if row["latitude"] is None or row["longitude"] is None:
        stream.item("no-gps")
    else:
        stream.item(real(row["latitude"]) + "," + real(row["longitude"]))
        stream.item(text(row["GPSDateTimeUTC"]))
        stream.item(opt(row["GPSHorizontalAccuracy"], real))
        stream.item(opt(row["GPSHDOP"], real))
        stream.item(opt(row["GPSFixQuality"]))
        stream.item(opt(row["GPSSatellitesUsed"]))
        stream.item(str(row["GPSPositionSource"] or 0))
        stream.item(opt(row["GPSAccuracyMethod"]))
    for slot in (1, 2, 3):
        stream.item(str(slot))
        data = row[f"image_{slot}_data"]
        if data is None:
            stream.item("no-photo")
        else:
            stream.item(text(row[f"image_{slot}_mime"]))
            stream.raw(data)


def example(stream):
    items = ["7", "U-1", "2024-05-06T07:08:09.010", "Draft",
             "Co", "", "", "", "", "", "", "N", "W", "P1", "",
             "null", "null", "null",
             "EDM", "120", "species", "DF",
             "/methods", "A1", "/construction",
             "i:-3"] + ["null"] * 4 + ["null"] * 5 + ["null"] * 5 + ["null", "true"] + ["null"] * 3 + ["no-gps"]
    for entry in items:
        stream.item(entry)
    stream.item("1")
    stream.item("no-photo")
    stream.item("2")
    stream.item("image/png")
    stream.raw(b"\x01\x02\x03")
    stream.item("3")
    stream.item("no-photo")


def main():
    stream = Stream()
    if sys.argv[1] == "example":
        example(stream)
    else:
        connection = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
        connection.row_factory = sqlite3.Row
        for row in connection.execute("SELECT * FROM inspections ORDER BY id DESC"):
            record(stream, row)
    print(stream.hash.hexdigest())


main()
