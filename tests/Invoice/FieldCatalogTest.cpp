#include "Invoice/rules/FieldCatalog.h"
#include "Invoice/rules/SimpleCase.h"

#include <QChar>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pole::invoice::rules;

TEST(FieldCatalog, ListsTheThirtySixFieldsInOrder) {
    using enum FieldType;
    const std::vector<FieldInfo> expected{
        {"methods", "Inspection Method", List, false},       {"disposition", "Disposition", Text, false},
        {"internal_treat", "Internal Treat", YesNo, false},  {"ground_wire", "Ground-wire Repair", YesNo, false},
        {"boron_count", "Boron Rods", Numeric, true},        {"tamblex_count", "Tamblex", Numeric, true},
        {"guy_markers", "Guy Markers", Numeric, true},       {"ground_rods", "Ground Rods", Numeric, true},
        {"reading1", "Resistance", Numeric, false},          {"clearance", "Clearance", Numeric, false},
        {"species", "Species", Text, false},                 {"preservative", "Orig Treat", Text, false},
        {"class", "Class", Text, false},                     {"height", "Height", Numeric, false},
        {"original", "Circumference", Numeric, false},       {"effective", "Entered Eff Circ", Numeric, false},
        {"decay_this", "Decay This Cycle", Numeric, false},  {"decay_last", "Decay Last Cycle", Numeric, false},
        {"construction", "Construction", List, false},       {"job", "Job Number", Text, false},
        {"customer", "Customer", Text, false},               {"inspector", "Inspector", Text, false},
        {"pole", "Pole Number", Text, false},                {"location", "Location", Text, false},
        {"notes", "Comments", Text, false},                  {"date", "Inspection Date", Text, false},
        {"weather", "Weather", Text, false},                 {"map", "Map Number", Text, false},
        {"previous_treatment", "Prior Insp", Text, false},   {"township", "Township", Text, false},
        {"range", "Range", Text, false},                     {"section", "Section", Numeric, false},
        {"side", "Section Side", Text, false},               {"vintage", "Pole Date", Numeric, false},
        {"estimated", "Estimated", YesNo, false},            {"transformers", "Transformer(s)", YesNo, false},
    };
    const std::vector<FieldInfo>& catalog = fieldCatalog();
    ASSERT_EQ(catalog.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(catalog[i].key, expected[i].key);
        EXPECT_EQ(catalog[i].label, expected[i].label);
        EXPECT_EQ(catalog[i].type, expected[i].type);
        EXPECT_EQ(catalog[i].installedCount, expected[i].installedCount);
    }
    EXPECT_EQ(&fieldCatalog(), &catalog);
}

TEST(FieldCatalog, FindsKeysExactly) {
    const FieldInfo& boron = findField("boron_count");
    EXPECT_EQ(boron.label, "Boron Rods");
    EXPECT_EQ(boron.type, FieldType::Numeric);
    EXPECT_TRUE(boron.installedCount);

    const FieldInfo& legacy = findField("resistance_any");
    EXPECT_EQ(legacy.label, "Resistance (legacy compatible)");
    EXPECT_EQ(legacy.type, FieldType::Numeric);
    EXPECT_FALSE(legacy.installedCount);
    for (const FieldInfo& field : fieldCatalog()) EXPECT_NE(field.key, "resistance_any");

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
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char32_t expected = cp == 0x130 ? U'i' : QChar::toLower(cp);
        if (simpleLowercase(cp) != expected && ++differences <= 10) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << " gives "
                          << static_cast<unsigned>(simpleLowercase(cp)) << ", Qt "
                          << static_cast<unsigned>(expected);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(TemplateNameKey, KeepsUnpairedSurrogates) {
    const std::u16string text{u'A', static_cast<char16_t>(0xD801), u'B', static_cast<char16_t>(0xDC00)};
    const std::u16string expected{u'a', static_cast<char16_t>(0xD801), u'b', static_cast<char16_t>(0xDC00)};
    EXPECT_EQ(simpleLowercase(text), expected);
}

}  // namespace
