/*
 * Exercises the in-memory record model without opening a store: each test builds its own values,
 * calls the model and compares the result with literals or, for the field map, with a std::map put
 * through the same steps. No state passes between tests, so they can run in any order. Within a
 * test the order often matters, because one object is changed step by step and checked after each
 * step. Most rules are written as tables of cases, with accepted and refused values side by side.
 */
#include "RecordFields.h"
#include "Records/ColumnGroups.h"
#include "Records/ConstructionEntry.h"
#include "Records/DecaySignature.h"
#include "Records/Inspection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <stdexcept>

namespace {

using norv::test::fieldCount;
using norv::test::fieldOf;
using pole::Inspection;

TEST(Inspection, DefaultsOfANewRecord) {
    const Inspection record;
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.status, pole::InspectionStatus::Draft);
    EXPECT_EQ(record.header.customer, "Wrenholt Electric Cooperative");
    EXPECT_EQ(record.header.township_direction, "N");
    EXPECT_EQ(record.header.range_direction, "W");
    EXPECT_FALSE(record.gps.has_value());
    EXPECT_EQ(fieldCount(record.fields), 0u);
    // One set slot among the four kinds is enough to fail its index.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(record.ext_int[i] || record.ext_float[i] || record.ext_text[i] || record.ext_bool[i]);
    }
}

TEST(Inspection, FieldTextNeverInsertsAKey) {
    Inspection record;
    record.fields["species"] = "SP";
    record.fields["vintage"] = "";
    EXPECT_EQ(pole::inspectionFieldText(record, "species"), "SP");
    EXPECT_EQ(pole::inspectionFieldText(record, std::string("vintage")), "");
    // A missing key and a key stored as empty both read as "", so the text alone cannot tell them
    // apart.
    EXPECT_EQ(pole::inspectionFieldText(record, "class"), "");
    EXPECT_EQ(pole::inspectionFieldText(record, "not_a_key"), "");
    // Still two entries: a lookup through operator[] would have added "class" and "not_a_key" and
    // made it four.
    EXPECT_EQ(fieldCount(record.fields), 2u);
}

// The field map behaves as a std::map of the same operations: keys unique,
// iterated in ascending byte order (capitals and bytes above 0x7F included),
// lookups never inserting, only assignment replacing a value.
TEST(Inspection, FieldMapMatchesAStdMap) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Copies either map into a vector of pairs, so that comparing two results checks iteration
    // order as well as content.
    const auto entriesOf = [](const auto& map) { return Entries(map.begin(), map.end()); };
    pole::FieldMap fields;
    std::map<std::string, std::string> oracle;
    const auto same = [&] { return entriesOf(fields) == entriesOf(oracle); };
    // "class" comes twice, so seven assignments leave six keys.
    for (const char* key : {"vintage", "EDM", "\xC3\xA9t\xC3\xA9", "class", "a", "species", "class"}) {
        fields[key] = key;
        oracle[key] = key;
    }
    EXPECT_TRUE(same());
    EXPECT_EQ(fieldCount(fields), 6u);
    EXPECT_EQ(fields.begin()->first, "EDM");
    // The byte 0xC3 sorts after "vintage" only if bytes compare as unsigned; as signed chars they
    // would put this key first.
    EXPECT_EQ(std::prev(fields.end())->first, "\xC3\xA9t\xC3\xA9");

    // Indexing a key that exists must return its value, not reset it.
    EXPECT_EQ(fields["class"], "class");
    const auto [assigned, added] = fields.insert_or_assign("class", "4");
    // The flag is false when a value was replaced and true when the key is new, as with "height"
    // below.
    EXPECT_FALSE(added);
    EXPECT_EQ(assigned->second, "4");
    oracle.insert_or_assign("class", "4");
    EXPECT_TRUE(fields.insert_or_assign("height", "40").second);
    oracle.insert_or_assign("height", "40");
    EXPECT_TRUE(same());

    // Made from a list, the first value of a repeated key stands.
    const pole::FieldMap listed{{"vintage", "1975"}, {"EDM", "1"}, {"vintage", "1980"}, {"\xC3\xA9", ""}, {"a", "2"}};
    const std::map<std::string, std::string> listedOracle{
        {"vintage", "1975"}, {"EDM", "1"}, {"vintage", "1980"}, {"\xC3\xA9", ""}, {"a", "2"}};
    EXPECT_EQ(entriesOf(listed), entriesOf(listedOracle));

    EXPECT_EQ(fields.find("missing"), fields.end());
    EXPECT_EQ(fields.erase("missing"), 0u);
    EXPECT_EQ(fields.erase("a"), 1u);
    oracle.erase("a");
    // "EDM" is the first entry, so this erases at the front of the order, and the remaining
    // entries must keep theirs.
    EXPECT_EQ(fields.erase("EDM"), 1u);
    oracle.erase("EDM");
    EXPECT_TRUE(same());
    // Equal to the same entries appended in key order, as the store reads them.
    pole::FieldMap appended;
    for (const auto& [key, value] : oracle) appended.append(key, value);
    EXPECT_EQ(fields, appended);
    // The one entry here is also in the larger map, so a shared entry does not make two maps
    // equal.
    EXPECT_NE(fields, pole::FieldMap({{"class", "4"}}));
}

TEST(Inspection, WhichFieldsAreStored) {
    struct Case {
        pole::FieldMap fields;
        std::string key;
        bool keepHeaderFields;
        bool stored;
    };
    // A key can count as stored though the record lacks it, as "species" does. Header keys depend
    // on the flag. "boron" and "tamblex" need the value "1" and no text in their own count field:
    // with boron_count "2" the mark is left out, with an empty count it stays, and boron_count has
    // no effect on "tamblex".
    const Case cases[] = {
        {{}, "species", false, true},
        {{}, "EDM", false, true},
        {{}, "warning_ack", true, false},
        {{}, "Species", true, false},
        {{}, "header_township", true, true},
        {{}, "header_section", false, false},
        {{{"boron", "1"}, {"boron_count", "2"}}, "boron", true, false},
        {{{"boron", "1"}, {"boron_count", ""}}, "boron", true, true},
        {{{"boron", "1"}}, "boron", true, true},
        {{{"boron", "0"}}, "boron", true, false},
        {{}, "boron", true, false},
        {{{"tamblex", "1"}, {"boron_count", "4"}}, "tamblex", false, true},
        {{{"tamblex", "1"}, {"tamblex_count", "4"}}, "tamblex", false, false},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields = c.fields;
        EXPECT_EQ(record.isFieldStored(c.key, c.keepHeaderFields), c.stored) << c.key;
    }
}

TEST(ColumnGroups, KeyListsAndCodeLists) {
    EXPECT_EQ(pole::inspectionFieldKeys().size(), 41u);
    const auto& fields = pole::fieldColumnList();
    EXPECT_TRUE(fields.starts_with("tablet_method_marks,calculator_reference,"));
    EXPECT_TRUE(fields.ends_with(",boron,tamblex,EDM"));
    // 41 keys joined by commas give 40 separators; adding a column changes both numbers.
    EXPECT_EQ(std::count(fields.begin(), fields.end(), ','), 40);
    EXPECT_EQ(std::count(pole::gpsColumnList().begin(), pole::gpsColumnList().end(), ','), 8);
    EXPECT_TRUE(pole::isKnownFieldName("EDM"));
    EXPECT_FALSE(pole::isKnownFieldName("edm"));
    EXPECT_FALSE(pole::isKnownFieldName("construction_codes"));

    // Codes come out in byte order, so capitals precede small letters and "A2" and "a1" stay
    // distinct.
    EXPECT_EQ(pole::joinCodeList({"B1", "A2", "a1"}), "A2,B1,a1");
    EXPECT_EQ(pole::joinCodeList({}), "");
    struct Case {
        std::string text;
        std::set<std::string> codes;
    };
    // Only commas separate codes. Blanks, tabs and line ends are trimmed around a piece but kept
    // inside it, as in "Sound & Bore", and pieces left empty are dropped.
    const Case cases[] = {
        {"B1, A2,,A2", {"A2", "B1"}},
        {"", {}},
        {" , \t,", {}},
        {"Sound & Bore, Excavate", {"Excavate", "Sound & Bore"}},
        {"\r\nA1\r\n", {"A1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::splitCodeList(c.text), c.codes) << c.text;
}

TEST(DecaySignature, MatchesOnlyTheAcceptedValues) {
    struct Case {
        pole::FieldMap fields;
        bool matches;
    };
    // The signature is original|effective|disposition, with a missing field read as empty:
    // original "40" alone gives "40||". In the third case the record says DANGER but the signature
    // says REJECT. In the last two the signature "||" fits the empty fields, so the basis alone
    // causes the refusal: it must match exactly, including case.
    const Case cases[] = {
        {{{"effective_basis", "calculator-deduction"}, {"original", "40"}, {"effective", "26"},
          {"disposition", "REJECT"}, {"calculator_signature", "40|26|REJECT"}},
         true},
        {{{"effective_basis", "disposition-assigned"}, {"original", "40"}, {"calculator_signature", "40||"}}, true},
        {{{"effective_basis", "disposition-assigned"}, {"original", "40"}, {"disposition", "DANGER"},
          {"calculator_signature", "40||REJECT"}},
         false},
        {{{"effective_basis", "manual"}, {"original", "40"}, {"calculator_signature", "40||"}}, false},
        {{{"effective_basis", "Calculator-deduction"}, {"calculator_signature", "||"}}, false},
        {{{"calculator_signature", "||"}}, false},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields = c.fields;
        EXPECT_EQ(pole::decay::calculatorSignatureMatches(record), c.matches);
    }
}

TEST(ConstructionEntry, ManualTextRule) {
    pole::ConstructionEntry entry{{"A1", "B2"}, "", false};
    pole::setManualConstruction(entry, "Pole top 1.5-A");
    EXPECT_EQ(entry, (pole::ConstructionEntry{{}, "Pole top 1.5-A", true}));
    pole::setManualConstruction(entry, "");
    // Empty text still counts as a manual entry; it does not switch back to codes.
    EXPECT_EQ(entry, (pole::ConstructionEntry{{}, "", true}));
    // Fifteen characters is the longest text accepted; the first refused text below has sixteen.
    pole::setManualConstruction(entry, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(entry.manualText, "ABCDEFGHIJKLMNO");

    pole::ConstructionEntry codes{{"A1"}, "", false};
    for (const char* text : {"ABCDEFGHIJKLMNOP", "A,B", "A/B", "A_B", "\xC3\xA9"}) {
        try {
            pole::setManualConstruction(codes, text);
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Use up to 15 letters, numbers, spaces, periods, or dashes.");
        }
    }
    // Every refused text was tried on this same entry, so the check must come before any change to
    // it.
    EXPECT_EQ(codes, (pole::ConstructionEntry{{"A1"}, "", false}));
}

TEST(GpsReading, CoordinatesFreshnessAndTimeText) {
    pole::GpsReading reading;
    reading.latitude = 90;
    reading.longitude = -180;
    EXPECT_TRUE(reading.hasValidCoordinates());
    // Comparisons with NaN are false, so a test written as "below the minimum or above the
    // maximum" would accept it.
    for (const auto& [latitude, longitude] : {std::pair{90.000001, 0.0}, std::pair{0.0, 180.5},
                                              std::pair{std::nan(""), 0.0},
                                              std::pair{0.0, std::numeric_limits<double>::infinity()}}) {
        reading.latitude = latitude;
        reading.longitude = longitude;
        EXPECT_FALSE(reading.hasValidCoordinates());
    }

    EXPECT_EQ(pole::formatUtcTimestamp(0), "1970-01-01T00:00:00Z");
    // Times before 1970 must round down to the previous day, not toward zero.
    EXPECT_EQ(pole::formatUtcTimestamp(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(pole::formatUtcTimestamp(951782400), "2000-02-29T00:00:00Z");

    const std::int64_t leapDay = 1709200800;  // 2024-02-29T10:00:00Z
    ASSERT_EQ(pole::formatUtcTimestamp(leapDay), "2024-02-29T10:00:00Z");
    reading.latitude = 45;
    reading.longitude = -93;
    reading.dateTimeUtc = "2024-02-29T10:00:00Z";
    // isFresh takes milliseconds while leapDay is in seconds. A reading may be up to 10 seconds
    // old, or 2 seconds ahead of the clock.
    EXPECT_TRUE(reading.isFresh((leapDay + 10) * 1000));
    EXPECT_FALSE(reading.isFresh((leapDay + 11) * 1000));
    EXPECT_TRUE(reading.isFresh((leapDay - 2) * 1000));
    EXPECT_FALSE(reading.isFresh((leapDay - 3) * 1000));
    // The clock is set to the very second these stamps resemble, so only their form or an
    // impossible date can make them stale. "+1" fills the two places for seconds, and a lenient
    // number parser would take it.
    for (const char* stamp : {"2024-02-30T10:00:00Z", "2023-02-29T10:00:00Z", "2024-02-29T10:00:00.5Z",
                              "2024-02-29t10:00:00Z", "2024-02-29T10:00:00z", "2024-02-29T10:00:00",
                              "2024-02-29T24:00:00Z", "2024-02-29T10:00:+1Z"}) {
        reading.dateTimeUtc = stamp;
        EXPECT_FALSE(reading.isFresh(leapDay * 1000)) << stamp;
    }
    // The valid stamp is put back so that the latitude alone decides.
    reading.dateTimeUtc = "2024-02-29T10:00:00Z";
    reading.latitude = 91;
    EXPECT_FALSE(reading.isFresh(leapDay * 1000));
}

}  // namespace
