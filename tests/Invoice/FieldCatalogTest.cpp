/*
 * Checks the field catalogue and the folding of template names into lookup keys. The catalogue
 * tests walk each entry, look it up by key and by slot, and read a fully filled record through
 * sourceValue to see that the value has the form its type promises. The name tests give
 * templateNameKey accepted and refused names, then compare simpleLowercase with Qt over the whole
 * code point range. Messages are compared in full, so rewording one means changing it here too.
 */
#include "Invoice/RecordValues.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/SimpleCase.h"

#include <QChar>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace pole::invoice::rules;

// Every field of the catalogue is found by its key and by its place, and
// the value a record holds for it reaches rules and formulas with the
// field's type.
TEST(FieldCatalog, EveryFieldIsFoundAndReadsTheRecordsValue) {
    const std::vector<FieldInfo>& catalog = fieldCatalog();
    EXPECT_EQ(catalog.size(), 36u);
    // There is one slot more than there are catalogue entries. Entries take slots 0 to 35 in
    // catalogue order, as the loop below checks.
    EXPECT_EQ(static_cast<int>(catalog.size()), fieldSlotCount - 1);
    // Each call has to return the same object. The address comparisons below rely on it, and so
    // can code that keeps a pointer to an entry.
    EXPECT_EQ(&fieldCatalog(), &catalog);

    // A record with a value for every field, written by the field's type.
    pole::Inspection full;
    full.id = 9;
    full.created_local = "2024-05-03T08:15:00.000";
    for (const FieldInfo& field : catalog)
        full.fields[field.key] = field.type == FieldType::YesNo ? "1" : field.type == FieldType::Numeric ? "12.5" : "T";
    // These values go by position, so a member added to the header or moved within it shifts the
    // ones after it.
    full.header = {"Customer", "Inspector", "Sunny", "Map", "Location", "Job", 3, 4, 5, "N", "W", "NE"};
    full.pole_number = "P-1";
    full.notes = "Note";
    full.inspection_methods = {"Visual"};
    full.construction_codes = {"C1"};

    std::set<std::string> keys;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const FieldInfo& field = catalog[i];
        SCOPED_TRACE(field.key);
        // The second part of the result is false when the key was already in the set, which
        // exposes a duplicate entry.
        EXPECT_TRUE(keys.insert(field.key).second) << "one entry per key";
        EXPECT_FALSE(field.label.empty());
        // Addresses are compared, not contents: a lookup must return the catalogue's own entry and
        // not an equal copy.
        EXPECT_EQ(&findField(field.key), &field);
        EXPECT_EQ(fieldSlot(field.key), static_cast<int>(i));
        EXPECT_EQ(&fieldAt(static_cast<int>(i)), &field);
        const FieldValue value = pole::invoice::sourceValue(full, field.key);
        EXPECT_TRUE(value.present);
        switch (field.type) {
        case FieldType::List:
            EXPECT_FALSE(value.members.empty());
            break;
        case FieldType::Numeric:
            EXPECT_TRUE(value.number.has_value());
            break;
        case FieldType::YesNo:
            EXPECT_EQ(value.yes, std::optional<bool>(true));
            break;
        case FieldType::Text:
            EXPECT_FALSE(value.text.empty());
            break;
        }
        // Counts of installed items are numbers.
        if (field.installedCount) {
            EXPECT_EQ(field.type, FieldType::Numeric);
        }
    }
}

TEST(FieldCatalog, FindsKeysExactly) {
    const FieldInfo& boron = findField("boron_count");
    EXPECT_EQ(boron.label, "Boron Rods");
    EXPECT_EQ(boron.type, FieldType::Numeric);
    EXPECT_TRUE(boron.installedCount);

    // This key can still be looked up although the catalogue does not list it, so code that walks
    // the catalogue does not meet it.
    const FieldInfo& legacy = findField("resistance_any");
    EXPECT_EQ(legacy.label, "Resistance (legacy compatible)");
    EXPECT_EQ(legacy.type, FieldType::Numeric);
    EXPECT_FALSE(legacy.installedCount);
    for (const FieldInfo& field : fieldCatalog()) EXPECT_NE(field.key, "resistance_any");

    // Lookup neither folds case nor trims: a different case, an unknown key, an empty key and a
    // trailing blank are all refused, and the message repeats the key as it was given.
    for (const char* key : {"Boron_Count", "reading2", "", "boron_count "}) {
        try {
            findField(key);
            ADD_FAILURE() << key;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), "Unknown invoice field: " + std::string(key));
        }
    }
}

TEST(TemplateNameKey, FoldsCaseAndBlanks) {
    struct Case {
        std::string name;
        std::string key;
    };
    // Blanks go from both ends, but those between words stay. The last case has 84 bytes before
    // trimming and 80 after, so the length limit applies to the trimmed name. Letters without a
    // lowercase form stay as they are.
    const std::vector<Case> cases{
        {"North Region", "north region"},
        {" \t\r\nNorth Region\n ", "north region"},
        {"ÄMTER Ünd ÖSTERREICH", "ämter ünd österreich"},
        {"ΣΕΙΡΆ Ω", "σειρά ω"},
        {"ЗАКАЗ Ёлка", "заказ ёлка"},
        {"İstanbul", "istanbul"},                     // simple mapping, not "i" + combining dot
        {"\xF0\x90\x90\x80\xF0\x90\x90\x81", "\xF0\x90\x90\xA8\xF0\x90\x90\xA9"},  // Deseret, beyond UTF-16 BMP
        {"ß ǅ 日本", "ß ǆ 日本"},
        {std::string(80, 'A'), std::string(80, 'a')},
        {"  " + std::string(80, 'A') + "  ", std::string(80, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(templateNameKey(c.name), c.key);
    }
}

TEST(TemplateNameKey, RefusesBadNames) {
    const std::string enter = "Enter a template name (1-80 UTF-8 bytes).";
    const std::string invalid = "Invalid template name text.";
    // Two messages divide the faults. Empty, too long and control character cases get the first;
    // broken UTF-8 gets the second, such as a lead byte 0xC3 with no continuation byte after it. A
    // tab at the ends is trimmed, as above, but one inside the name is refused.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", enter},
        {" \t ", enter},
        {std::string(81, 'a'), enter},
        {std::string(40, '\xC3') + std::string(1, 'x'), invalid},
        {"North\tRegion", enter},
        {"North\x7fRegion", enter},
        {"caf\xC3", invalid},
        {"\xC0\xAF", invalid},             // overlong
        {"\xED\xA0\x80 x", invalid},       // encoded surrogate
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        try {
            templateNameKey(name);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Qt's own Unicode tables judge the generated mapping for every code point.
// Qt leaves U+0130 alone because its full mapping has two code points; the
// simple mapping (UnicodeData.txt) is U+0069.
TEST(TemplateNameKey, LowercaseMatchesQtForEveryCodePoint) {
    int differences = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not characters of their own; the last test of this file covers them.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char32_t expected = cp == 0x130 ? U'i' : QChar::toLower(cp);
        // The counter rises only on a mismatch, because the second half runs only then. All
        // mismatches are counted, but just the first ten are printed, so a broken table does not
        // flood the log.
        if (simpleLowercase(cp) != expected && ++differences <= 10) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << " gives "
                          << static_cast<unsigned>(simpleLowercase(cp)) << ", Qt "
                          << static_cast<unsigned>(expected);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(TemplateNameKey, KeepsUnpairedSurrogates) {
    // The two surrogates would form a pair if they stood together; the B between them leaves both
    // unpaired. They must pass through unchanged while the letters around them are still folded.
    // The casts are needed because a character literal cannot name a surrogate.
    const std::u16string text{u'A', static_cast<char16_t>(0xD801), u'B', static_cast<char16_t>(0xDC00)};
    const std::u16string expected{u'a', static_cast<char16_t>(0xD801), u'b', static_cast<char16_t>(0xDC00)};
    EXPECT_EQ(simpleLowercase(text), expected);
}

}  // namespace
