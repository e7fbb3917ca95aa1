#include "Invoice/RecordValues.h"
#include "InvoiceRules/RuleMatching.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using pole::Inspection;
using pole::invoice::sourceValue;
using pole::invoice::rules::FieldValue;
using norv::test::refusalOf;

FieldValue value(std::string text, std::optional<std::int64_t> number = {}, std::optional<bool> yes = {}) {
    FieldValue field;
    field.text = std::move(text);
    field.present = !field.text.empty();
    field.number = number;
    field.yes = yes;
    return field;
}

FieldValue list(std::set<std::string> members) {
    FieldValue field;
    field.members.insert(members.begin(), members.end());
    field.present = !field.members.empty();
    return field;
}

const FieldValue blank{};

Inspection base() {
    Inspection record;
    record.id = 5;
    record.created_local = "2024-05-03T08:15:00.000";
    record.header.customer = "Wrenholt Electric Cooperative";
    record.header.inspector = "Pat Lee";
    record.header.weather = "Light Rain 10mph-NW 45F";
    record.header.job_number = "J-17";
    record.header.location = "Ridge Rd";
    record.header.map_number = "M 12";
    record.pole_number = "P-0042";
    record.notes = " leaning ";
    return record;
}

TEST(RecordValues, ValuesByKey) {
    struct Case {
        const char* key;
        std::function<void(Inspection&)> change;
        FieldValue expected;
    };
    const auto field = [](const char* key, const char* text) {
        return [=](Inspection& r) { r.fields[key] = text; };
    };
    const Case cases[] = {
        // The largest resistance reading, in hundredths.
        {"resistance_any",
         [](Inspection& r) { r.fields = {{"reading1", "12.5"}, {"reading2", " "}, {"reading3", "9"}}; },
         value("12.50", 1250)},
        {"resistance_any", [](Inspection& r) { r.fields = {{"reading2", "\t7\r\n"}}; }, value("7.00", 700)},
        {"resistance_any", [](Inspection& r) { r.fields = {{"reading1", ""}, {"reading2", " "}}; }, blank},
        // Lists: display names of the methods; codes plus the manual entry.
        {"methods", [](Inspection& r) { r.inspection_methods = {"Partial", "Sound and Bore", "EXCAVATED"}; },
         list({"Excavate", "Partial Excavate", "Sound & Bore"})},
        {"methods", [](Inspection&) {}, blank},
        {"construction",
         [](Inspection& r) {
             r.construction_codes = {"A1", "C5"};
             r.fields["construction_manual"] = "X-9 ";
         },
         list({"A1", "C5", "X-9 "})},
        // Header texts.
        {"township",
         [](Inspection& r) {
             r.header.township = 5;
             r.header.township_direction = "N";
         },
         value("5N")},
        {"township", [](Inspection&) {}, blank},
        {"range",
         [](Inspection& r) {
             r.header.range_number = 12;
             r.header.range_direction = "W";
         },
         value("12W")},
        {"section", [](Inspection& r) { r.header.section = 7; }, value("7", 700)},
        {"customer", [](Inspection&) {}, value("Wrenholt Electric Cooperative")},
        {"job", [](Inspection&) {}, value("J-17")},
        {"inspector", [](Inspection&) {}, value("Pat Lee")},
        {"location", [](Inspection&) {}, value("Ridge Rd")},
        {"map", [](Inspection&) {}, value("M 12")},
        {"pole", [](Inspection&) {}, value("P-0042")},
        {"notes", [](Inspection&) {}, value(" leaning ")},
        {"notes", [](Inspection& r) { r.notes = "  "; }, [] { FieldValue v = value("  "); v.present = false; return v; }()},
        {"side", [](Inspection&) {}, blank},
        // The record's day and the weather condition without wind and temperature.
        {"date", [](Inspection&) {}, value("2024-05-03")},
        {"weather", [](Inspection&) {}, value("Light Rain")},
        {"weather", [](Inspection& r) { r.header.weather = "Sunny"; }, value("Sunny")},
        // Other fields are trimmed; a blank disposition is "None".
        {"species", field("species", " SP "), value("SP")},
        {"disposition", [](Inspection&) {}, value("None")},
        {"disposition", field("disposition", " "), value("None")},
        {"disposition", field("disposition", "REJECT"), value("REJECT")},
        {"height", field("height", "40.5"), value("40.5", 4050)},
        {"boron_count", field("boron_count", "3"), value("3", 300)},
        {"clearance", [](Inspection&) {}, blank},
        {"internal_treat", field("internal_treat", "1"), value("1", {}, true)},
        {"ground_wire", field("ground_wire", "false"), value("false", {}, false)},
        {"estimated", field("estimated", "0"), value("0", {}, false)},
        {"transformers", [](Inspection&) {}, blank},
    };
    for (const Case& c : cases) {
        Inspection record = base();
        c.change(record);
        const FieldValue got = sourceValue(record, c.key);
        EXPECT_EQ(got, c.expected) << c.key << ": text '" << got.text << "' present " << got.present;
    }
}

TEST(RecordValues, UnreadableValuesNameTheRecord) {
    struct Case {
        const char* key;
        const char* field;
        const char* stored;
        const char* message;
    };
    const Case cases[] = {
        {"resistance_any", "reading1", "n/a", "Invalid resistance in record 5"},
        {"resistance_any", "reading3", "12.345", "Invalid resistance in record 5"},
        {"height", "height", "tall", "Invalid Height in record 5"},
        {"height", "height", "-4", "Invalid Height in record 5"},
        {"vintage", "vintage", "1970.5.1", "Invalid Pole Date in record 5"},
        {"ground_wire", "ground_wire", "yes", "Unknown checkbox value in record 5: Ground-wire Repair"},
        {"estimated", "estimated", "Y", "Unknown checkbox value in record 5: Estimated"},
    };
    for (const Case& c : cases) {
        Inspection record = base();
        record.fields[c.field] = c.stored;
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { sourceValue(record, c.key); }), c.message) << c.stored;
    }
    EXPECT_EQ(refusalOf<std::invalid_argument>([] { sourceValue(base(), "colour"); }),
              "Unknown invoice field: colour");
}

TEST(RecordValues, NumbersAndMethodNames) {
    struct NumberCase {
        const char* text;
        std::optional<std::int64_t> hundredths;
    };
    const NumberCase numbers[] = {
        {"12.5", 1250}, {"0.05", 5}, {"100000", 10000000}, {"100001", {}},
        {"", {}},       {"n/a", {}}, {"1.234", {}},        {" 3", {}},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(pole::invoice::parseRecordNumber(c.text), c.hundredths) << c.text;

    struct MethodCase {
        const char* stored;
        const char* shown;
    };
    const MethodCase methods[] = {
        {"Sound and Bore", "Sound & Bore"}, {"Partial", "Partial Excavate"}, {"Full Excavate", "Excavate"},
        {"Excavated", "Excavate"},          {"EXCAVATED", "Excavate"},       {"excavated", "excavated"},
        {"Visual", "Visual"},
    };
    for (const MethodCase& c : methods) EXPECT_EQ(pole::invoice::methodLabel(c.stored), c.shown);
}

}  // namespace
