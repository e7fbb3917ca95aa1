/*
 * Writes an export table as a GeoPackage, an SQLite database holding a point layer, embedded
 * images and a QGIS style. exportGeoPackage opens a temporary file, begins a transaction, lets
 * writeGeoPackageContent fill it, commits and then has SQLite check the result. The content is
 * written in a fixed order, because foreign keys are on and a referenced row must exist before the
 * rows that name it. Layer columns are named after the field sources, while the configured column
 * names are stored as their titles. SQL on the file goes through onFile, which marks its failures.
 */
#include "Reports/GeoPackageExport.h"

#include "Configuration/Files.h"
#include "Records/Connection.h"
#include "Records/GpsReading.h"
#include "Records/Leftovers.h"
#include "Records/Statement.h"
#include "Reports/ExportImages.h"
#include "Reports/GeoPackageStyle.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace pole::exports {
namespace {

constexpr std::string_view wgs84Definition =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";

constexpr std::string_view tableDescription =
    "DWKS NORV inspection records, WGS84 point locations and embedded original drawing/photo bytes; field rules "
    "from AccessExportFields.xml. Missing coordinates have NULL geometry.";

// Folds ASCII letters only, independent of the locale. SQLite compares table and column names in
// the same way.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Runs work on the GeoPackage's own statements: SQLite's failures there
// read "GeoPackage: " and SQLite's message.
template <class Work>
decltype(auto) onFile(Work&& work) {
    // Exceptions that are not a std::runtime_error pass unchanged. Calls should not be nested, as
    // each level would add the prefix again.
    try {
        return work();
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("GeoPackage: ") + error.what());
    }
}

// A statement on the GeoPackage, prepared as onFile reports failures.
Statement prepare(sqlite3* connection, const std::string& sql) {
    return onFile([&] { return Statement(connection, sql); });
}

// The 29-byte GeoPackage blob of a WGS 84 point, written in place.
using PointBlob = std::array<std::uint8_t, 29>;

void writePoint(PointBlob& blob, const GpsReading& reading) {
    // The header takes 2 + 1 + 1 + 4 = 8 bytes and the point 1 + 4 + 8 + 8 = 21, together the 29
    // of the array. Nothing checks the bound, so a further field needs a larger PointBlob.
    std::size_t at = 0;
    // Appends the low bytes of a value, lowest first, whatever the byte order of the machine: 4326
    // is 0x10E6 and becomes E6 10 00 00. This has to agree with the two little-endian flags below.
    const auto put = [&](std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) blob[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put('G', 1);
    put('P', 1);
    put(0, 1);     // version
    put(0x01, 1);  // little-endian header, no envelope
    put(4326, 4);
    put(1, 1);  // little-endian WKB
    put(1, 4);  // Point
    // The x coordinate comes first in a point, so longitude precedes latitude.
    put(std::bit_cast<std::uint64_t>(reading.longitude), 8);
    put(std::bit_cast<std::uint64_t>(reading.latitude), 8);
}

// The EDM cell as std::stoll reads it; no leading number or a value out of
// range fails the export.
std::int64_t edmNumber(const std::string& cell) { return std::stoll(cell, nullptr, 10); }

// Adds the three reference systems that the GeoPackage standard requires. They must be in place
// before the layer is registered, because its rows refer to 4326 by foreign key.
void insertReferenceSystems(sqlite3* connection) {
    struct Row {
        std::string_view name;
        int id;
        std::string_view organization;
        std::string_view definition;
        std::string_view description;
    };
    const Row rows[] = {
        {"Undefined Cartesian SRS", -1, "NONE", "undefined", "Undefined coordinate system"},
        {"Undefined geographic SRS", 0, "NONE", "undefined", "Undefined coordinate system"},
        {"WGS 84", 4326, "EPSG", wgs84Definition, "WGS84 longitude/latitude in degrees"},
    };
    onFile([&] {
        Statement insert(connection, "INSERT INTO gpkg_spatial_ref_sys VALUES(?,?,?,?,?,?)");
        for (const Row& row : rows) {
            insert.bindStaticText(1, row.name);
            insert.bindInt64(2, row.id);
            insert.bindStaticText(3, row.organization);
            // The id is bound twice: as the file's own key and as the number within the
            // organization.
            insert.bindInt64(4, row.id);
            insert.bindStaticText(5, row.definition);
            insert.bindStaticText(6, row.description);
            insert.stepRow();
            // Resetting makes the statement ready to run again with the next row's values.
            insert.reset();
        }
    });
}

// Statements without parameters go through the caller's runner, while inserts with bound values
// use the connection directly.
void createMetadataTables(sqlite3* connection, const SqlRunner& run) {
    run(connection,
        "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL,srs_id INTEGER NOT NULL PRIMARY KEY,organization "
        "TEXT NOT NULL,organization_coordsys_id INTEGER NOT NULL,definition TEXT NOT NULL,description TEXT)");
    run(connection,
        "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY,data_type TEXT NOT NULL,identifier TEXT "
        "UNIQUE,description TEXT DEFAULT '',last_change DATETIME NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%fZ','now')),min_x DOUBLE,min_y DOUBLE,max_x DOUBLE,max_y DOUBLE,srs_id "
        "INTEGER,FOREIGN KEY(srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))");
    run(connection,
        "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL,column_name TEXT NOT NULL,geometry_type_name "
        "TEXT NOT NULL,srs_id INTEGER NOT NULL,z TINYINT NOT NULL,m TINYINT NOT NULL,PRIMARY "
        "KEY(table_name,column_name),UNIQUE(table_name),FOREIGN KEY(table_name) REFERENCES "
        "gpkg_contents(table_name),FOREIGN KEY(srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))");
    insertReferenceSystems(connection);
    run(connection,
        "CREATE TABLE gpkg_extensions (table_name TEXT,column_name TEXT,extension_name TEXT NOT NULL,definition "
        "TEXT NOT NULL,scope TEXT NOT NULL,UNIQUE(table_name,column_name,extension_name))");
    run(connection,
        "CREATE TABLE gpkg_data_column_constraints (constraint_name TEXT NOT NULL,constraint_type TEXT NOT "
        "NULL,value TEXT,min NUMERIC,min_is_inclusive BOOLEAN,max NUMERIC,max_is_inclusive BOOLEAN,description "
        "TEXT,UNIQUE(constraint_name,constraint_type,value))");
    run(connection,
        "CREATE TABLE gpkg_data_columns (table_name TEXT NOT NULL,column_name TEXT NOT NULL,name TEXT,title "
        "TEXT,description TEXT,mime_type TEXT,constraint_name TEXT,PRIMARY KEY(table_name,column_name),FOREIGN "
        "KEY(table_name) REFERENCES gpkg_contents(table_name))");
    // Registers both tables under the GeoPackage schema extension. The column name is NULL because
    // the entry concerns the table as a whole.
    onFile([&] {
        Statement schema(connection,
                         "INSERT INTO gpkg_extensions VALUES(?,NULL,'gpkg_schema',"
                         "'http://www.geopackage.org/spec/#extension_schema','read-write')");
        for (const std::string_view name : {"gpkg_data_columns", "gpkg_data_column_constraints"}) {
            schema.bindStaticText(1, name);
            schema.stepRow();
            schema.reset();
        }
    });
}

// The result is appended straight to a quoted column name, hence the leading space. Numbers other
// than EDM are stored as TEXT because their cells arrive already formatted. The choice has to
// match the bindings made by featureColumns.
std::string columnType(const std::string& source) {
    if (isImageSource(source)) return " BLOB";
    return source == "EDM" ? " INTEGER" : " TEXT";
}

// Bounding box that starts inside out, so the first point sets all four sides: longitude -100
// gives min(180, -100) = -100 and max(-180, -100) = -100. While `any` is false the sides hold no
// real bounds.
struct Extent {
    double minX = 180, minY = 90, maxX = -180, maxY = -90;
    bool any = false;

    void add(const GpsReading& point) {
        minX = std::min(minX, point.longitude);
        maxX = std::max(maxX, point.longitude);
        minY = std::min(minY, point.latitude);
        maxY = std::max(maxY, point.latitude);
        any = true;
    }
};

// How a field's cell is bound to the feature row.
enum class Binding { Text, Edm, Image };

// One entry of the insert plan: the index of the field in the table and the way its cell is bound.
struct FeatureColumn {
    std::size_t field;
    Binding binding;
};

std::vector<FeatureColumn> featureColumns(const ExportTable& table, std::optional<std::size_t> idField) {
    std::vector<FeatureColumn> columns;
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        // The record id already fills the key column. When idField is empty the comparison is
        // false for each k and no field is left out.
        if (k == idField) continue;
        const std::string& source = table.fields[k].source;
        columns.push_back({k, isImageSource(source) ? Binding::Image
                              : source == "EDM"     ? Binding::Edm
                                                    : Binding::Text});
    }
    return columns;
}

// Tells whether loading the list of stored photos is worthwhile; the drawing does not count, since
// it has no photo slot.
bool hasPhotoColumn(const ExportTable& table) {
    return std::any_of(table.fields.begin(), table.fields.end(),
                       [](const ExportField& field) {
                           return isImageSource(field.source) && field.source != "decay_diagram";
                       });
}

// One feature per record; returns the extent of the points written.
Extent insertFeatures(sqlite3* connection, const ExportTable& table, const std::string& featureId,
                      const std::string& geometry, std::optional<std::size_t> idField, const Database& database) {
    const std::vector<FeatureColumn> plan = featureColumns(table, idField);
    std::string columns = quoteIdentifier(featureId) + "," + quoteIdentifier(geometry);
    // The first two parameters are the key and the geometry, so plan entry c gets number c + 3.
    // With the sources "status" and "image_1" the values read ?1,?2,?3,?4. The binding loop below
    // must use the same offset.
    std::string values = "?1,?2";
    for (std::size_t c = 0; c < plan.size(); ++c) {
        fmt::format_to(std::back_inserter(columns), ",{}", quoteIdentifier(table.fields[plan[c].field].source));
        fmt::format_to(std::back_inserter(values), ",?{}", c + 3);
    }
    Statement insert = prepare(connection, "INSERT INTO " + quoteIdentifier(table.name) + " (" + columns +
                                               ") VALUES(" + values + ")");
    const std::optional<StoredPhotos> stored =
        hasPhotoColumn(table) ? std::optional<StoredPhotos>(database) : std::nullopt;
    Extent extent;
    // One buffer serves all rows. It is bound without a copy, so it may change only after the row
    // has been stepped.
    PointBlob point;
    std::vector<std::vector<std::uint8_t>> images;  // kept until the step
    images.reserve(plan.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Inspection& record = table.inspections[i];
        const std::vector<std::string>& row = table.rows[i];
        // The cells are picked by field index below, so a shorter row would be read past its end.
        if (row.size() != table.fields.size()) throw std::runtime_error("Invalid export row.");
        onFile([&] { insert.bindInt64(1, record.id); });
        // A record without usable coordinates still gets its row, with a NULL geometry and no
        // effect on the extent.
        if (record.gps && record.gps->hasValidCoordinates()) {
            writePoint(point, *record.gps);
            onFile([&] { insert.bindStaticBlob(2, point); });
            extent.add(*record.gps);
        }
        images.clear();
        for (std::size_t c = 0; c < plan.size(); ++c) {
            const int parameter = static_cast<int>(c + 3);
            const std::string& cell = row[plan[c].field];
            switch (plan[c].binding) {
            case Binding::Image: {
                const std::string& source = table.fields[plan[c].field].source;
                // Images are read outside onFile, so a media error keeps its own wording. The list
                // of stored photos spares a query for each slot known to be empty.
                auto image = stored ? imageSource(database, record, source, *stored)
                                    : imageSource(database, record, source);
                if (image && !image->data.empty()) {  // no bytes stay NULL
                    images.push_back(std::move(image->data));
                    onFile([&] { insert.bindStaticBlob(parameter, images.back()); });
                }
                break;
            }
            case Binding::Edm:
                if (!cell.empty()) {
                    // Text after the leading number is ignored, so a cell "12 ft" is stored as 12.
                    const std::int64_t number = edmNumber(cell);
                    onFile([&] { insert.bindInt64(parameter, number); });
                }
                break;
            case Binding::Text:
                // An empty cell is stored as NULL rather than as empty text. The bound text
                // belongs to the table, which outlives the step.
                if (!cell.empty()) onFile([&] { insert.bindStaticText(parameter, cell); });
                break;
            }
        }
        // Parameters are bound only where there is a value, so each row relies on reset to drop
        // the bindings of the one before. With bindings left over, a record without coordinates
        // would take the previous point.
        onFile([&] {
            insert.stepRow();
            insert.reset();
        });
    }
    return extent;
}

void writeStyles(sqlite3* connection, const ExportTable& table, const std::string& featureId,
                 const std::string& geometry, const SqlRunner& run) {
    // QGIS looks for a table of this name in a GeoPackage and applies the style flagged as default
    // when the layer is opened.
    run(connection,
        "CREATE TABLE layer_styles (id INTEGER PRIMARY KEY AUTOINCREMENT,f_table_catalog TEXT,f_table_schema "
        "TEXT,f_table_name TEXT,f_geometry_column TEXT,styleName TEXT,styleQML TEXT,styleSLD TEXT,useAsDefault "
        "BOOLEAN,description TEXT,owner TEXT,ui TEXT,update_time DATETIME DEFAULT CURRENT_TIMESTAMP)");
    // Listed as 'attributes' because the table has no geometry.
    run(connection,
        "INSERT INTO gpkg_contents(table_name,data_type,identifier,description) VALUES('layer_styles','attributes',"
        "'layer_styles','Embedded QGIS default point styling and self-contained image preview forms')");
    // Both texts are bound without a copy, so they have to live until the insert has been stepped.
    const auto [qml, sld] = qgisStyle(table, featureId);
    onFile([&] {
        Statement insert(connection,
                         "INSERT INTO layer_styles(f_table_catalog,f_table_schema,f_table_name,f_geometry_column,"
                         "styleName,styleQML,styleSLD,useAsDefault,description,owner,ui) VALUES('','',?,?,?,?,?,1,"
                         "'Black dots; REJECT and DANGER red; embedded image preview tabs','DWKS NORV','')");
        insert.bindStaticText(1, table.name);
        insert.bindStaticText(2, geometry);
        insert.bindStaticText(3, "DWKS NORV");
        insert.bindStaticText(4, qml);
        insert.bindStaticText(5, sld);
        insert.stepRow();
    });
}

}  // namespace

void execSql(sqlite3* connection, const std::string& sql) {
    onFile([&] { Statement(connection, sql).stepRow(); });
}

// Puts underscores in front until the name is free: with "geom" and "_geom" taken, "geom" becomes
// "__geom". The set holds lower-case forms, because names differing only in case would clash in
// SQLite. The chosen name is added, so later calls avoid it too.
std::string uniqueColumnName(std::set<std::string>& used, std::string name) {
    while (used.count(lower(name))) name.insert(name.begin(), '_');
    used.insert(lower(name));
    return name;
}

// Names cannot be bound as parameters, so they are put into the SQL as quoted identifiers with
// inner quotes doubled: a"b becomes "a""b".
std::string quoteIdentifier(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Expects an empty database and an open transaction, and neither begins nor commits one. Format,
// table name and columns are checked before the first statement runs; the width of each row is
// checked later, during the insert.
void writeGeoPackageContent(sqlite3* connection, const ExportTable& table, const SqlRunner& run,
                            const Database& database) {
    if (table.format != accessFormat) throw std::runtime_error("GeoPackage uses AccessExportFields.xml.");
    // Rows and records are later read by the same index, as are header and fields, so their counts
    // must agree.
    if (table.rows.size() != table.inspections.size() || table.header.size() != table.fields.size() ||
        table.header.empty())
        throw std::runtime_error("Invalid export table.");
    // The test uses the lower-case name because the reserved prefixes hold in any case:
    // "GPKG_Poles" is refused too. "layer_styles" would collide with the table made by
    // writeStyles.
    const std::string name = lower(table.name);
    if (name.empty() || name.starts_with("gpkg_") || name.starts_with("sqlite_") || name == "layer_styles")
        throw std::runtime_error("Export table name is reserved by GeoPackage/SQLite.");

    std::set<std::string> used;
    std::optional<std::size_t> idField;
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        const ExportField& field = table.fields[k];
        // Columns are named by source, so the same source twice is refused even under two
        // different titles. A field with an empty title ends here as well.
        if (field.column.empty() || !used.insert(lower(field.source)).second)
            throw std::runtime_error("Duplicate export column.");
        if (field.source == "record_id") idField = k;
    }
    // A record_id field becomes the key column itself; otherwise an extra key is added. The added
    // names are chosen after all sources are in the set, so they cannot collide with a field.
    const std::string featureId = idField ? table.fields[*idField].source : uniqueColumnName(used, "fid");
    const std::string geometry = uniqueColumnName(used, "geom");

    createMetadataTables(connection, run);
    // The key column holds the record id, so two records with the same id make the insert fail.
    std::string create = "CREATE TABLE " + quoteIdentifier(table.name) + " (" + quoteIdentifier(featureId) +
                         " INTEGER PRIMARY KEY NOT NULL," + quoteIdentifier(geometry) + " POINT";
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (k != idField)
            fmt::format_to(std::back_inserter(create), ",{}{}", quoteIdentifier(table.fields[k].source),
                           columnType(table.fields[k].source));
    }
    run(connection, create + ")");

    // The gpkg_contents row comes first because the other two tables refer to it by table name.
    // The two zeros say that the points carry neither z nor m values.
    onFile([&] {
        Statement contents(connection,
                           "INSERT INTO gpkg_contents(table_name,data_type,identifier,description,srs_id) "
                           "VALUES(?,'features',?,?,4326)");
        contents.bindStaticText(1, table.name);
        contents.bindStaticText(2, table.name);
        contents.bindStaticText(3, tableDescription);
        contents.stepRow();
        Statement geometryColumn(connection, "INSERT INTO gpkg_geometry_columns VALUES(?,?,'POINT',4326,0,0)");
        geometryColumn.bindStaticText(1, table.name);
        geometryColumn.bindStaticText(2, geometry);
        geometryColumn.stepRow();
        Statement dataColumn(connection,
                             "INSERT INTO gpkg_data_columns(table_name,column_name,title) VALUES(?,?,?)");
        // The key field is included here, so it gets its title although insertFeatures leaves it
        // out of the plan.
        for (const ExportField& field : table.fields) {
            dataColumn.bindStaticText(1, table.name);
            dataColumn.bindStaticText(2, field.source);
            dataColumn.bindStaticText(3, field.column);
            dataColumn.stepRow();
            dataColumn.reset();
        }
    });

    const Extent extent = insertFeatures(connection, table, featureId, geometry, idField, database);
    // With no point written the bounds stay NULL; otherwise the inside-out start values would be
    // stored.
    if (extent.any) {
        onFile([&] {
            Statement update(connection,
                             "UPDATE gpkg_contents SET min_x=?,min_y=?,max_x=?,max_y=? WHERE table_name=?");
            update.bindDouble(1, extent.minX);
            update.bindDouble(2, extent.minY);
            update.bindDouble(3, extent.maxX);
            update.bindDouble(4, extent.maxY);
            update.bindStaticText(5, table.name);
            update.stepRow();
        });
    }
    writeStyles(connection, table, featureId, geometry, run);
}

void exportGeoPackage(const std::filesystem::path& target, const ExportTable& table, const Database& database) {
    // This must come first, because the steps below delete temporaries of the target and then
    // replace it.
    if (isSameFile(target, database.fileName()))
        throw std::runtime_error("Choose an output other than the live inspection database.");
    removeTemporariesOf(target);  // what an interrupted export to this target left
    replaceFile(target, [&](const std::filesystem::path& temporary) {
        // The connection is local to this callback, so it is closed before replaceFile goes on
        // with the finished file.
        ConnectionHandle connection;
        try {
            connection = openConnection(temporary, DatabaseFile::Scratch);
        } catch (const std::runtime_error&) {
            throw std::runtime_error("Cannot create GeoPackage temporary file.");
        }
        // The order matters: SQLite ignores a change of foreign_keys inside a transaction and
        // cannot switch the journal mode there, so BEGIN comes last.
        for (const char* sql : {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL",
                                "PRAGMA application_id=1196444487", "PRAGMA user_version=10300", "BEGIN IMMEDIATE"}) {
            execSql(connection.get(), sql);
        }
        writeGeoPackageContent(connection.get(), table, execSql, database);
        execSql(connection.get(), "COMMIT");
        // The checks run on the committed data but still inside the callback, so a failure leaves
        // it by exception. A sound database answers with the single text "ok".
        const bool sound = onFile([&] {
            Statement integrity(connection.get(), "PRAGMA integrity_check");
            return integrity.stepRow() && integrity.columnText(0) == "ok";
        });
        if (!sound) throw std::runtime_error("GeoPackage integrity check failed.");
        if (onFile([&] { return Statement(connection.get(), "PRAGMA foreign_key_check").stepRow(); }))
            throw std::runtime_error("GeoPackage reference integrity failed.");
    });
}

}  // namespace pole::exports
