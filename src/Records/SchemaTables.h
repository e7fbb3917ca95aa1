/*
 * Holds the SQL text that builds the database as compile-time constants: one per table, an array
 * for the timesheet and invoice tables, and two fragments, the code table layout and the EDM
 * column type, which need a name put before them. Many tables hang from inspections(id) or
 * reference_sets(id), so rows of those two parents must be inserted first where foreign keys are
 * enforced; SQLite does that only on connections with foreign_keys on. IF NOT EXISTS compares only
 * the name, so editing such a statement leaves an existing table as it was, and a layout change
 * also needs a migration step.
 */
#pragma once

// CREATE statements of the inspection database, current and earlier layouts.
// Every statement creates only what is missing.

namespace pole::schema {

// inspections as first created; the migration renames, drops and adds
// columns to reach the current layout.
inline constexpr const char* firstInspections =
    "CREATE TABLE IF NOT EXISTS inspections("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "uuid TEXT NOT NULL UNIQUE,"
    "created_utc TEXT NOT NULL,"
    "timezone_id TEXT NOT NULL,"
    "utc_offset_minutes INTEGER NOT NULL,"
    "status TEXT NOT NULL DEFAULT 'Draft' CHECK(status IN ('Draft','Completed')),"
    "customer TEXT NOT NULL,"
    "inspector TEXT NOT NULL DEFAULT '',"
    "weather TEXT NOT NULL DEFAULT '',"
    "map_number TEXT NOT NULL DEFAULT '' CHECK(length(map_number)<=55),"
    "location TEXT NOT NULL DEFAULT '',"
    "township INTEGER,"
    "township_direction TEXT NOT NULL DEFAULT 'N',"
    "range_number INTEGER,"
    "range_direction TEXT NOT NULL DEFAULT 'W',"
    "section INTEGER CHECK(section BETWEEN 1 AND 36),"
    "side TEXT NOT NULL DEFAULT '',"
    "pole_number TEXT NOT NULL DEFAULT '' CHECK(length(pole_number)<=16),"
    "notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))";

// The inspection id is itself the primary key, so an inspection has at most one reading and a
// second insert fails. Both bounds are inclusive: latitude 90 is accepted, 90.5 is refused. A
// position is required whatever the validation value; only the accuracy may be NULL.
inline constexpr const char* gpsReadings =
    "CREATE TABLE IF NOT EXISTS gps_readings("
    "inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),"
    "latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),"
    "longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180),"
    "accuracy_meters REAL,"
    "captured_utc TEXT NOT NULL,"
    "validation TEXT NOT NULL CHECK(validation IN ('Unavailable','Validated','NotValidated')))";

// The last CHECK ties the slot to the kind, and UNIQUE allows each pair once, so an inspection has
// at most four rows: one drawing in slot 0 and photos in slots 1 to 3. A photo in slot 0 is
// refused.
inline constexpr const char* media =
    "CREATE TABLE IF NOT EXISTS media("
    "id INTEGER PRIMARY KEY,"
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "kind TEXT NOT NULL CHECK(kind IN ('Drawing','Photo')),"
    "slot INTEGER NOT NULL,"
    "relative_path TEXT NOT NULL,"
    "UNIQUE(inspection_id,kind,slot),"
    "CHECK((kind='Photo' AND slot BETWEEN 1 AND 3) OR (kind='Drawing' AND slot=0)))";

// A category may have several versions side by side, and two categories may use the same version
// text; only the pair must be unique. Tables with a set_id column point at the id here.
inline constexpr const char* referenceSets =
    "CREATE TABLE IF NOT EXISTS reference_sets("
    "id INTEGER PRIMARY KEY,"
    "category TEXT NOT NULL,"
    "version TEXT NOT NULL,"
    "provenance TEXT NOT NULL,"
    "verification TEXT NOT NULL CHECK(verification IN ('Verified','Provisional','Unavailable')),"
    "UNIQUE(category,version))";

// A code is unique only within its set, so the same code may carry another label in another set
// and a lookup needs both columns.
inline constexpr const char* referenceValues =
    "CREATE TABLE IF NOT EXISTS reference_values("
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "code TEXT NOT NULL,"
    "label TEXT NOT NULL,"
    "PRIMARY KEY(set_id,code))";

// Needs the inspections table to exist already. The index is not unique: pole numbers may repeat,
// as the empty default does.
inline constexpr const char* poleIndex = "CREATE INDEX IF NOT EXISTS ix_inspections_pole ON inspections(pole_number)";

// One row per named field of an inspection. The value cannot be NULL, so a field without a value
// is either an empty text or a missing row.
inline constexpr const char* inspectionFields =
    "CREATE TABLE IF NOT EXISTS inspection_fields("
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "name TEXT NOT NULL,"
    "value TEXT NOT NULL,"
    "PRIMARY KEY(inspection_id,name))";

// The presence of a row is the whole fact, and the key stops a code from being stored twice for
// one inspection. Nothing here ties the code to a reference table, so an unknown code is accepted.
inline constexpr const char* inspectionConstruction =
    "CREATE TABLE IF NOT EXISTS inspection_construction("
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "code TEXT NOT NULL,"
    "PRIMARY KEY(inspection_id,code))";

// A set of methods per inspection, in the same form as the construction codes: several rows are
// allowed, the same method twice is not.
inline constexpr const char* inspectionMethods =
    "CREATE TABLE IF NOT EXISTS inspection_methods("
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "method TEXT NOT NULL,"
    "PRIMARY KEY(inspection_id,method))";

// A key may have one value per utility; a row inserted without a utility belongs to 'default'. The
// version starts at 1 and the table does not raise it, so whoever updates a value must do so.
inline constexpr const char* utilitySettings =
    "CREATE TABLE IF NOT EXISTS utility_settings("
    "utility TEXT NOT NULL DEFAULT 'default',"
    "key TEXT NOT NULL,"
    "value TEXT NOT NULL,"
    "version INTEGER NOT NULL DEFAULT 1,"
    "PRIMARY KEY(utility,key))";

// Only the id is unique, so inserting the same section and side twice gives two features. Side and
// geometry type are checked separately; no rule here ties one to the other.
inline constexpr const char* cadastralFeatures =
    "CREATE TABLE IF NOT EXISTS cadastral_features("
    "id INTEGER PRIMARY KEY,"
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "township INTEGER NOT NULL,"
    "township_direction TEXT NOT NULL,"
    "range_number INTEGER NOT NULL,"
    "range_direction TEXT NOT NULL,"
    "section INTEGER NOT NULL CHECK(section BETWEEN 1 AND 36),"
    "side TEXT NOT NULL CHECK(side IN ('N','S','E','W','NE','NW','SE','SW')),"
    "geometry_type TEXT NOT NULL CHECK(geometry_type IN ('Edge','Quarter')))";

// The sequence gives the order of a feature's points, so a reader must sort by it. It must be
// unique within the feature but may have gaps.
inline constexpr const char* cadastralVertices =
    "CREATE TABLE IF NOT EXISTS cadastral_vertices("
    "feature_id INTEGER NOT NULL REFERENCES cadastral_features(id),"
    "sequence INTEGER NOT NULL,"
    "latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),"
    "longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180),"
    "PRIMARY KEY(feature_id,sequence))";

// The measurement location is part of the key, so one pole size can have a minimum at several
// places. Circumferences are whole hundredths: 31.25 is written as 3125.
inline constexpr const char* poleDimensions =
    "CREATE TABLE IF NOT EXISTS pole_dimensions("
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "species TEXT NOT NULL,"
    "class TEXT NOT NULL,"
    "height_ft INTEGER NOT NULL,"
    "measurement_location TEXT NOT NULL,"
    "min_circumference_hundredths INTEGER NOT NULL,"
    "PRIMARY KEY(set_id,species,class,height_ft,measurement_location))";

// At most one row per inspection. Each measurement may be NULL, which keeps a value not taken
// apart from a measured 0. There are no range checks, so limits must be applied before writing.
inline constexpr const char* poleMeasurements =
    "CREATE TABLE IF NOT EXISTS pole_measurements("
    "inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),"
    "original_hundredths INTEGER,"
    "effective_hundredths INTEGER,"
    "decay_this_hundredths INTEGER,"
    "decay_last_hundredths INTEGER,"
    "reading1_hundredths INTEGER,"
    "reading2_hundredths INTEGER,"
    "reading3_hundredths INTEGER,"
    "clearance_hundredths INTEGER)";

// The one layout of the five code tables, after "CREATE TABLE IF NOT EXISTS <name>".
inline constexpr const char* codeTableLayout =
    "(set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "code TEXT NOT NULL,"
    "label TEXT NOT NULL,"
    "PRIMARY KEY(set_id,code))";

// Unlike pole_dimensions, both minimums stand in one row, so the key has no measurement location.
// The depth is in hundredths of a foot: 5.5 ft is 550. Table number, page and source file are
// required, so a row cannot be stored without its origin.
inline constexpr const char* circumferenceReferences =
    "CREATE TABLE IF NOT EXISTS circumference_references("
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "species TEXT NOT NULL,"
    "class TEXT NOT NULL,"
    "height_ft INTEGER NOT NULL,"
    "six_foot_min_hundredths INTEGER NOT NULL,"
    "top_min_hundredths INTEGER NOT NULL,"
    "groundline_depth_hundredths_ft INTEGER NOT NULL,"
    "table_number INTEGER NOT NULL,"
    "pdf_page INTEGER NOT NULL,"
    "source_file TEXT NOT NULL,"
    "PRIMARY KEY(set_id,species,class,height_ft))";

// Keeps the image bytes in the database, one per slot. NOT NULL alone would accept a zero-length
// blob; the length check refuses it. The mime text is checked against the two names, not against
// the bytes.
inline constexpr const char* inspectionPhotos =
    "CREATE TABLE IF NOT EXISTS inspection_photos("
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "slot INTEGER NOT NULL CHECK(slot BETWEEN 1 AND 3),"
    "mime TEXT NOT NULL CHECK(mime IN ('image/jpeg','image/png')),"
    "data BLOB NOT NULL CHECK(length(data)>0),"
    "PRIMARY KEY(inspection_id,slot))";

// Timesheet and invoice tables, in creation order.
inline constexpr const char* timesheetAndInvoiceTables[] = {
    "CREATE TABLE IF NOT EXISTS timesheet_employees("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "name TEXT NOT NULL,"
    "CHECK(length(name) BETWEEN 1 AND 26 AND name NOT GLOB '*[^A-Za-z ]*' AND length(trim(name))>0),"
    "UNIQUE(name COLLATE NOCASE))",

    "CREATE TABLE IF NOT EXISTS timesheet_weeks("
    "ending TEXT PRIMARY KEY,"
    "inspector TEXT NOT NULL,"
    "job TEXT NOT NULL,"
    "customer TEXT NOT NULL,"
    "notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))",

    "CREATE TABLE IF NOT EXISTS timesheet_defaults("
    "ending TEXT NOT NULL REFERENCES timesheet_weeks(ending) ON DELETE CASCADE,"
    "day INTEGER NOT NULL CHECK(day BETWEEN 0 AND 6),"
    "quarters INTEGER NOT NULL CHECK(quarters BETWEEN 0 AND 96),"
    "PRIMARY KEY(ending,day))",

    "CREATE TABLE IF NOT EXISTS timesheet_hours("
    "ending TEXT NOT NULL REFERENCES timesheet_weeks(ending) ON DELETE CASCADE,"
    "employee_id INTEGER NOT NULL CHECK(employee_id>=0),"
    "day INTEGER NOT NULL CHECK(day BETWEEN 0 AND 6),"
    "quarters INTEGER NOT NULL CHECK(quarters BETWEEN 0 AND 96),"
    "PRIMARY KEY(ending,employee_id,day))",

    "CREATE TABLE IF NOT EXISTS working_timesheet("
    "id INTEGER PRIMARY KEY CHECK(id=1),"
    "ending TEXT NOT NULL,"
    "notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))",

    "CREATE TABLE IF NOT EXISTS working_timesheet_rows("
    "position INTEGER PRIMARY KEY CHECK(position BETWEEN 0 AND 12),"
    "name TEXT NOT NULL,"
    "sun INTEGER,mon INTEGER,tue INTEGER,wed INTEGER,thu INTEGER,fri INTEGER,sat INTEGER)",

    "CREATE TABLE IF NOT EXISTS invoice_designs("
    "design_id TEXT PRIMARY KEY,"
    "name_key TEXT NOT NULL UNIQUE,"
    "label TEXT NOT NULL,"
    "published INTEGER NOT NULL CHECK(published IN(0,1)),"
    "payload TEXT NOT NULL,"
    "background_hash TEXT NOT NULL)",

    "CREATE TABLE IF NOT EXISTS invoice_design_assets("
    "hash TEXT PRIMARY KEY,"
    "png BLOB NOT NULL)",

    "CREATE TABLE IF NOT EXISTS invoice_runs("
    "id TEXT PRIMARY KEY,"
    "number TEXT NOT NULL,"
    "customer TEXT NOT NULL,"
    "date TEXT NOT NULL,"
    "design_label TEXT NOT NULL,"
    "total_cents INTEGER NOT NULL,"
    "evidence TEXT NOT NULL,"
    "background_hash TEXT NOT NULL)",
};

// The design table of version 13, which the migration folds into invoice_designs.
inline constexpr const char* invoiceDesignVersions =
    "CREATE TABLE invoice_design_versions("
    "design_id TEXT NOT NULL,"
    "revision INTEGER NOT NULL,"
    "payload TEXT NOT NULL,"
    "PRIMARY KEY(design_id,revision))";

// Goes after the column name EDM, which the CHECK mentions itself. The typeof test refuses a
// fraction such as 1.5, which BETWEEN alone would let through. The IS NULL branch is needed
// because typeof(NULL) is 'null', so an empty value would otherwise fail. 0 and 20000 are both
// accepted.
inline constexpr const char* edmColumnType =
    "INTEGER CHECK(EDM IS NULL OR (typeof(EDM)='integer' AND EDM BETWEEN 0 AND 20000))";

}  // namespace pole::schema
