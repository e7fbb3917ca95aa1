/*
 * Follows circumference references from CSV text to a screening verdict, along with the other
 * reference sets in the database. The loader tests write a file into a temporary folder and check
 * the rows, the version or the refusal that comes back. The store tests give ReferenceStore a
 * fixture database, add sets through it or by SQL, and compare its answers and the tables with
 * fixed values. A new database already holds six sets, so the first one added gets id 7, and later
 * ids and counts rest on that. Refusals are compared as text, where "(no error)" means nothing was
 * thrown.
 */
#include "Records/ReferenceData.h"
#include "Records/ReferenceStore.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using norv::test::refusalOf;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::StoreFixture;
using norv::test::TempDir;
using norv::test::writeFile;

// Ends with its newline, so header + row is a complete file. The trailing space case cuts that
// last character off to put a space before it.
const std::string header =
    "species,class,height_ft,six_foot_min_hundredths,top_min_hundredths,groundline_depth_hundredths_ft,table,"
    "pdf_page,source\n";
// Lengths are whole hundredths: 3800 is 38.00 in at six feet, 1900 is 19.00 in at the top, and 600
// is a groundline depth of 6.00 ft. The height, 40, is in whole feet.
const std::string row = "SP,2,40,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf\n";

// Writes to the same file name each time, so one TempDir can serve many cases and the file on disk
// is the one loaded last. The version test relies on this when it hashes that file itself.
pole::CircumferenceReferenceSet load(const TempDir& dir, const std::string& content) {
    writeFile(dir / "circumference-v1.csv", content);
    return pole::loadCircumferenceReferences(dir / "circumference-v1.csv");
}

// Rules that share a message can't be told apart by the text alone, so each case carries a name
// that is printed when its comparison fails.
TEST(CircumferenceLoader, RefusesEachBadFileWithItsMessage) {
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    // For cells that parse but hold a value outside the accepted ones, or values that contradict
    // each other, such as a six-foot minimum of 1800 under a top minimum of 1900.
    const std::string unsupported = "Unsupported circumference reference row.";
    // For numeric cells that aren't plain positive whole numbers: " 5", "0" and "40.0" all end
    // here rather than at the range checks.
    const std::string number = "Invalid circumference reference number.";
    // Takes the row without its newline and adds it, so a case shows just the cells it is about.
    auto with = [](std::string line) { return header + line + "\n"; };
    // Blank lines are skipped after the header but refused before it. Depth is in hundredths of a
    // foot, so 2000 on a 20 ft pole equals the full height, and equality is already refused. The
    // duplicate differs from the first row in its source alone, so a second accepted source
    // doesn't make a row distinct.
    const std::vector<Case> cases = {
        {"good", header + row, "(no error)"},
        {"crlf", "species,class,height_ft,six_foot_min_hundredths,top_min_hundredths,groundline_depth_hundredths_ft,"
                 "table,pdf_page,source\r\n" + std::string("SP,2,40,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf\r\n"),
         "(no error)"},
        {"blank lines", header + "\n\n" + row + "\n", "(no error)"},
        {"empty file", "", "Invalid circumference CSV header."},
        {"empty first line", "\n" + header + row, "Invalid circumference CSV header."},
        {"header trailing space", header.substr(0, header.size() - 1) + " \n" + row, "Invalid circumference CSV header."},
        {"header only", header, "Empty circumference reference CSV."},
        {"eight cells", with("SP,2,40,3800,1900,600,3,12"), "Invalid circumference CSV row."},
        {"trailing comma", with("SP,2,40,3800,1900,600,3,12,"), "Invalid circumference CSV row."},
        {"ten cells", with("SP,2,40,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf,x"), "Invalid circumference CSV row."},
        {"leading space", with("SP,2, 5,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), number},
        {"zero", with("SP,2,40,3800,1900,600,3,0,UEP_Bulletin_1728F-700.pdf"), number},
        {"decimal", with("SP,2,40.0,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), number},
        {"height 22", with("SP,2,22,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"height 130", with("SP,2,130,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"class 8", with("SP,8,40,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"species sp", with("sp,2,40,3800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"six below top", with("SP,2,40,1800,1900,600,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"table 10", with("SP,2,40,3800,1900,600,10,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"page 49", with("SP,2,40,3800,1900,600,3,49,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"depth at height", with("SP,H1,20,3800,1900,2000,3,12,UEP_Bulletin_1728F-700.pdf"), unsupported},
        {"other source", with("SP,2,40,3800,1900,600,3,12,bulletin.pdf"), unsupported},
        {"duplicate by source", header + row + "SP,2,40,3800,1900,600,3,12,REA-Bulletin-1728F-700_1993.pdf\n",
         "Duplicate circumference reference row."},
    };
    TempDir dir;
    for (const auto& c : cases) EXPECT_EQ(refusalOf<std::runtime_error>([&] { load(dir, c.content); }), c.error) << c.name;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::loadCircumferenceReferences(dir / "absent.csv"); }),
              "Cannot open circumference reference CSV.");
}

TEST(CircumferenceLoader, SizeLimitIsOneMillionBytes) {
    TempDir dir;
    std::string content = header + row;
    // Pads with newlines, which the loader skips as blank lines, so the size reaches exactly
    // 1000000 bytes while the row count stays at one. The limit itself is accepted and one byte
    // more is refused.
    content += std::string(1000000 - content.size(), '\n');
    EXPECT_EQ(load(dir, content).rows.size(), 1u);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { load(dir, content + "\n"); }), "Circumference reference CSV too large.");
}

TEST(CircumferenceLoader, VersionIsTheFnv1aOfTheFile) {
    TempDir dir;
    const std::string content = header + row + "DF,H1,125,11000,2900,1200,4,13,REA-Bulletin-1728F-700_1993.pdf\n";
    const auto set = load(dir, content);
    ASSERT_EQ(set.rows.size(), 2u);
    // The source is the third member of the struct but the last cell of the CSV row, so this also
    // pins how the cells are mapped to the members.
    EXPECT_EQ(set.rows[1], (pole::CircumferenceReference{"DF", "H1", "REA-Bulletin-1728F-700_1993.pdf", 125, 11000,
                                                         2900, 1200, 4, 13}));
    // Python works the hash out on its own from the bytes on disk, so a slip in the C++ arithmetic
    // can't hide in the expected value. Its integers don't overflow, so the mask cuts each product
    // back to 64 bits. The file must still hold the content loaded above.
    const auto python = runCommand(
        "python3 -c 'import sys\nh=0xcbf29ce484222325\nfor b in open(sys.argv[1],\"rb\").read():\n"
        " h=((h^b)*0x100000001b3)&0xffffffffffffffff\nprint(h)' " +
        shellQuote((dir / "circumference-v1.csv").string()));
    ASSERT_EQ(python.exitCode, 0);
    // The version ends in the hash as a decimal number. Python's print adds a newline, so one is
    // added to the version before comparing.
    EXPECT_EQ(set.version + "\n", "usda-local-v1-" + python.output);
    EXPECT_EQ(load(dir, content).version, set.version);
    // A trailing blank line leaves the rows as they were but changes the version, because the hash
    // covers the bytes of the file and not the parsed rows.
    EXPECT_NE(load(dir, content + "\n").version, set.version);
}

TEST(CircumferenceLoader, ShippedFileLoadsWithTheSameVersionEachTime) {
    const auto shipped = norv::test::sourceDir() / "assets" / "reference-data" / "circumference-v1.csv";
    ASSERT_TRUE(std::filesystem::exists(shipped));
    // Tries the load first, because the refusal text decides what can be checked. Any refusal
    // other than the one for a file without rows fails the test.
    const auto first = refusalOf<std::runtime_error>([&] { pole::loadCircumferenceReferences(shipped); });
    if (first == "(no error)") {
        EXPECT_EQ(pole::loadCircumferenceReferences(shipped).version,
                  pole::loadCircumferenceReferences(shipped).version);
    } else {
        // The file ships without rows until they are transcribed and checked.
        EXPECT_EQ(first, "Empty circumference reference CSV.");
    }
}

TEST(ReferenceStore, InstallingTheSameSetTwiceWritesItOnce) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    TempDir dir;
    const auto set = load(dir, header + row);
    references.installCircumferenceReferences(set);
    references.installCircumferenceReferences(set);
    // One set after two installs shows that the second call recognised the first. Without that,
    // each install of an unchanged file would add another set.
    EXPECT_EQ(f.query("SELECT count(*) FROM reference_sets WHERE category='circumference_advisory'"), "1\n");
    EXPECT_EQ(f.query("SELECT * FROM circumference_references"),
              "7|SP|2|40|3800|1900|600|3|12|UEP_Bulletin_1728F-700.pdf\n");
    // Takes the rows away but leaves their entry in reference_sets, so the next install meets a
    // set it has already recorded whose contents are gone.
    f.query("DELETE FROM circumference_references");
    references.installCircumferenceReferences(set);  // a differing row count is rewritten
    EXPECT_EQ(f.query("SELECT count(*) FROM circumference_references"), "1\n");
}

TEST(ReferenceStore, ScreeningUsesTheNewestAdvisorySet) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    TempDir dir;
    // Both heights come from one file and so land in one set. They differ in groundline depth, 600
    // against 650, which leads to quite different ranges below.
    references.installCircumferenceReferences(
        load(dir, header + row + "SP,2,45,3800,1900,650,3,12,UEP_Bulletin_1728F-700.pdf\n"));
    auto record = norv::test::completable({});
    record.fields["class"] = "2";
    // A status of 1 means inside the range, 2 outside it and 0 that no check was possible. An
    // empty message means that only the status is compared.
    struct Case {
        std::string height, original;
        int status;
        std::string message;
    };
    const std::string unavailable = "Circumference check unavailable for species SP, class 2, height ";
    // For 40 ft the bounds are 98% and 120% of the six-foot 38.00 in: 3800 * 0.98 = 3724 and 3800
    // * 1.2 = 4560. The upper bound is inclusive, so 45.6 passes and 45.61 doesn't; at 45 ft the
    // lower bound of 19.00 passes too. Height is matched as text, so "40.0" finds no reference
    // although "40" does, and an empty measurement gives the same unavailable answer.
    const std::vector<Case> cases = {
        {"40", "40", 1,
         "Within groundline circumference entry screening range. Species SP, class 2, height 40 ft: entered 40.00 in; "
         "reference 37.24-45.60 in.\n\nSource: USDA RUS Bulletin 1728F-700"},
        {"40", "37.23", 2,
         "Circumference entered is out of range for groundline entry screening. Species SP, class 2, height 40 ft: "
         "entered 37.23 in; reference 37.24-45.60 in.\n\nSource: USDA RUS Bulletin 1728F-700"},
        {"40", "45.6", 1, ""},
        {"40", "45.61", 2, ""},
        // Depth 650: lower = top 19.00, upper = ceil(1900 + (4560 - 1900) * 45 / 39) = 4970.
        {"45", "19", 1,
         "Within groundline circumference entry screening range. Species SP, class 2, height 45 ft: entered 19.00 in; "
         "reference 19.00-49.70 in.\n\nSource: USDA RUS Bulletin 1728F-700"},
        {"45", "18.99", 2, ""},
        {"40.0", "40", 0, unavailable + "40.0 ft. No matching published reference is installed; no range was "
                                        "inferred. You may continue."},
        {"40", "", 0, unavailable + "40 ft. No matching published reference is installed; no range was inferred. "
                                    "You may continue."},
    };
    for (const auto& c : cases) {
        record.fields["height"] = c.height;
        record.fields["original"] = c.original;
        const auto check = references.checkCircumference(record);
        EXPECT_EQ(check.status, c.status) << c.height << " " << c.original;
        if (!c.message.empty()) {
            EXPECT_EQ(check.message, c.message);
        }
    }
}

TEST(ReferenceStore, FormatHundredths) {
    // Two decimals and a leading zero are kept even where they add nothing: 700 gives 7.00, and 99
    // gives 0.99.
    for (const auto& [value, text] : std::vector<std::pair<long long, std::string>>{
             {3505, "35.05"}, {700, "7.00"}, {0, "0.00"}, {4560, "45.60"}, {99, "0.99"}})
        EXPECT_EQ(pole::formatHundredths(value), text);
}

TEST(ReferenceStore, GroundlineMinimumComesFromVerifiedDimensions) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    auto record = norv::test::completable({});
    // A new database has no verified groundline dimensions, so the check has to say so before any
    // rows are added.
    EXPECT_EQ(references.groundlineReference(record).message,
              "Dimensional validation unavailable: no verified groundline measurement reference installed.");
    // The minimums are hundredths of an inch, 30.00 for the provisional set and 40.00 for the
    // verified one. A measurement of 39.99 would pass the first, so its status of 2 below shows
    // that the second was used. The fixed ids 50 and 51 keep clear of those already taken.
    f.query("INSERT INTO reference_sets VALUES(50,'dimensions','d-1','Survey','Provisional');"
            "INSERT INTO pole_dimensions VALUES(50,'SP','4','40','Groundline',3000);"
            "INSERT INTO reference_sets VALUES(51,'dimensions','d-2','Survey','Verified');"
            "INSERT INTO pole_dimensions VALUES(51,'SP','4','40','Groundline',4000);");
    for (const auto& [original, status] : std::vector<std::pair<std::string, int>>{{"40", 1}, {"39.99", 2}, {"x", 0}}) {
        record.fields["original"] = original;
        const auto check = references.groundlineReference(record);
        EXPECT_EQ(check.status, status) << original;
        if (status) {
            EXPECT_EQ(check.message, "Groundline reference: Survey; version d-2");
        }
    }
}

TEST(ReferenceStore, BrandCatalogsBecomeNewSetsOnlyWhenChanged) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    pole::config::BrandCatalog species{"species", "Supplier list", "3", {{"SP", "Southern Pine"}, {"DF", "Fir"}}};
    pole::config::BrandCatalog treatment{"preservative", "Plant", "1", {{"CCA", "Copper"}}};
    // Importing the same two catalogs twice must leave just sets 7 and 8. The stored version joins
    // the catalog's version and the set's id, so version 3 stored as set 7 becomes asset:3:7.
    references.importBrandCatalogs({species, treatment});
    references.importBrandCatalogs({species, treatment});
    EXPECT_EQ(f.query("SELECT id,category,version,provenance,verification FROM reference_sets WHERE id>6"),
              "7|species|asset:3:7|SpeciesBrands.xml; supplied source: Supplier list; customer supplied, not "
              "independently verified|Provisional\n"
              "8|preservative|asset:1:8|TreatBrands.xml; supplied source: Plant; customer supplied, not "
              "independently verified|Provisional\n");
    EXPECT_EQ(references.referenceValues("species"),
              (std::vector<std::pair<std::string, std::string>>{{"SP", "Southern Pine"}, {"DF", "Fir"}}));

    // Four variants of the first catalog, each with one thing changed: a label, the order, the
    // source or the version. The first three keep version 3, so they become new sets only if the
    // import compares more than the version number.
    auto relabelled = species;
    relabelled.brands[1].name = "Douglas Fir";
    auto reordered = species;
    std::swap(reordered.brands[0], reordered.brands[1]);
    auto resourced = species;
    resourced.source = "Other";
    auto reversioned = species;
    reversioned.version = "4";
    // Ids 7 and 8 are taken, so the four variants must get 9 to 12, one set for each call.
    int expectedId = 9;
    for (const auto& changed : {relabelled, reordered, resourced, reversioned}) {
        references.importBrandCatalogs({changed});
        // With max(id), SQLite takes the bare version column from the row that holds the maximum,
        // so both values describe the newest set.
        EXPECT_EQ(f.query("SELECT max(id),version FROM reference_sets"),
                  std::to_string(expectedId) + "|asset:" + changed.version + ":" + std::to_string(expectedId) + "\n");
        ++expectedId;
    }

    auto empty = treatment;
    empty.brands.clear();
    // The bad catalog comes second in both refused calls, so a valid one stands ahead of it and
    // could have been written first. The final count of 12 is the six original sets, the two first
    // imports and the four variants.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { references.importBrandCatalogs({species, empty}); }), "Invalid brand catalog.");
    auto wrongKind = species;
    wrongKind.kind = "class";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { references.importBrandCatalogs({relabelled, wrongKind}); }), "Invalid brand catalog.");
    EXPECT_EQ(f.query("SELECT count(*) FROM reference_sets"), "12\n");  // nothing of a refused call is kept
}

TEST(ReferenceStore, CodeListsReadTheNewestSet) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    // Class has codes but no pairs of code and name, so referenceValues is empty where
    // referenceCodes lists 16.
    EXPECT_TRUE(references.referenceValues("class").empty());
    EXPECT_EQ(references.referenceCodes("class").size(), 16u);
    EXPECT_EQ(references.referenceCodes("construction").size(), 27u);  // the second construction set
    EXPECT_EQ(references.referenceCodes("construction").front(), "A1");
    // No circumference set has been installed in this database, and a category without a set gives
    // an empty list rather than an error.
    EXPECT_TRUE(references.referenceCodes("circumference_advisory").empty());
    EXPECT_EQ(references.referenceValues("preservative").back(), (std::pair<std::string, std::string>{"X", "Historical/Unknown"}));
}

// The lists keep the order their reference rows were given in, not text
// order ("100" before "20", "0" before "00").
TEST(ReferenceStore, CodeListsKeepTheReferenceOrder) {
    StoreFixture f;
    pole::ReferenceStore references(f.db());
    std::vector<std::string> heights;
    // From 20 to 140 in steps of 5 makes 25 heights, held as strings because codes are text.
    for (int height = 20; height <= 140; height += 5) heights.push_back(std::to_string(height));
    EXPECT_EQ(references.referenceCodes("height"), heights);
    // Codes have to stay text: as numbers, 0, 00 and 000 would be one value.
    EXPECT_EQ(references.referenceCodes("class"),
              (std::vector<std::string>{"8", "7", "6", "5", "4", "3", "2", "1", "0", "00", "000", "H1", "H2", "H3",
                                        "H4", "H5"}));
    EXPECT_EQ(references.referenceCodes("species"), (std::vector<std::string>{"SP", "WC", "DF", "LP"}));
}

}  // namespace
