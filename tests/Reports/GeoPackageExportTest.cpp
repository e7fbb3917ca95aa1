/*
 * Writes GeoPackage files with exportGeoPackage and examines them from outside, with the sqlite3
 * shell, GDAL's validator and ogrinfo, xmllint and a Python script. The tables come from
 * exportRows, and some tests then damage or rename them to reach the refusals. The tests cover the
 * metadata and geometry, the embedded styles, the generated column names, the image columns and
 * the refused input. They also check the files on disk: a refused export leaves the old target as
 * it was, and a later export clears what a killed one left behind.
 */
#include "Reports/GeoPackageExport.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using norv::test::refusalOf;
using norv::test::exportDefinition;
using norv::test::folderContents;
using norv::test::poleRecord;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::sqlite;

// GDAL's GeoPackage validator (Debian's python3-gdal) run on a file.
norv::test::CommandResult validateGeoPackage(const fs::path& file) {
    // Error output is merged into the result, so a caller that expects an empty output also sees
    // warnings sent to stderr.
    return runCommand("/usr/bin/python3 /usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py " +
                      shellQuote(file.string()) + " 2>&1");
}

class GeoPackageExportTest : public norv::test::ExportFolderTest {
protected:
    fs::path target = folder / "poles.gpkg";

    // Three records given out of id order, one of them without a position, under columns of each
    // kind: the id, plain text, the integer EDM, a coordinate, an image and a caption with
    // characters that XML must escape. The image column stays null because these records have no
    // photo.
    static ExportTable standardTable() {
        const auto definition = exportDefinition(accessFormat, {{"record_id", "Record ID"},
                                                                {"pole_number", "Pole Number"},
                                                                {"disposition", "Disposition"},
                                                                {"EDM", "EDM"},
                                                                {"latitude", "Latitude"},
                                                                {"image_1", "Photo 1"},
                                                                {"notes", "Notes & <Remarks>"}});
        auto rejected = poleRecord(3, "P3", "REJECT", 45.5, -122.6);
        // The leading blank must not reach the file: the value is stored as the integer 42.
        rejected.fields["EDM"] = " 42";
        auto other = poleRecord(5, "P5", "", 45.7, -122.4);
        other.notes = "leaning";
        auto unplaced = poleRecord(8, "P8", "DANGER", 0, 0);
        // Removes the position altogether. The record then gets a null geometry, where coordinates
        // of 0, 0 would be a real point.
        unplaced.gps.reset();
        return exportRows({unplaced, rejected, other}, definition);
    }

    // A table of `sources` (captions "C <source>") over the records.
    static ExportTable tableOf(const std::vector<std::string>& sources, std::vector<pole::Inspection> records) {
        // Captions are "C " plus the source while the column names in the file come from the
        // source keys, so a test can pick column names freely, including ones that name no known
        // source.
        pole::exports::ExportDefinition definition;
        definition.format = accessFormat;
        for (const auto& source : sources) definition.fields.push_back({source, "C " + source, 22});
        return exportRows(std::move(records), definition);
    }
};

TEST_F(GeoPackageExportTest, OutsideToolsAcceptTheFile) {
    exportGeoPackage(target, standardTable(), database);
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.gpkg"});

    // A clean run means exit code 0 and no output at all, so even a mere warning fails the test.
    const auto validate = validateGeoPackage(target);
    EXPECT_EQ(validate.exitCode, 0) << validate.output;
    EXPECT_EQ(validate.output, "");

    const auto info = runCommand("ogrinfo -ro -so " + shellQuote(target.string()) + " Inspections 2>&1");
    EXPECT_EQ(info.exitCode, 0);
    // The id column exists in this table, so it serves as the feature id in place of a generated
    // one. The extent covers the two placed records only, while the feature count includes the
    // third.
    for (const char* line : {"Layer name: Inspections\n", "Geometry: Point\n", "Feature Count: 3\n",
                             "Extent: (-122.600000, 45.500000) - (-122.400000, 45.700000)\n", "ID[\"EPSG\",4326]]\n",
                             "FID Column = record_id\n", "Geometry Column = geom\n", "pole_number: String (0.0)\n",
                             "disposition: String (0.0)\n", "EDM: Integer64 (0.0)\n", "latitude: String (0.0)\n",
                             "image_1: Binary (0.0)\n", "notes: String (0.0)\n"}) {
        EXPECT_NE(info.output.find(line), std::string::npos) << line << info.output;
    }
    // Columns are named by source key, so the user's captions survive only as titles in
    // gpkg_data_columns, with "&" and "<" unchanged.
    const auto titles = runCommand("ogrinfo -ro -q " + shellQuote(target.string()) +
                                   " -sql \"SELECT column_name, title FROM gpkg_data_columns\" 2>&1");
    for (const char* line : {"column_name (String) = record_id\n  title (String) = Record ID\n",
                             "column_name (String) = pole_number\n  title (String) = Pole Number\n",
                             "column_name (String) = image_1\n  title (String) = Photo 1\n",
                             "column_name (String) = notes\n  title (String) = Notes & <Remarks>\n"}) {
        EXPECT_NE(titles.output.find(line), std::string::npos) << line << titles.output;
    }

    // The journal mode must be "delete" in the finished file, so that it can be copied alone
    // without a write-ahead log beside it.
    EXPECT_EQ(sqlite(target, "PRAGMA application_id; PRAGMA user_version; PRAGMA journal_mode;"),
              "1196444487\n10300\ndelete\n");
    EXPECT_EQ(sqlite(target,
                     "SELECT srs_id FROM gpkg_spatial_ref_sys; SELECT table_name, extension_name, scope FROM "
                     "gpkg_extensions;"),
              "-1\n0\n4326\ngpkg_data_columns|gpkg_schema|read-write\n"
              "gpkg_data_column_constraints|gpkg_schema|read-write\n");
    // Longitude is x and latitude is y, so min_x is -122.6. The layer_styles table is registered
    // too, as plain attributes without bounds or a reference system.
    EXPECT_EQ(sqlite(target,
                     "SELECT table_name, data_type, identifier, min_x, min_y, max_x, max_y, srs_id FROM "
                     "gpkg_contents ORDER BY table_name"),
              "Inspections|features|Inspections|-122.6|45.5|-122.4|45.7|4326\n"
              "layer_styles|attributes|layer_styles|||||\n");
    EXPECT_EQ(sqlite(target, "SELECT * FROM gpkg_geometry_columns"), "Inspections|geom|POINT|4326|0|0\n");
    // typeof and quote make nulls visible, which the shell would print as nothing. Empty notes, a
    // missing EDM and the missing image are all stored as null. Latitude is a text column, so it
    // shows the seventeen-digit form 45.700000000000003, while the bounds above are real numbers.
    EXPECT_EQ(sqlite(target,
                     "SELECT record_id, hex(geom), pole_number, disposition, EDM, typeof(EDM), latitude, "
                     "typeof(image_1), quote(notes) FROM Inspections ORDER BY 1"),
              "3|47500001E610000001010000006666666666A65EC00000000000C04640|P3|REJECT|42|integer|45.5|null|NULL\n"
              "5|47500001E610000001010000009A99999999995EC09A99999999D94640|P5|||null|45.700000000000003|null|"
              "'leaning'\n"
              "8||P8|DANGER||null||null|NULL\n");
    EXPECT_EQ(
        sqlite(target, "SELECT f_table_name, f_geometry_column, styleName, useAsDefault, owner FROM layer_styles"),
        "Inspections|geom|DWKS NORV|1|DWKS NORV\n");
}

// The feature ids each embedded style draws red, and both documents checked
// by xmllint.
std::string redFeatures(const fs::path& file) {
    // Both documents are written beside the database because xmllint needs files. A later call for
    // the same target overwrites them.
    const auto qml = file.parent_path() / "style.qml";
    const auto sld = file.parent_path() / "style.sld";
    // writefile is a function of the sqlite3 command-line shell and not of the library, so this
    // step depends on the helper running the shell.
    sqlite(file, "SELECT writefile(" + shellQuote(qml.string()) + ", styleQML), writefile(" + shellQuote(sld.string()) +
                     ", styleSLD) FROM layer_styles");
    const auto lint =
        runCommand("xmllint --noout " + shellQuote(qml.string()) + " " + shellQuote(sld.string()) + " 2>&1");
    // A failed check does not end the function, so the colours are still compared and both results
    // appear in the output.
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    const auto script = norv::test::sourceDir() / "tests/Reports/gpkg_red_features.py";
    // The script answers with one line per style, such as "qml: 3,8,9" and "sld: 3,8", which the
    // cases compare as a whole.
    return norv::test::systemPython(norv::test::readFile(script), {file.string()});
}

TEST_F(GeoPackageExportTest, StylesDrawRejectedPolesRed) {
    // The four records hold the two exact values, no disposition, and a lower-case "reject". The
    // last one, id 9, is what separates the two styles.
    auto reject = poleRecord(3, "P3", "REJECT", 45.5, -122.6);
    auto fine = poleRecord(5, "P5", "", 45.7, -122.4);
    auto danger = poleRecord(8, "P8", "DANGER", 45.6, -122.5);
    auto lowerCase = poleRecord(9, "P9", "reject", 45.6, -122.5);
    struct Case {
        std::vector<std::string> sources;
        std::vector<pole::Inspection> records;
        std::string expected;
    };
    // With the column present a style can test each feature's value; without it the style has to
    // name feature ids. In the third case record_id is the id column instead of fid, and the rule
    // must follow that name. The last case has nothing to draw red and still has to give two
    // well-formed documents.
    const Case cases[] = {
        // The disposition column: QML trims and ignores case, SLD compares exactly.
        {{"pole_number", "disposition"}, {reject, fine, danger, lowerCase}, "qml: 3,8,9\nsld: 3,8\n"},
        // No disposition column: the ids of exactly REJECT and DANGER records.
        {{"pole_number"}, {reject, fine, danger, lowerCase}, "qml: 3,8\nsld: 3,8\n"},
        {{"record_id", "pole_number"}, {fine, reject}, "qml: 3\nsld: 3\n"},
        {{"pole_number"}, {fine, lowerCase}, "qml: \nsld: \n"},
    };
    for (const Case& c : cases) {
        // Each case exports over the file of the one before, so replacing an existing target is
        // exercised as well.
        exportGeoPackage(target, tableOf(c.sources, c.records), database);
        EXPECT_EQ(redFeatures(target), c.expected) << c.sources.size() << c.records.size();
    }
}

// The generated columns give way, not the user's. "FID" matches fid because SQLite compares column
// names without regard to case, so the key becomes _fid; in the same way the geometry becomes
// _geom and is registered under that name.
TEST_F(GeoPackageExportTest, ColumnNamesAvoidTheGeneratedOnes) {
    exportGeoPackage(target, tableOf({"FID", "geom", "pole_number"}, {poleRecord(4, "P4", "", 1, 2)}), database);
    EXPECT_EQ(sqlite(target, "SELECT name, type, pk FROM pragma_table_info('Inspections')"),
              "_fid|INTEGER|1\n_geom|POINT|0\nFID|TEXT|0\ngeom|TEXT|0\npole_number|TEXT|0\n");
    EXPECT_EQ(
        sqlite(target, "SELECT _fid, pole_number FROM Inspections; SELECT column_name FROM gpkg_geometry_columns"),
        "4|P4\n_geom\n");

    ExportTable quoted = tableOf({"pole_number"}, {poleRecord(4, "P4", "", 1, 2)});
    // The quotes and the semicolon would end an identifier or a statement if the name went into
    // SQL as it is. The query below reaches the table by doubling each inner quote.
    quoted.name = "Poles \"2024\"; x";
    exportGeoPackage(target, quoted, database);
    EXPECT_EQ(sqlite(target, "SELECT pole_number FROM \"Poles \"\"2024\"\"; x\""), "P4\n");
}

// Each refusal is checked against a target that already holds "old". Some cases fail before
// anything is written and others, such as the repeated id, only while rows go in; neither may
// touch the old file.
TEST_F(GeoPackageExportTest, RefusesTablesItCannotWrite) {
    norv::test::writeFile(target, "old");
    const auto table = [](const std::string& name) {
        ExportTable t = tableOf({"pole_number"}, {poleRecord(4, "P4", "", 1, 2)});
        t.name = name;
        return t;
    };
    struct Case {
        ExportTable table;
        std::string expected;
    };
    ExportTable excel = table("Inspections");
    excel.format = excelFormat;
    ExportTable missingRecord = table("Inspections");
    // Leaves one row with no inspection, so the parallel lists no longer match and the exporter
    // could not find the record behind the row.
    missingRecord.inspections.clear();
    ExportTable shortRow = table("Inspections");
    shortRow.rows[0].pop_back();
    ExportTable badEdm = tableOf({"EDM"}, {poleRecord(4, "P4", "", 1, 2)});
    // Set directly in the finished row, so that the text reaches the exporter's own number
    // parsing.
    badEdm.rows[0][0] = "abc";
    // SQLite's own refusals read as the file's.
    const ExportTable sameId =
        tableOf({"record_id", "pole_number"}, {poleRecord(4, "P4", "", 1, 2), poleRecord(4, "P5", "", 1, 2)});
    // Reserved names are found whatever their case, as in "GPKG_Poles" and "SQLite_x". Column
    // names are compared the same way, so pole_number and POLE_NUMBER count as duplicates. A table
    // without columns is refused like one whose lists do not match.
    const Case cases[] = {
        {excel, "GeoPackage uses AccessExportFields.xml."},
        {missingRecord, "Invalid export table."},
        {tableOf({}, {}), "Invalid export table."},
        {table("gpkg_poles"), "Export table name is reserved by GeoPackage/SQLite."},
        {table("GPKG_Poles"), "Export table name is reserved by GeoPackage/SQLite."},
        {table("SQLite_x"), "Export table name is reserved by GeoPackage/SQLite."},
        {table("Layer_Styles"), "Export table name is reserved by GeoPackage/SQLite."},
        {table(""), "Export table name is reserved by GeoPackage/SQLite."},
        {tableOf({"pole_number", "POLE_NUMBER"}, {}), "Duplicate export column."},
        {shortRow, "Invalid export row."},
        {badEdm, "stoll"},
        {sameId, "GeoPackage: UNIQUE constraint failed: Inspections.record_id"},
    };
    for (const Case& c : cases) {
        const auto run = [&] { exportGeoPackage(target, c.table, database); };
        // A number that does not parse is the standard library's invalid argument.
        EXPECT_EQ(c.expected == "stoll" ? refusalOf<std::invalid_argument>(run) : refusalOf<std::runtime_error>(run),
                  c.expected);
    }
    ExportTable emptyCaption = tableOf({"pole_number"}, {});
    // An empty caption shares the message of a duplicate column.
    emptyCaption.fields[0].column.clear();
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportGeoPackage(target, emptyCaption, database); }), "Duplicate export column.");

    EXPECT_EQ(norv::test::readFile(target), "old");
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.gpkg"});
    // The reserved prefix counts only at the start of a name, so this one is accepted. The export
    // succeeds and replaces the target, which is why it has to come after the check for "old".
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportGeoPackage(target, table("my_gpkg_poles"), database); }), "(no error)");
}

// A position counts only if latitude lies within -90 to 90 and longitude within -180 to 180, both
// limits included: -90 and 180 give a point, while 91, 181 and a NaN do not. Such records keep
// their row with a null geometry, and the bounds ignore them, shrinking here to the one valid
// point.
TEST_F(GeoPackageExportTest, PointsOnlyForValidPositions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<pole::Inspection> records{poleRecord(1, "north", "", 91, 10), poleRecord(2, "nan", "", nan, 10),
                                          poleRecord(3, "east", "", 10, 181), poleRecord(4, "ok", "", -90, 180)};
    exportGeoPackage(target, tableOf({"pole_number"}, records), database);
    EXPECT_EQ(sqlite(target,
                     "SELECT fid, geom IS NULL FROM Inspections; "
                     "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents WHERE data_type='features'"),
              "1|1\n2|1\n3|1\n4|0\n180.0|-90.0|180.0|-90.0\n");

    // With no records the bounds must be null and not zero, which would claim a point at 0, 0. The
    // style row is still written, and the validator accepts the empty layer.
    exportGeoPackage(target, tableOf({"pole_number"}, {}), database);
    EXPECT_EQ(sqlite(target,
                     "SELECT count(*) FROM Inspections; SELECT quote(min_x) FROM gpkg_contents WHERE "
                     "data_type='features'; SELECT count(*) FROM layer_styles"),
              "0\nNULL\n1\n");
    const auto validate = validateGeoPackage(target);
    EXPECT_EQ(validate.exitCode, 0) << validate.output;
}

// Covers both origins of an image, photos stored in the database and a drawing read from a media
// file. Each record lacks at least one of the images, and those cells must be null, not empty
// blobs.
TEST_F(GeoPackageExportTest, ImageColumnsHoldTheImageBytes) {
    pole::Inspection record = database.createInspection();
    database.savePhoto(record, 2, {"image/png", norv::test::pngBytes(7)});
    const fs::path drawing = dir / "media" / "drawing.bin";
    fs::create_directories(drawing.parent_path());
    norv::test::writeFile(drawing, "BM-drawing");
    record.fields["drawing_path"] = drawing.string();
    pole::Inspection other = database.createInspection();
    database.savePhoto(other, 3, {"image/jpeg", norv::test::jpegBytes(8)});
    exportGeoPackage(target, tableOf({"pole_number", "image_2", "decay_diagram", "image_3"}, {record, other}),
                     database);
    // quote prints a blob as hexadecimal, so the image bytes can be compared exactly. The drawing
    // is cast to text first to keep its expected value readable.
    EXPECT_EQ(sqlite(target,
                     "SELECT quote(image_2), quote(CAST(decay_diagram AS TEXT)), quote(image_3) FROM Inspections "
                     "ORDER BY fid"),
              "X'89504E470D0A1A0A07'|'BM-drawing'|NULL\nNULL|NULL|X'FFD8FFE008'\n");
}

TEST_F(GeoPackageExportTest, RefusesTheLiveDatabase) {
    const auto before = norv::test::readBytes(database.fileName());
    // The added "." makes the path differ as text from the database's own, yet it names the same
    // file. Comparing strings would miss that and let the export replace the database.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportGeoPackage(dir / "." / "inspections.sqlite3", standardTable(), database); }),
              "Choose an output other than the live inspection database.");
    EXPECT_EQ(norv::test::readBytes(database.fileName()), before);
}

TEST_F(GeoPackageExportTest, HelpersFollowTheFormat) {
    // The 29-byte point blob: header, SRS 4326, little-endian WKB point.
    exportGeoPackage(target, tableOf({"pole_number"}, {poleRecord(1, "P1", "", 45.25, -122.5)}), database);
    // The blob has 8 bytes of header, namely "GP", a version, a flags byte and the reference
    // system as E6100000, which is 4326 in little-endian order. Then come 21 bytes of WKB: one for
    // byte order, four for the type and two doubles of eight. Longitude stands first, so -122.5
    // precedes 45.25.
    EXPECT_EQ(sqlite(target, "SELECT length(geom), hex(geom) FROM Inspections"),
              "29|47500001E610000001010000000000000000A05EC00000000000A04640\n");
    const auto point = runCommand("ogrinfo -ro -q " + shellQuote(target.string()) + " Inspections 2>&1");
    EXPECT_NE(point.output.find("POINT (-122.5 45.25)"), std::string::npos) << point.output;

    EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
    // The set holds lower-case names. "FID" and "_FID" are both taken once case is ignored, so a
    // second underscore is added; the result keeps its capitals, while the set gains "__fid" to
    // block later columns.
    std::set<std::string> used{"fid", "_fid"};
    EXPECT_EQ(uniqueColumnName(used, "FID"), "__FID");
    EXPECT_EQ(used, (std::set<std::string>{"fid", "_fid", "__fid"}));
}

// An export killed while it writes leaves its temporary (and journal); the
// next export to the same target removes them, and only names of its own
// pattern.
TEST_F(GeoPackageExportTest, TheNextExportRemovesWhatAKilledOneLeft) {
    const ExportTable table = standardTable();
    // Confirms that the export really died midway. If it had finished, the rest of the test would
    // prove nothing.
    ASSERT_TRUE(norv::test::killedWhileWriting(8192, [&] { exportGeoPackage(target, table, database); }));
    const auto left = folderContents(folder);
    ASSERT_FALSE(left.empty());
    // The prefix with its brace also rules out poles.gpkg itself: an interrupted export must not
    // have produced the target.
    for (const auto& name : left) EXPECT_TRUE(name.starts_with("poles-{")) << name;
    // Each name breaks the pattern in one respect: the first has the right stem and a GUID but
    // another extension, the second has the right extension but another stem. Both must survive
    // the clean-up.
    const std::vector<std::string> others = {"poles-{00000000-0000-4000-8000-000000000001}.sqlite",
                                             "records-{00000000-0000-4000-8000-000000000001}.gpkg"};
    for (const auto& name : others) norv::test::writeFile(folder / name, "kept");
    exportGeoPackage(target, table, database);
    std::vector<std::string> expected = others;
    expected.push_back("poles.gpkg");
    // Sorted because the folder's contents are compared as an ordered list.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderContents(folder), expected);
}

}  // namespace
