/*
 * Checks how inspection records become the text table that the exporters write. formatNumber is
 * tested first, as it turns numbers into cell text, including infinities and the several kinds of
 * NaN. The exportRows tests then cover which records are kept, their order, the value behind each
 * source key and the text built from construction codes. The rows and the inspections of a table
 * run in parallel, and the exporters rely on that to find the record behind a row.
 */
#include "Reports/ExportRows.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace pole::exports;
using norv::test::exportDefinition;
using norv::test::poleRecord;

// Sets sign, quiet bit and payload of a NaN exactly, which arithmetic or a literal would not
// guarantee.
double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// Seventeen significant digits are enough to read any double back unchanged, at the price of
// showing its binary rounding: 0.1 becomes 0.10000000000000001, while 46.5 is exact and stays
// short. A missing number gives an empty text, which differs from zero, and negative zero keeps
// its sign.
TEST(FormatNumber, WritesSeventeenDigitsAndTheSpecialSpellings) {
    struct Case {
        std::optional<double> value;
        std::string expected;
    };
    // The NaN spellings depend on the bits. 7FF8... has the top fraction bit set and is quiet;
    // 7FF0...01 and FFF4... have it clear with other fraction bits set, so they are signaling.
    // Only the negative quiet NaN with no further bits reads "-nan(ind)"; one more bit, as in
    // FFF8...01, makes it "-nan".
    const Case cases[] = {
        {std::nullopt, ""},
        {46.5, "46.5"},
        {0.1, "0.10000000000000001"},
        {40.123456789, "40.123456789000002"},
        {-97.5, "-97.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {12.0, "12"},
        {1e20, "1e+20"},
        {1e-5, "1.0000000000000001e-05"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {fromBits(0x7FF8000000000000u), "nan"},
        {fromBits(0x7FF8000000000001u), "nan"},
        {fromBits(0xFFF8000000000000u), "-nan(ind)"},
        {fromBits(0xFFF8000000000001u), "-nan"},
        {fromBits(0x7FF0000000000001u), "nan(snan)"},
        {fromBits(0xFFF4000000000000u), "-nan(snan)"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.expected);
}

TEST(FormatNumber, FiniteValuesMatchPrintfSeventeenDigits) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<double> values;
    std::string arguments;
    while (values.size() < 300) {
        // Random bits spread the values over the whole exponent range, very small and very large
        // numbers included. Patterns for infinity and NaN are skipped, since the test above fixes
        // their spelling.
        const double value = fromBits(random());
        if (!std::isfinite(value)) continue;
        values.push_back(value);
        arguments += " " + formatNumber(value);  // read back by Python, printed with %.17g
    }
    // The numbers hold only digits, signs, points and the letter e, so they can stand in the shell
    // command unquoted. Python prints one per line, which is why the expected text ends each with
    // a newline.
    const auto result = norv::test::runCommand(
        "/usr/bin/python3 -c 'import sys\nfor a in sys.argv[1:]: print(\"%.17g\" % float(a))'" + arguments);
    ASSERT_EQ(result.exitCode, 0);
    std::string expected;
    for (const double value : values) expected += formatNumber(value) + "\n";
    EXPECT_EQ(result.output, expected);
}

// The ids arrive as 7, 4, 3, 5 and must leave as 3, 4, 5, 7. Unless the definition asks for
// "saved" records, the draft with id 4 stays in and is written with its status.
TEST(ExportRows, KeepsSavedRecordsInIdOrder) {
    auto draft = poleRecord(4, "P4", "", 0, 0);
    draft.status = pole::InspectionStatus::Draft;
    const std::vector<pole::Inspection> records{poleRecord(7, "P7", "", 0, 0), draft, poleRecord(3, "P3", "", 0, 0),
                                                poleRecord(5, "P5", "", 0, 0)};
    auto definition = exportDefinition(excelFormat, {{"pole_number", "Pole"}, {"status", "Status"}});

    const ExportTable all = exportRows(records, definition);
    EXPECT_EQ(all.header, (std::vector<std::string>{"Pole", "Status"}));
    EXPECT_EQ(all.rows, (std::vector<std::vector<std::string>>{
                            {"P3", "Completed"}, {"P4", "Draft"}, {"P5", "Completed"}, {"P7", "Completed"}}));
    ASSERT_EQ(all.inspections.size(), 4u);
    // The inspections are sorted along with the rows, so index 1 is record 4 in both.
    EXPECT_EQ(all.inspections[1].id, 4);

    definition.records = "saved";
    definition.name = "Poles";
    const ExportTable saved = exportRows(records, definition);
    EXPECT_EQ(saved.name, "Poles");
    EXPECT_EQ(saved.rows,
              (std::vector<std::vector<std::string>>{{"P3", "Completed"}, {"P5", "Completed"}, {"P7", "Completed"}}));

    // With the draft filtered out nothing remains, yet the header keeps both columns, so an
    // exporter can still write an empty table.
    const ExportTable none = exportRows({draft}, definition);
    EXPECT_EQ(none.header.size(), 2u);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.inspections.empty());
}

// Guards against sorting rows and records separately. Ids 1 to 500 are shuffled with a fixed seed,
// and afterwards row i must hold id i + 1 and pole number P(i + 1), matching the inspection at the
// same index.
TEST(ExportRows, EachRowComesFromItsRecordAfterSorting) {
    std::vector<pole::Inspection> records;
    for (int id = 1; id <= 500; ++id) records.push_back(poleRecord(id, "P" + std::to_string(id), "", 0, 0));
    std::shuffle(records.begin(), records.end(), std::mt19937(5));
    const ExportTable table =
        exportRows(records, exportDefinition(excelFormat, {{"record_id", "Id"}, {"pole_number", "Pole"}}));
    ASSERT_EQ(table.rows.size(), 500u);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        EXPECT_EQ(table.inspections[i].id, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(table.rows[i], (std::vector<std::string>{std::to_string(i + 1), "P" + std::to_string(i + 1)}));
    }
}

pole::Inspection fullRecord() {
    pole::Inspection record = poleRecord(-12, "P-9", "REJECT", 40.123456789, -97.5);
    record.uuid = "{0A0B}";
    record.created_local = "2024-05-06T07:08:09.000";
    // Aggregate initialisation goes by position, so reordering the header's members would silently
    // move these values to other columns. Only the first of the three numbers is set, which lets
    // one record show a township and leave range and section empty.
    record.header = {"Cust", "Pat",        "Sunny 70F",  "M-1", "Ridge Rd", "J-7",
                     12,     std::nullopt, std::nullopt, "N",   "W",        "E"};
    record.notes = "Cracked & split";
    // The construction order names X9, which is not among the record's codes, and omits B5, which
    // is. Both differences show in the expected construction text.
    record.fields = {{"transformers", "2"},
                     {"reading1", "25"},
                     {"effective_basis", "manual"},
                     {"vintage", "1978"},
                     {"estimated", "1"},
                     {"species", "SP"},
                     {"preservative", "PENTA"},
                     {"class", "3"},
                     {"height", "40"},
                     {"original", "38"},
                     {"effective", "36"},
                     {"decay_this", "A"},
                     {"decay_last", "B"},
                     {"previous_treatment", "C"},
                     {"disposition", "REJECT"},
                     {"internal_treat", "Y"},
                     {"boron_count", "2"},
                     {"tamblex_count", "1"},
                     {"clearance", "OK"},
                     {"ground_wire", "Y"},
                     {"ground_rods", "1"},
                     {"guy_markers", "2"},
                     {"EDM", "120"},
                     {"construction_mode", "codes"},
                     {"construction_order", "C2, A1, X9"}};
    record.construction_codes = {"A1", "B5", "C2"};
    record.inspection_methods = {"Visual", "Sound & Bore"};
    // The gps member must hold a value before it is dereferenced; poleRecord has filled it from
    // the coordinates above.
    record.gps->dateTimeUtc = "2024-05-06T12:00:00Z";
    record.gps->horizontalAccuracy = 2.5;
    record.gps->positionSource = 1;
    record.gps->satellitesUsed = 9;
    record.gps->fixQuality = 2;
    record.gps->accuracyMethod = 3;
    // The arrays count from 0 and the source keys from 1, so this element is read as ext_int_5 and
    // ext_text[2] as ext_text_3.
    record.ext_int[4] = -5;
    record.ext_float[0] = 0.1;
    record.ext_text[2] = "free text";
    // Three states are exported: true as "1", false as "0", and the flags left unset, such as
    // ext_bool_2, as an empty text.
    record.ext_bool[0] = true;
    record.ext_bool[4] = false;
    return record;
}

TEST(ExportRows, WritesEachSourceKeysValue) {
    struct Case {
        std::string source;
        std::string full;        // the record of fullRecord()
        std::string withoutGps;  // the same record with no position and no header numbers
    };
    // Some values are assembled. Township joins 12 and "N" to "12N", but range is empty because
    // its direction "W" has no number. Construction takes C2 and A1 from the stored order, drops
    // the unselected X9 and appends the unlisted B5. The inspection methods come out
    // alphabetically.
    const Case cases[] = {
        {"record_id", "-12", "-12"},
        {"uuid", "{0A0B}", "{0A0B}"},
        {"status", "Completed", "Completed"},
        {"inspection_datetime", "2024-05-06T07:08:09.000", "2024-05-06T07:08:09.000"},
        {"customer", "Cust", "Cust"},
        {"inspector", "Pat", "Pat"},
        {"weather", "Sunny 70F", "Sunny 70F"},
        {"job_number", "J-7", "J-7"},
        {"map_number", "M-1", "M-1"},
        {"location", "Ridge Rd", "Ridge Rd"},
        {"side", "E", "E"},
        {"township", "12N", ""},
        {"range", "", ""},
        {"section", "", ""},
        {"pole_number", "P-9", "P-9"},
        {"notes", "Cracked & split", "Cracked & split"},
        {"construction", "C2, A1, B5", "C2, A1, B5"},
        {"inspection_methods", "Sound & Bore, Visual", "Sound & Bore, Visual"},
        {"transformers", "2", "2"},
        {"resistance", "25", "25"},
        {"effective_basis", "manual", "manual"},
        {"vintage", "1978", "1978"},
        {"disposition", "REJECT", "REJECT"},
        {"guy_markers", "2", "2"},
        {"EDM", "120", "120"},
        {"longitude", "-97.5", ""},
        {"latitude", "40.123456789000002", ""},
        {"gps_datetime_utc", "2024-05-06T12:00:00Z", ""},
        {"gps_horizontal_accuracy", "2.5", ""},
        {"gps_hdop", "", ""},
        {"gps_fix_quality", "2", ""},
        {"gps_satellites_used", "9", ""},
        {"gps_position_source", "1", ""},
        {"gps_accuracy_method", "3", ""},
        {"ext_int_5", "-5", "-5"},
        {"ext_int_1", "", ""},
        {"ext_float_1", "0.10000000000000001", "0.10000000000000001"},
        {"ext_text_3", "free text", "free text"},
        {"ext_bool_1", "1", "1"},
        {"ext_bool_5", "0", "0"},
        {"ext_bool_2", "", ""},
        {"decay_diagram", "", ""},
        {"image_1", "", ""},
    };
    pole::exports::ExportDefinition definition;
    definition.format = accessFormat;
    // The columns are added in the order of the cases, so cell k of a row belongs to case k.
    for (const Case& c : cases) definition.fields.push_back({c.source, "col " + c.source, 22});
    pole::Inspection full = fullRecord();
    // The record names a photo file, yet the image_1 cell must stay empty: the row carries no text
    // for images, and the exporters fetch them from the record itself.
    full.fields["photo1"] = "/media/1/a.jpg";
    pole::Inspection bare = full;
    // Bare is copied from the finished full record, so the two differ only in position and
    // township number. Cells that change between the tables can depend on nothing else.
    bare.gps.reset();
    bare.header.township.reset();

    const ExportTable table = exportRows({full}, definition);
    const ExportTable withoutGps = exportRows({bare}, definition);
    ASSERT_EQ(table.rows.size(), 1u);
    // Stops before the loop indexes the row, should the column count differ.
    ASSERT_EQ(table.rows[0].size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(table.rows[0][k], cases[k].full) << cases[k].source;
        EXPECT_EQ(withoutGps.rows[0][k], cases[k].withoutGps) << cases[k].source;
    }
}

TEST(ExportRows, ConstructionTextFollowsTheSelection) {
    struct Case {
        pole::FieldMap fields;
        std::set<std::string> codes;
        std::string expected;
    };
    // In manual mode the typed text is written as it stands. The "Manual" case has no typed text
    // and follows its order list, B2 before A1. In " A1 ,A1, Z" the blanks are trimmed, the repeat
    // is dropped and Z goes because it is not selected, which leaves "A1". With no codes at all
    // the order field is passed through as free text, and with no order the codes are written
    // sorted.
    const Case cases[] = {
        {{{"construction_mode", "manual"}, {"construction_manual", "MANUAL 1"}}, {"A1"}, "MANUAL 1"},
        {{{"construction_mode", "Manual"}, {"construction_order", "B2,A1"}}, {"A1", "B2"}, "B2, A1"},
        {{{"construction_order", " A1 ,A1, Z"}}, {"A1"}, "A1"},
        {{{"construction_order", "old free text"}}, {}, "old free text"},
        {{}, {"C3", "A1"}, "A1, C3"},
        {{}, {}, ""},
    };
    const auto definition = exportDefinition(excelFormat, {{"construction", "C"}});
    for (const Case& c : cases) {
        pole::Inspection record;
        record.fields = c.fields;
        record.construction_codes = c.codes;
        EXPECT_EQ(exportRows({record}, definition).rows.at(0).at(0), c.expected);
    }
}

}  // namespace
