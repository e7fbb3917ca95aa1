/*
 * Checks that the decay reference loader turns CSV text into ordered rows, refuses damaged text
 * with an exact message, and gives a reference that answers queries correctly. The tests pass text
 * to loadDecayReference, directly or after readDecayReferenceText has read it from a file, and
 * compare rows, ids or query results. Dimensions and values are decimal inches in the text and
 * whole tenths in the rows, so 34.9 becomes 349, while circumferences stay whole inches. The
 * lookup and table value tests repeat their cases with cellOrder cleared, because that index may
 * not change an answer.
 */
#include "Calculator/DecayReference.h"

#include "DamagedTexts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>


namespace {

using namespace pole::decay;
using norv::test::refusalOf;

// Whole messages are compared, so new wording in the loader fails these tests. The strings stand
// at namespace scope because the refusal cases hold references to them.
const std::string unavailable = "Decay reference data unavailable.";
const std::string badHeader = "Invalid decay reference header.";
const std::string badRow = "Invalid decay reference row.";
const std::string badValues = "Invalid decay reference values.";
const std::string duplicate = "Duplicate decay reference cell.";

std::string withHeader(const std::string& rows) { return "table,low,high,a,b,value\n" + rows; }

TEST(DecayReference, LoadsRowsInFileOrder) {
    // The text mixes comments, a blank line, a trailing comma and one CR LF end, none of which may
    // leave a trace in the rows. T4 stands before T3 to show that loading does not sort.
    const auto reference = loadDecayReference(
        "# provisional\n\ntable,low,high,a,b,value\n# T1\nT1D,14,120,0,0,34.9\nT2,14,20,1,1,-\n"
        "T4,30,40,2.5,1,0.7,\nT3,40,40,2,0,3\r\n");
    // A dash means a cell without a value, so it loads as nullopt and not as 0. The dimensions 2.5
    // and 1 become 25 and 10; low may equal high, as in the T3 row.
    const std::vector<ReferenceRow> expected = {
        {"T1D", 14, 120, 0, 0, 349},
        {"T2", 14, 20, 10, 10, std::nullopt},
        {"T4", 30, 40, 25, 10, 7},
        {"T3", 40, 40, 20, 0, 30},
    };
    EXPECT_EQ(reference.rows, expected);
    EXPECT_TRUE(reference.id.starts_with("DWKS1-"));
}

TEST(DecayReference, RefusesDamagedFiles) {
    struct Case {
        std::string text;
        const std::string& message;
    };
    // Text with nothing beyond blanks, comments and the header counts as unavailable. The header
    // must match exactly: a space at either end or upper case refuses it. One trailing comma is
    // allowed, but a second one or a seventh field makes a bad row. Duplicates are judged on the
    // parsed numbers, so 20 and 20.0 are the same limit, and a dash in place of the 5 does not
    // make it another cell.
    const Case cases[] = {
        {"", unavailable},
        {"\n\n", unavailable},
        {"# only comments\n\n# and blanks\r\n", unavailable},
        {"table,low,high,a,b,value\n", unavailable},
        {"table,low,high,a,b,value\n# no rows\n", unavailable},
        {"table,low,high,a,b,value \nT2,14,20,10,10,5\n", badHeader},
        {"TABLE,LOW,HIGH,A,B,VALUE\nT2,14,20,10,10,5\n", badHeader},
        {" table,low,high,a,b,value\nT2,14,20,10,10,5\n", badHeader},
        {"T2,14,20,10,10,5\ntable,low,high,a,b,value\n", badHeader},
        {withHeader("T2,14,20,10,10\n"), badRow},
        {withHeader("T2,14,20,10,10,\n"), badRow},
        {withHeader("T2,14,20,10,10,5,,\n"), badRow},
        {withHeader("T2,14,20,10,10,5,x\n"), badRow},
        {withHeader("T2,14,20,10,10,5,\n\n,\n"), badRow},
        {withHeader("T5,14,20,10,10,5\n"), badValues},
        {withHeader("t2,14,20,10,10,5\n"), badValues},
        {withHeader("T2,14.5,20,10,10,5\n"), badValues},
        {withHeader("T2,20,14,10,10,5\n"), badValues},
        {withHeader("T2, 14,20,10,10,5\n"), badValues},
        {withHeader("T2,14,20,10,10,5.55\n"), badValues},
        {withHeader("T2,14,20,1201,10,5\n"), badValues},
        {withHeader("T2,14,20,10,10,--\n"), badValues},
        {withHeader("T2,,20,10,10,5\n"), badValues},
        {withHeader("T2,14,20,10,10,5\nT2,14,20,10,10,6\n"), duplicate},
        {withHeader("T2,14,20,10,10,5\nT2,14,20.0,10,10.0,-\n"), duplicate},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf<std::runtime_error>([&] { loadDecayReference(c.text); }), c.message) << c.text;

    norv::test::TempDir folder;
    // A missing file and a folder both read as empty text instead of throwing. The loader then
    // turns the empty text into the unavailable message, so the refusal comes from one place.
    EXPECT_EQ(readDecayReferenceText(folder / "missing.csv"), "");
    EXPECT_EQ(readDecayReferenceText(folder.path()), "");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { loadDecayReference(readDecayReferenceText(folder / "missing.csv")); }), unavailable);
}

TEST(DecayReference, AcceptsOneTrailingCommaAndBareCarriageReturns) {
    // The first row ends in comma, CR, LF: the comma is a trailing one only if the CR is not taken
    // for a seventh field. The line holding just a CR must pass as blank.
    const auto reference = loadDecayReference(withHeader("T2,14,20,10,10,5,\r\n\r\nT2,21,30,10,10,-,\n"));
    ASSERT_EQ(reference.rows.size(), 2u);
    EXPECT_EQ(reference.rows[0].value, 50);
    EXPECT_EQ(reference.rows[1].value, std::nullopt);
}

TEST(DecayReference, LineEndsDoNotChangeRowsOrId) {
    const std::string lf = "# provisional\ntable,low,high,a,b,value\nT1D,14,120,0,0,34.9\nT2,14,20,1,1,-\n";
    std::string crlf;
    // Both arms are strings because the conditional operator needs one common type.
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    norv::test::TempDir folder;
    norv::test::writeFile(folder / "lf.csv", lf);
    norv::test::writeFile(folder / "crlf.csv", crlf);

    // The equal ids depend on readDecayReferenceText evening out the line ends, since the loader
    // computes the id from the text as it receives it.
    const auto fromLf = loadDecayReference(readDecayReferenceText(folder / "lf.csv"));
    const auto fromCrlf = loadDecayReference(readDecayReferenceText(folder / "crlf.csv"));
    EXPECT_EQ(fromLf.rows, fromCrlf.rows);
    EXPECT_EQ(fromLf.id, fromCrlf.id);
    // The raw CR LF text still loads the same rows, under its own id.
    EXPECT_EQ(loadDecayReference(crlf).rows, fromLf.rows);
    EXPECT_NE(loadDecayReference(crlf).id, fromLf.id);

    // FNV-1a 64 of the LF text, computed by python3, lower-case hex without leading zeros.
    const auto python = norv::test::runCommand(
        "python3 -c 'import sys\nh=0xcbf29ce484222325\nfor c in open(sys.argv[1],\"rb\").read():\n"
        " h=((h^c)*0x100000001b3)%(1<<64)\nprint(\"DWKS1-%x\"%h,end=\"\")' " +
        norv::test::shellQuote((folder / "lf.csv").string()));
    // A missing or failing python3 stops the test here, before its output is compared as an id.
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(fromLf.id, python.output);

    std::string changed = lf;
    // This only turns "provisional" into "Provisional" inside the comment line. The rows stay the
    // same, yet the id must change, because it covers the whole text.
    changed[2] = 'P';
    EXPECT_NE(loadDecayReference(changed).id, fromLf.id);
}

TEST(DecayReference, LookupCombinesOverlappingRanges) {
    // The ranges overlap on purpose. For 1 x 1, 14 to 30 holds 4 and 20 to 40 holds 6.5, so 19
    // gives 40, 25 gives 65 and 41 gives nothing. For 2 x 1 the second range holds a dash, which
    // hides the 4 where both apply: 19 gives 40 but 25 gives nothing.
    const auto reference = loadDecayReference(withHeader(
        "T2,14,30,1,1,4\nT2,20,40,1,1,6.5\nT2,14,30,2,1,4\nT2,20,40,2,1,-\nT3,14,120,2,0,3\n"));
    struct Case {
        const char* table;
        std::int32_t circumference, a, b;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"T2", 14, 10, 10, 40},  {"T2", 19, 10, 10, 40},  {"T2", 20, 10, 10, 65}, {"T2", 25, 10, 10, 65},
        {"T2", 40, 10, 10, 65},  {"T2", 41, 10, 10, {}},  {"T2", 13, 10, 10, {}}, {"T2", 19, 20, 10, 40},
        {"T2", 25, 20, 10, {}},  {"T2", 35, 20, 10, {}},  {"T2", 25, 10, 20, {}}, {"T4", 25, 10, 10, {}},
        {"T3", 40, 20, 0, 30},   {"T3", 40, 20, 5, {}},
    };
    // Without the loader's cell order, or with rows added after loading,
    // lookups read every row and agree.
    auto unordered = reference;
    unordered.cellOrder.clear();
    auto extended = reference;
    extended.rows.push_back({"T2", 41, 41, 10, 10, 70});
    for (const auto& c : cases) {
        EXPECT_EQ(referenceLookup(reference, c.table, c.circumference, c.a, c.b), c.value)
            << c.table << " " << c.circumference << " " << c.a << "/" << c.b;
        EXPECT_EQ(referenceLookup(unordered, c.table, c.circumference, c.a, c.b), c.value) << c.table;
    }
    // The added row is missing from the cell order made at loading, so finding 70 at 41 proves
    // that the lookup notices the extra row. The older cells must still combine as before.
    EXPECT_EQ(referenceLookup(extended, "T2", 41, 10, 10), 70);
    EXPECT_EQ(referenceLookup(extended, "T2", 25, 10, 10), 65);
}

TEST(DecayReference, AvailabilityOfPendingAreas) {
    // This reference has no T3 row, so a heart rot with a 2.0 inch shell has to wait for
    // withHeart.
    const auto reference = loadDecayReference(withHeader("T2,14,120,3,1,2\nT4,14,120,4,1,3\nT1D,14,120,0,0,30\n"));
    const auto withHeart = loadDecayReference(withHeader("T3,14,120,2,0,3\n"));
    struct Case {
        const Reference& reference;
        Area area;
        bool available;
    };
    // Areas hold tenths too: {1, 30, 10} asks for the 3 x 1 cell of T2 and {2, 40, 10} for the 4 x
    // 1 cell of T4. An unknown side or kind gives false even where the dimensions match a cell.
    const Case cases[] = {
        {reference, {0, 10, 0, 2, 'E'}, true},
        {reference, {0, 70, 0, 4, 'N'}, false},  // reaches the centre at 40
        {reference, {3, 10, 0, 4, 'N'}, true},   // decided without a table
        {reference, {3, 15, 0, 4, 'N'}, true},
        {reference, {3, 20, 0, 4, 'N'}, false},  // no T3
        {reference, {3, 12, 0, 4, 'N'}, false},
        {withHeart, {3, 20, 0, 4, 'N'}, true},
        {withHeart, {3, 23, 0, 4, 'N'}, false},  // dimensions as entered
        {reference, {1, 30, 10, 4, 'W'}, true},
        {reference, {1, 21, 10, 4, 'W'}, false},
        {reference, {1, 30, 10, 4, 'X'}, false},
        {reference, {2, 40, 10, 4, 'S'}, true},
        {reference, {2, 40, 11, 4, 'S'}, false},
        {reference, {7, 40, 10, 4, 'S'}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(referenceAvailable(40, c.area, c.reference), c.available) << c.area.kind << " " << c.area.first;
}

TEST(DecayReference, OffersTableValuesThatFit) {
    // At 40 inches (radius 6.366) a 13-inch pocket width does not fit.
    const auto reference = loadDecayReference(withHeader(
        "T2,14,120,1,1,1\nT2,14,120,2,1,2\nT2,14,120,2,3,3\nT2,14,120,13,1,9\nT2,14,30,3,1,2\n"
        "T2,14,120,4,1,-\nT2,14,120,4,2,4\nT2,30,120,4,2,-\nT2,50,120,5,1,5\n"
        "T3,14,120,4.5,0,8\nT3,14,120,2,0,2\nT3,14,120,7,0,9\n"
        "T4,14,120,4,1,3\nT4,14,120,2,1,-\n"));
    struct Case {
        std::int32_t kind, index, other;
        std::vector<std::int32_t> values;
    };
    // The index selects the dimension to offer, and other is the dimension already chosen, or 0
    // for none. With a second dimension of 30, kind 1 offers only 20, from the 2 x 3 cell. Kind 3
    // offers 10 and 15 although T3 has no such rows.
    const Case cases[] = {
        {1, 0, 0, {10, 20}},          // 40,10 and 40,20 hold "-"; 130 is too wide; 30 and 50 out of range
        {1, 1, 0, {10, 30}},
        {1, 0, 30, {20}},
        {1, 1, 20, {10, 30}},
        {1, 2, 0, {}},
        {3, 0, 0, {10, 15, 20, 45}},  // 7.0 inches is not less than the radius
        {3, 1, 0, {}},
        {2, 0, 0, {40}},
        {2, 1, 40, {10}},
        {2, 1, 20, {}},
        {0, 0, 0, {}},
        {9, 0, 0, {}},
    };
    auto unordered = reference;
    unordered.cellOrder.clear();
    for (const auto& c : cases) {
        EXPECT_EQ(tableValues(40, c.kind, c.index, c.other, reference), c.values)
            << c.kind << " " << c.index << " " << c.other;
        EXPECT_EQ(tableValues(40, c.kind, c.index, c.other, unordered), c.values) << c.kind << " " << c.index;
    }
    // At 14 inches (radius 2.228) the heart-rot shells 1.0, 1.5 and 2.0 fit, 4.5 does not.
    EXPECT_EQ(tableValues(14, 3, 0, 0, reference), (std::vector<std::int32_t>{10, 15, 20}));
}

// Truncated and mutated files either load or give one of the five
// messages; AddressSanitizer watches the parsing.
TEST(DecayReference, MutatedFilesLoadOrRefuseCleanly) {
    const std::string valid = "# v1\ntable,low,high,a,b,value\nT1D,14,120,0,0,34.9\nT2,14,20,1,1,-\nT3,14,40,2.5,0,3\n";
    // These are characters that matter to the format, plus a byte that never occurs in valid
    // UTF-8.
    const std::string alphabet = "0123456789,.-#\r\nT \xff";
    for (const auto& text : norv::test::damagedTexts(valid, alphabet, 11)) {
        try {
            const auto reference = loadDecayReference(text);
            // Some damage leaves a loadable file, so no particular rows are expected, only what
            // holds for every loaded reference: at least one row, and no reversed range.
            EXPECT_FALSE(reference.rows.empty());
            for (const auto& row : reference.rows) EXPECT_LE(row.low, row.high);
        } catch (const std::runtime_error& error) {
            // Only runtime_error is caught. A std::out_of_range escaping from number parsing is a
            // logic_error, so it would fail the test.
            const std::string message = error.what();
            EXPECT_TRUE(message == unavailable || message == badHeader || message == badRow || message == badValues ||
                        message == duplicate)
                << text;
        }
    }
}

}  // namespace
