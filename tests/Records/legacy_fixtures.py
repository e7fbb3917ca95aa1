#!/usr/bin/env python3
"""Builds inspection databases of earlier schema versions, with a few records.

usage: legacy_fixtures.py VERSION OUTPUT [--empty]
       legacy_fixtures.py --design ID LABEL   (prints one design's XML)

Versions 1 to 15 are built from the earlier table layouts; version 16 is the
current layout (read from schema-17.golden beside this script) without EDM.
--empty leaves out the records. A version-13 file carries four designs in
invoice_design_versions (labels Standard, "standard ", STANDARD and the
built-in design) and two background images, one used only by the built-in
design.
"""

import pathlib
import sqlite3
import sys

HERE = pathlib.Path(__file__).resolve().parent

FIRST_INSPECTIONS = """CREATE TABLE inspections(id INTEGER PRIMARY KEY AUTOINCREMENT,
 uuid TEXT NOT NULL UNIQUE, created_utc TEXT NOT NULL, timezone_id TEXT NOT NULL,
 utc_offset_minutes INTEGER NOT NULL,
 status TEXT NOT NULL DEFAULT 'Draft' CHECK(status IN ('Draft','Completed')),
 customer TEXT NOT NULL, inspector TEXT NOT NULL DEFAULT '', weather TEXT NOT NULL DEFAULT '',
 map_number TEXT NOT NULL DEFAULT '' CHECK(length(map_number)<=55), location TEXT NOT NULL DEFAULT '',
 township INTEGER, township_direction TEXT NOT NULL DEFAULT 'N', range_number INTEGER,
 range_direction TEXT NOT NULL DEFAULT 'W', section INTEGER CHECK(section BETWEEN 1 AND 36),
 side TEXT NOT NULL DEFAULT '', pole_number TEXT NOT NULL DEFAULT '' CHECK(length(pole_number)<=16),
 notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255){extra})"""

JOB_NUMBER = (", job_number TEXT NOT NULL DEFAULT '' "
              "CHECK(length(job_number)<=16 AND job_number NOT GLOB '*[^A-Za-z0-9-]*')")

FIRST_GPS = """CREATE TABLE gps_readings(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),
 latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),
 longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180), accuracy_meters REAL,
 captured_utc TEXT NOT NULL,
 validation TEXT NOT NULL CHECK(validation IN ('Unavailable','Validated','NotValidated')))"""

CLEANED_GPS = """CREATE TABLE gps_readings(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),
 latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),
 longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180){extra})"""

GPS_DETAIL = (", GPSDateTimeUTC TEXT, GPSHorizontalAccuracy REAL, GPSFixQuality INTEGER, "
              "GPSSatellitesUsed INTEGER, GPSHDOP REAL, GPSPositionSource INTEGER, GPSAccuracyMethod INTEGER")

SIDE_TABLES = {
    "media": """CREATE TABLE media(id INTEGER PRIMARY KEY,
 inspection_id INTEGER NOT NULL REFERENCES inspections(id), kind TEXT NOT NULL CHECK(kind IN ('Drawing','Photo')),
 slot INTEGER NOT NULL, relative_path TEXT NOT NULL, UNIQUE(inspection_id,kind,slot),
 CHECK((kind='Photo' AND slot BETWEEN 1 AND 3) OR (kind='Drawing' AND slot=0)))""",
    "reference_values": """CREATE TABLE reference_values(set_id INTEGER NOT NULL REFERENCES reference_sets(id),
 code TEXT NOT NULL, label TEXT NOT NULL, PRIMARY KEY(set_id,code))""",
    "inspection_fields": """CREATE TABLE inspection_fields(inspection_id INTEGER NOT NULL REFERENCES inspections(id),
 name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(inspection_id,name))""",
    "inspection_construction": """CREATE TABLE inspection_construction(
 inspection_id INTEGER NOT NULL REFERENCES inspections(id), code TEXT NOT NULL, PRIMARY KEY(inspection_id,code))""",
    "inspection_methods": """CREATE TABLE inspection_methods(
 inspection_id INTEGER NOT NULL REFERENCES inspections(id), method TEXT NOT NULL, PRIMARY KEY(inspection_id,method))""",
    "utility_settings": """CREATE TABLE utility_settings(utility TEXT NOT NULL DEFAULT 'default', key TEXT NOT NULL,
 value TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1, PRIMARY KEY(utility,key))""",
    "pole_measurements": """CREATE TABLE pole_measurements(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),
 original_hundredths INTEGER, effective_hundredths INTEGER, decay_this_hundredths INTEGER,
 decay_last_hundredths INTEGER, reading1_hundredths INTEGER, reading2_hundredths INTEGER,
 reading3_hundredths INTEGER, clearance_hundredths INTEGER)""",
    "inspection_photos": """CREATE TABLE inspection_photos(inspection_id INTEGER NOT NULL REFERENCES inspections(id),
 slot INTEGER NOT NULL CHECK(slot BETWEEN 1 AND 3), mime TEXT NOT NULL CHECK(mime IN ('image/jpeg','image/png')),
 data BLOB NOT NULL CHECK(length(data)>0), PRIMARY KEY(inspection_id,slot))""",
    "invoice_design_versions": """CREATE TABLE invoice_design_versions(design_id TEXT NOT NULL,
 revision INTEGER NOT NULL, payload TEXT NOT NULL, PRIMARY KEY(design_id,revision))""",
}

CODE_TABLES = [("species", "pole_species"), ("preservative", "preservative_codes"), ("class", "pole_classes"),
               ("height", "pole_heights"), ("construction", "construction_codes")]
TIMESHEET_TABLES = ["timesheet_employees", "timesheet_weeks", "timesheet_defaults", "timesheet_hours"]
INVOICE_TABLES = ["invoice_design_assets", "invoice_runs"]
JPEG = bytes([0xFF, 0xD8, 0xFF, 0xE0]) + b"photo-two" + bytes([0xFF, 0xD9])


def current_layouts():
    """CREATE statements of the current schema, by table name."""
    layouts = {}
    for line in (HERE / "schema-17.golden").read_text().splitlines():
        if line.startswith("CREATE TABLE ") and not line.startswith("CREATE TABLE sqlite_"):
            name = line[len("CREATE TABLE "):].split("(", 1)[0].strip()
            layouts[name] = line.rstrip(";")
        elif line.startswith("CREATE INDEX "):
            layouts["index " + line.split()[2]] = line.rstrip(";")
    return layouts


BINDINGS = [("invoice.customer", 100), ("invoice.address", 120), ("invoice.date", 180), ("invoice.number", 200),
            ("invoice.total", 0), ("line.quantity", 0), ("line.description", 0), ("line.unitPrice", 0),
            ("line.total", 0)]
USED_IMAGE = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
UNUSED_IMAGE = "b" * 64


def design(design_id, label, revision, background=""):
    return (f'<NorvInvoice format="3" id="{design_id}" label="{label}" revision="{revision}" published="true" '
            f'catalog="inspection-fields-1" job="" from="" to=""><Layout mode="classic" background="{background}" '
            'width="612" height="792" rowTop="299" rowHeight="28" capacity="12" totalTop="645">'
            + "".join(f'<Binding key="{key}" x="40" y="{y}" w="100" h="16" font="10" align="left"/>'
                      for key, y in BINDINGS) + '</Layout>'
            '<Item id="inspect" description="Inspection" kind="unit" cents="4250" rateBps="0" taxable="false" '
            'showZero="true" reducer="count"><Include><Condition op="all" field="" value=""/></Include>'
            '<Exclude><Condition op="any" field="" value=""/></Exclude></Item></NorvInvoice>')


def narrow_tables(db, version, layouts):
    db.execute(FIRST_INSPECTIONS.format(extra=JOB_NUMBER if version >= 8 else "")
               if version <= 10 else layouts["inspections"].split(", tablet_method_marks")[0] + ")")
    db.execute(FIRST_GPS if version <= 10 else CLEANED_GPS.format(extra=GPS_DETAIL if version == 15 else ""))
    db.execute(layouts["reference_sets"])
    db.execute(layouts["index ix_inspections_pole"])
    for name in ["inspection_fields", "inspection_construction", "inspection_methods", "inspection_photos"]:
        db.execute(SIDE_TABLES[name])
    for name in ["cadastral_features", "cadastral_vertices", "pole_dimensions", "circumference_references"]:
        db.execute(layouts[name])
    if version <= 10:
        for name in ["media", "reference_values", "utility_settings", "pole_measurements"]:
            db.execute(SIDE_TABLES[name])
    if version >= 5:
        for _, table in CODE_TABLES:
            db.execute(layouts[table])
    if version >= 12:
        for name in TIMESHEET_TABLES:
            db.execute(layouts[name])
    if version >= 13:
        db.execute(SIDE_TABLES["invoice_design_versions"] if version == 13 else layouts["invoice_designs"])
        for name in INVOICE_TABLES:
            db.execute(layouts[name])


def narrow_records(db, version):
    old = version <= 10
    created = "created_utc, timezone_id, utc_offset_minutes" if old else "created_local"
    rows = [("{00000000-0000-4000-8000-000000000001}", "2024-03-01T05:30:00.000", -300, "Draft", "P1"),
            ("{00000000-0000-4000-8000-000000000002}", "2024-03-02T12:00:00.000", -360, "Draft", "P2"),
            ("{00000000-0000-4000-8000-000000000003}", "2024-03-03T18:15:00.000", -300, "Completed", "P3")]
    for uuid, time, offset, status, pole in rows:
        values = (uuid, time, "Eastern Standard Time", offset) if old else (uuid, time)
        marks = ",".join("?" * len(values))
        db.execute(f"INSERT INTO inspections(uuid, {created}, status, customer, pole_number) "
                   f"VALUES({marks}, ?, 'Co', ?)", values + (status, pole))
    preservative = "Historical/Unknown" if version < 6 else "CCA"
    method = "Sound and Bore" if version < 6 else "Excavate"
    fields = [(1, "species", "SP"), (1, "preservative", preservative), (1, "boron_count", "3"),
              (2, "species", "DF"), (2, "original", "40"), (2, "boron", "1")]
    if old:
        # Values the cleanup of version 11 removes or moves.
        fields += [(1, "boron", "1"), (3, "header_township", "12"), (1, "warning_ack", "1"), (1, "colour", "red"),
                   (3, "construction_mode", "manual"),
                   (3, "construction_extra", "X9"), (2, "reading2", "7")]
    db.executemany("INSERT INTO inspection_fields VALUES(?,?,?)", fields)
    db.executemany("INSERT INTO inspection_construction VALUES(?,?)", [(1, "A1"), (1, "B2"), (3, "C5")])
    db.executemany("INSERT INTO inspection_methods VALUES(?,?)", [(1, method), (2, "Sound & Bore")])
    if old:
        db.execute("INSERT INTO gps_readings VALUES(2, 45.5, -122.25, 3.5, '2024-03-02T12:00:00Z', 'Validated')")
        db.execute("INSERT INTO media(inspection_id, kind, slot, relative_path) VALUES(1, 'Photo', 1, 'media/a.jpg'),"
                   " (1, 'Drawing', 0, 'media/d1.png')")
        db.execute("INSERT INTO pole_measurements(inspection_id, original_hundredths, reading1_hundredths, "
                   "reading2_hundredths) VALUES(1, 1250, 5, 300), (2, 1300, 1200, NULL)")
    else:
        db.execute("INSERT INTO gps_readings(inspection_id, latitude, longitude) VALUES(2, 45.5, -122.25)")
        db.executemany("INSERT INTO inspection_fields VALUES(?,?,?)",
                       [(1, "photo1", "media/a.jpg"), (1, "original", "12.5")])
    db.execute("INSERT INTO inspection_photos VALUES(2, 2, 'image/jpeg', ?)", (JPEG,))


def invoice_designs(db):
    versions = [("a-1", "Old name", 1, ""), ("a-1", "Standard", 2, ""), ("b-2", "standard ", 1, ""),
                ("c-3", "STANDARD", 4, USED_IMAGE), ("dwks-standard-v1", "Built-in", 1, UNUSED_IMAGE)]
    db.executemany("INSERT INTO invoice_design_versions VALUES(?,?,?)",
                   [(i, r, design(i, label, r, image)) for i, label, r, image in versions])
    db.executemany("INSERT INTO invoice_design_assets VALUES(?, x'89504e47')", [(USED_IMAGE,), (UNUSED_IMAGE,)])
    db.execute("INSERT INTO invoice_runs VALUES('r1', '1001', 'Co', '2024-03-04', 'Standard', 4250, 'e', '')")


def wide_file(db, layouts, records):
    for name, sql in layouts.items():
        if name == "inspections":
            sql = sql.split(", EDM INTEGER")[0] + ")"
        db.execute(sql)
    if records:
        db.execute("INSERT INTO inspections(uuid, created_local, customer, pole_number, species, construction_codes,"
                   " photo1, image_2_mime, image_2_data) VALUES('{00000000-0000-4000-8000-000000000001}',"
                   " '2024-03-01T00:30:00.000', 'Co', 'P1', 'SP', 'A1,B2', 'media/a.jpg', 'image/jpeg', ?)", (JPEG,))


def main():
    if sys.argv[1] == "--design":
        print(design(sys.argv[2], sys.argv[3], 1), end="")
        return
    version, output = int(sys.argv[1]), pathlib.Path(sys.argv[2])
    records = "--empty" not in sys.argv[3:]
    layouts = current_layouts()
    db = sqlite3.connect(output)
    if version == 16:
        wide_file(db, layouts, records)
    else:
        narrow_tables(db, version, layouts)
        if records:
            narrow_records(db, version)
        if version == 13:
            invoice_designs(db)
    db.execute(f"PRAGMA user_version={version}")
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
