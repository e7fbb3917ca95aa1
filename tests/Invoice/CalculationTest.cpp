/*
 * Checks how an invoice is calculated from saved pole records: which records are selected, what
 * quantity and amount each line gets, and what is refused. Ten records are saved once through the
 * real record store and shared by the tests that need stored data, while smaller cases build
 * records in memory. A test takes baseDesign, adds charges made by unit, fixed or percentage, and
 * runs calculateInvoice. Amounts are whole cents, and quantities are integers divided by a scale,
 * so expected values are exact.
 */
#include "Invoice/Calculation.h"
#include "InvoiceRules/RuleMatching.h"

#include "Records/Database.h"
#include "Records/Statement.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pole::invoice;
using pole::Inspection;
using pole::invoice::rules::Branch;
using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;
using pole::invoice::rules::Design;
using norv::test::refusalOf;

// Must equal the customer text in the stored records byte for byte, because selection compares it
// without folding case.
const std::string wrenholt = "Wrenholt Electric Cooperative";

pole::config::Customer customer(const std::string& name = wrenholt) {
    return {name, "12 Main St", std::nullopt, "Alder", "MN", "55001"};
}

// One saved record as the field program leaves it.
struct Stored {
    const char* pole;
    // Becomes the date part of created_local, which the from and to limits of a design are
    // compared with.
    const char* day;
    bool completed;
    const char* customer;
    const char* job;
    std::set<std::string> methods;
    std::map<std::string, std::string> fields;  // disposition, counts, height, reading1, decay_this
};

// Ten records; five of them (P-101, P-102, P-103, P-109, P-110) are
// Wrenholt's completed J-7 records of March 2024.
const std::vector<Stored> stored = {
    {"P-101", "2024-03-04", true, "Wrenholt Electric Cooperative", "J-7", {"Sound & Bore", "Visual"},
     {{"disposition", ""}, {"boron_count", "4"}, {"tamblex_count", "3"}, {"height", "40"}, {"reading1", "12.5"},
      {"decay_this", "1"}}},
    {"P-102", "2024-03-05", true, "Wrenholt Electric Cooperative", "J-7", {"Visual"},
     {{"disposition", "REJECT"}, {"height", "45.5"}}},
    {"P-103", "2024-03-31", true, "Wrenholt Electric Cooperative", "J-7", {"Sound & Bore"},
     {{"disposition", "OK"}, {"boron_count", "3"}, {"tamblex_count", "5"}, {"height", "35"}}},
    {"P-104", "2024-04-01", true, "Wrenholt Electric Cooperative", "J-7", {"Visual"}, {{"height", "40"}}},
    {"P-105", "2024-02-29", true, "Wrenholt Electric Cooperative", "J-7", {"Visual"}, {{"height", "40"}}},
    {"P-106", "2024-03-06", false, "Wrenholt Electric Cooperative", "J-7", {"Visual"}, {{"height", "40"}}},
    {"P-107", "2024-03-07", true, "wrenholt electric cooperative", "J-7", {"Visual"}, {{"height", "40"}}},
    {"P-108", "2024-03-10", true, "Wrenholt Electric Cooperative", "J-8", {"Visual"}, {{"height", "40"}}},
    {"P-109", "2024-03-01", true, "Wrenholt Electric Cooperative", "J-7", {"Visual"},
     {{"disposition", "OK"}, {"height", "50.25"}, {"reading1", "7.3"}, {"decay_this", "0"}}},
    {"P-110", "2024-03-15", true, "Wrenholt Electric Cooperative", "J-7", {"Visual"},
     {{"disposition", "OK"}, {"boron_count", "3"}, {"height", "30"}, {"decay_this", "1"}}},
};

// The records saved through the record store and read back, newest first.
class SavedRecords {
public:
    // The database object is local, so it is closed when the constructor ends. What remains is the
    // file in dir_, which forEach opens again, and the records held in memory.
    SavedRecords() {
        pole::Database database(dir_ / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
        for (const Stored& s : stored) {
            Inspection record = database.createInspection();
            record.header.customer = s.customer;
            record.header.job_number = s.job;
            record.header.inspector = "Pat Lee";
            record.header.weather = "Sunny 8mph-NW 61F";
            record.header.location = "County Rd 4";
            record.pole_number = s.pole;
            record.inspection_methods = s.methods;
            record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                             {"class", "4"},      {"original", "40"}};
            // Overlays the common fields set above; a key that a stored entry does not list stays
            // absent, which is what the blank-value cases rely on.
            for (const auto& [key, value] : s.fields) record.fields[key] = value;
            if (s.completed) {
                database.completeInspection(record);
            } else {
                database.saveInspection(record);
            }
            // Sets the creation time by SQL after saving, so that the records fall on chosen days.
            // The time of day is kept, which makes the limit tests prove that selection goes by
            // day.
            pole::execSqlWithText(database.connection(), "UPDATE inspections SET created_local=? WHERE id=?",
                                  {std::string(s.day) + "T10:30:00.000", std::to_string(record.id)});
        }
        // Newest first follows the order of saving, not the dates written above: P-109 of 1 March
        // comes before P-103 of 31 March.
        records = database.searchInspections("");
    }

    // The same records read one at a time from the store.
    void forEach(const RecordVisitor& visit) const {
        const pole::Database database(dir_ / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
        database.forEachInspection("", visit);
    }

    std::vector<Inspection> records;

private:
    norv::test::TempDir dir_;
};

// Built on first use and then shared, so the store is filled once per run. That first use happens
// inside a test, after the table named stored has been initialised. Keep it const: a change made
// by one test would reach the others.
const SavedRecords& saved() {
    static const SavedRecords instance;
    return instance;
}

// Leaves kind and reducer at their defaults, which price one unit for each record that counts.
Charge unit(const char* id, std::int64_t cents) {
    Charge item;
    item.id = id;
    item.description = std::string("Item ") + id;
    item.cents = cents;
    return item;
}

// A taxable fixed amount.
Charge fixed(const char* id, std::int64_t cents) {
    Charge item = unit(id, cents);
    item.kind = "fixed";
    item.taxable = true;
    return item;
}

// A percentage of the taxable lines before it.
Charge percentage(const char* id, std::int64_t basisPoints) {
    Charge item = unit(id, 0);
    item.kind = "percentage";
    // Hundredths of a percent: 825 is 8.25%. The price passed to unit is 0, since the amount comes
    // from the base.
    item.rateBps = basisPoints;
    return item;
}

Design baseDesign() {
    Design design = norv::test::sampleDesign();
    // Drops the sample's own charges and variables, so the totals depend on what a test adds. Job
    // and dates narrow the stored records to the five of March.
    design.items.clear();
    design.variables.clear();
    design.job = "J-7";
    design.from = "2024-03-01";
    design.to = "2024-03-31";
    return design;
}

// Every kind and every reducer over the five March records.
Design monthDesign() {
    Design design = baseDesign();
    // Variables may be formulas themselves. Here count is 5, the number of selected records, so
    // divisor is 3.
    design.variables = {{"rate", "1.0004"}, {"divisor", "count - 2"}};

    Charge inspect = unit("inspect", 1250);
    inspect.taxable = true;
    // The stored method is spelt "Sound & Bore"; the rule has to match it under this other
    // spelling.
    inspect.include = Condition("all", {Condition::leaf("has", "methods", "Sound and Bore")});

    Charge visits = unit("visits", 300);
    visits.exclude = Condition("any", {Condition::leaf("equals", "disposition", "REJECT")});

    Charge rods = unit("rods", 675);
    rods.reducer = "sum";
    rods.sumFields = {"boron_count", "tamblex_count"};

    Charge feet = unit("feet", 2);
    feet.reducer = "sum";
    feet.sumFields = {"height"};

    Charge treat = unit("treat", 1999);
    treat.reducer = "record-formula";
    treat.expression = "reading1 * rate";
    // Branches are tried in order and the first match supplies the formula. P-102 is rejected and
    // takes 0.5, so its blank decay is never asked for by the second branch. The expression above
    // applies when no branch matches.
    treat.branches = {
        Branch{"Rejected", Condition("all", {Condition::leaf("equals", "disposition", "REJECT")}), "0.5"},
        Branch{"Deep decay", Condition("all", {Condition::leaf("at-least", "decay_this", "2")}), "decay_this"},
    };

    Charge survey = unit("survey", 150);
    survey.reducer = "formula";
    survey.expression = "sum(height) / divisor";
    // The filter limits sum(height) to the four Visual records, 165.75 ft, whereas divisor still
    // counts all five.
    survey.include = Condition("all", {Condition::leaf("has", "methods", "Visual")});

    Charge admin = percentage("admin", 1000);
    admin.percentageBase = "selected";
    // The base may include another percentage line, provided it comes earlier; tax therefore
    // stands before admin in the items.
    admin.percentageItems = {"rods", "tax"};

    design.items = {inspect, visits, rods, feet, treat, survey, fixed("setup", 25000), percentage("tax", 825), admin};
    return design;
}

// Keeps the order of the sources, so comparing its result checks both the selection and the
// sequence.
std::vector<std::string> poles(const Calculation& calculation) {
    std::vector<std::string> result;
    for (const auto& source : calculation.sources) result.push_back(source.pole);
    return result;
}

// Runs monthDesign over the stored records and compares every line, then the share of single
// records for three of them. The number is passed with blanks around it to show that it is
// trimmed.
TEST(Calculation, EveryKindAndReducerWorkedOutByHand) {
    const Calculation calculation =
        calculateInvoice(monthDesign(), saved().records, customer(), 19800, "  INV-2024-03  ");
    EXPECT_EQ(calculation.number, "INV-2024-03");
    EXPECT_EQ(calculation.date, 19800);
    EXPECT_EQ(calculation.customer, customer());
    EXPECT_EQ(poles(calculation), (std::vector<std::string>{"P-110", "P-109", "P-103", "P-102", "P-101"}));

    struct Expected {
        const char* id;
        // Counted in parts of the scale: 20075 with scale 100 means 200.75.
        std::int64_t quantity;
        std::int32_t scale;
        std::int64_t amount;
        // The cents a percentage is taken of; 0 for the other kinds of line.
        std::int64_t basis;
    };
    const Expected lines[] = {
        {"inspect", 2, 1, 2500, 0},      // P-103, P-101 (stored "Sound & Bore" matches "Sound and Bore")
        {"visits", 4, 1, 1200, 0},       // P-102 rejected
        {"rods", 18, 1, 12150, 0},       // 3 + 0 + 8 + 0 + 7
        {"feet", 20075, 100, 402, 0},    // 200.75 ft x 2 c = 401.5 c
        {"treat", 2031, 100, 40600, 0},  // 7.30292 -> 7.30, 0.5, 12.505 -> 12.51; x 19.99 = 405.9969
        {"survey", 5525, 100, 8288, 0},  // (30 + 50.25 + 45.5 + 40) / (5 - 2) = 55.25 x 1.50 = 82.875
        {"setup", 1, 1, 25000, 0},
        {"tax", 1, 1, 2269, 27500},      // 8.25% of 2500 + 25000 = 2268.75
        {"admin", 1, 1, 1442, 14419},    // 10% of 12150 + 2269 = 1441.9
    };
    // Stops on a mismatch, because the loop indexes both lists by the same position.
    ASSERT_EQ(calculation.lines.size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const Line& line = calculation.lines[i];
        EXPECT_EQ(line.item.id, lines[i].id);
        EXPECT_EQ(line.quantity, lines[i].quantity) << lines[i].id;
        EXPECT_EQ(line.quantityScale, lines[i].scale) << lines[i].id;
        EXPECT_EQ(line.amount, lines[i].amount) << lines[i].id;
        EXPECT_EQ(line.basisCents, lines[i].basis) << lines[i].id;
        // Unit lines keep one entry per selected record, even for those that add nothing; fixed
        // and percentage lines keep none.
        EXPECT_EQ(line.contributions.size(), line.item.kind == "unit" ? 5u : 0u) << lines[i].id;
    }
    // The sum of the rounded line amounts, so it agrees with what the lines show.
    EXPECT_EQ(calculation.total, 93851);

    // Per record (P-110, P-109, P-103, P-102, P-101): the record-formula
    // line leaves out P-110 (no resistance to multiply) and P-103 (its branch
    // rule reads a blank decay).
    const auto parts = [&](std::size_t line) {
        std::vector<std::tuple<bool, bool, std::int64_t, bool>> result;
        for (const Contribution& c : calculation.lines[line].contributions) {
            result.emplace_back(c.included, c.excluded, c.quantity, c.unresolved);
        }
        return result;
    };
    using P = std::tuple<bool, bool, std::int64_t, bool>;
    // P-102 is both included and excluded: the two flags are reported separately, and exclusion
    // sets the quantity to 0.
    EXPECT_EQ(parts(1), (std::vector<P>{{true, false, 1, false}, {true, false, 1, false}, {true, false, 1, false},
                                        {true, true, 0, false}, {true, false, 1, false}}));
    // Quantities are in hundredths and rounded per record: 12.5 x 1.0004 = 12.505 gives 1251. A
    // record that cannot be worked out is marked unresolved and adds 0 without failing the
    // invoice.
    EXPECT_EQ(parts(4), (std::vector<P>{{true, false, 0, true}, {true, false, 730, false}, {true, false, 0, true},
                                        {true, false, 50, false}, {true, false, 1251, false}}));
    // The formula reducer counts no record on its own.
    EXPECT_EQ(parts(5), (std::vector<P>{{true, false, 0, false}, {true, false, 0, false}, {false, false, 0, false},
                                        {true, false, 0, false}, {true, false, 0, false}}));
    // The source is an index into calculation.sources, so contributions stay in step with the
    // selected records.
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(calculation.lines[4].contributions[k].source, k);
}

// Compares the streamed calculation with the one over records held in memory, down to the source
// values and contributions, so the two ways of reading cannot drift apart unnoticed.
TEST(Calculation, RecordsReadOneAtATimeGiveTheSameInvoice) {
    const Calculation held = calculateInvoice(monthDesign(), saved().records, customer(), 19800, "INV-2024-03");
    const Calculation streamed = calculateInvoiceStreamed(
        monthDesign(), [](const RecordVisitor& visit) { saved().forEach(visit); }, customer(), 19800, "INV-2024-03");
    EXPECT_EQ(poles(streamed), poles(held));
    ASSERT_EQ(streamed.sources.size(), held.sources.size());
    for (std::size_t k = 0; k < held.sources.size(); ++k) EXPECT_EQ(streamed.sources[k].values, held.sources[k].values);
    ASSERT_EQ(streamed.lines.size(), held.lines.size());
    for (std::size_t i = 0; i < held.lines.size(); ++i) {
        EXPECT_EQ(streamed.lines[i].quantity, held.lines[i].quantity);
        EXPECT_EQ(streamed.lines[i].amount, held.lines[i].amount);
        EXPECT_EQ(streamed.lines[i].contributions, held.lines[i].contributions);
    }
    EXPECT_EQ(streamed.total, 93851);
}

TEST(Calculation, RecordSelection) {
    // Returns a renamed copy of a stored record. An id of 0 or a null uuid keeps the original's
    // value, which makes the copy a duplicate; an empty uuid is not null and so clears it.
    const auto copyOf = [](const char* pole, const char* newPole, std::int64_t id, const char* uuid) {
        // Iterates by value, so the edits below touch a copy and not the shared records.
        for (Inspection record : saved().records) {
            if (record.pole_number != pole) continue;
            record.pole_number = newPole;
            if (id) record.id = id;
            if (uuid) record.uuid = uuid;
            return record;
        }
        throw std::logic_error("no such record");
    };
    struct Case {
        const char* name;
        const char* job;
        const char* from;
        const char* to;
        std::string customerName;
        std::function<std::vector<Inspection>()> records;
        std::vector<std::string> expected;
    };
    const auto all = [] { return saved().records; };
    // Both dates are inclusive: from 2024-03-05 keeps P-102 of that day, and up to 2024-03-04
    // keeps P-101 although it was created at 10:30. A job or date left blank does not filter.
    const Case cases[] = {
        {"job and month", "J-7", "2024-03-01", "2024-03-31", wrenholt, all,
         {"P-110", "P-109", "P-103", "P-102", "P-101"}},
        // Drafts and a customer spelt in other letter cases never count.
        {"no filters", "", "", "", wrenholt, all,
         {"P-110", "P-109", "P-108", "P-105", "P-104", "P-103", "P-102", "P-101"}},
        {"other job", "J-8", "", "", wrenholt, all, {"P-108"}},
        {"from a day on", "", "2024-03-05", "", wrenholt, all, {"P-110", "P-108", "P-104", "P-103", "P-102"}},
        {"up to a day", "", "", "2024-03-04", wrenholt, all, {"P-109", "P-105", "P-101"}},
        {"customer byte for byte", "", "", "", "wrenholt electric cooperative", all, {"P-107"}},
        {"first of one uuid wins", "J-7", "2024-03-01", "2024-03-31", wrenholt,
         [&] {
             auto records = all();
             // The copy keeps the uuid of P-101 and stands in front, so it is taken and the stored
             // P-101 is dropped. The copy of P-102 comes last and loses to the original.
             records.insert(records.begin(), copyOf("P-101", "P-101 again", 0, nullptr));
             records.push_back(copyOf("P-102", "P-102 again", 0, nullptr));
             return records;
         },
         {"P-101 again", "P-110", "P-109", "P-103", "P-102"}},
        {"without uuid by id", "J-7", "2024-03-01", "2024-03-31", wrenholt,
         [&] {
             // With the uuid cleared, the id identifies a record: the second 501 is dropped, while
             // 502 counts although it was copied from the same pole.
             return std::vector<Inspection>{copyOf("P-110", "P-501", 501, ""), copyOf("P-110", "P-502", 502, ""),
                                            copyOf("P-110", "P-501 again", 501, "")};
         },
         {"P-501", "P-502"}},
        {"no records", "J-7", "", "", wrenholt, [] { return std::vector<Inspection>{}; }, {}},
    };
    for (const Case& c : cases) {
        Design design = baseDesign();
        design.job = c.job;
        design.from = c.from;
        design.to = c.to;
        design.items = {unit("visits", 1000)};
        const Calculation calculation = calculateInvoice(design, c.records(), customer(c.customerName), 0, "7");
        EXPECT_EQ(poles(calculation), c.expected) << c.name;
        // One unit per record makes the quantity equal the number of poles expected, which also
        // shows that dropped duplicates are not billed.
        EXPECT_EQ(calculation.lines.at(0).quantity, static_cast<std::int64_t>(c.expected.size())) << c.name;
        EXPECT_EQ(calculation.total, 1000 * static_cast<std::int64_t>(c.expected.size())) << c.name;
    }
}

// With no records, count() and sum(height) are 0 and the formula keeps its constant. A percentage
// still applies, here to the taxable setup line alone: 8.25% of 5000 is 412.5, rounded up to 413.
TEST(Calculation, NoRecordsStillPricesFixedPercentageAndFormulaLines) {
    Design design = baseDesign();
    Charge visits = unit("visits", 300);
    Charge counted = unit("counted", 100);
    counted.reducer = "formula";
    counted.expression = "count() + sum(height) + 2.345";
    design.items = {visits, counted, fixed("setup", 5000), percentage("tax", 825)};
    const Calculation calculation = calculateInvoice(design, {}, customer(), 0, "1");
    EXPECT_TRUE(calculation.sources.empty());
    EXPECT_EQ(calculation.lines[0].quantity, 0);
    EXPECT_TRUE(calculation.lines[0].contributions.empty());
    EXPECT_EQ(calculation.lines[1].quantity, 235);  // 2.345 rounds to 2.35
    EXPECT_EQ(calculation.lines[1].amount, 235);
    EXPECT_EQ(calculation.lines[3].amount, 413);  // 8.25% of 5000 = 412.5
    EXPECT_EQ(calculation.total, 235 + 5000 + 413);
}

// One in-memory completed record of Wrenholt with the given fields.
Inspection savedRecord(std::int64_t id, pole::FieldMap fields) {
    Inspection r;
    r.id = id;
    // Padding the id to twelve digits gives a separate uuid per id, without which records would be
    // dropped as duplicates. The doubled braces print as single ones.
    r.uuid = fmt::format("{{00000000-0000-4000-8000-{:012}}}", id);
    r.status = pole::InspectionStatus::Completed;
    // The day and the job below fall within the filters of baseDesign, so these records are
    // selected.
    r.created_local = "2024-03-10T09:00:00.000";
    r.header.job_number = "J-7";
    r.fields = std::move(fields);
    return r;
}

// Each case breaks one rule and is recognised by its exact message. Cases without records test the
// number, the percentages and the total on their own.
TEST(Calculation, Refusals) {
    const auto withItems = [](std::vector<Charge> items) {
        Design design = baseDesign();
        design.items = std::move(items);
        return design;
    };
    const auto formulaItem = [](const char* id, const char* reducer, const char* formula, std::int64_t cents) {
        Charge item = unit(id, cents);
        item.reducer = reducer;
        item.expression = formula;
        return item;
    };
    Charge counts = unit("rods", 675);
    counts.reducer = "sum";
    counts.sumFields = {"boron_count"};

    // Each step charges 1000% of the line before it, ten times as much. From 10^8 cents, p6 would
    // be 10^14, and multiplying that by 100000 basis points for p7 gives 10^19, beyond the signed
    // 64-bit limit of about 9.22 x 10^18.
    std::vector<Charge> chained{fixed("base", 100000000)};
    for (int i = 1; i <= 7; ++i) {
        Charge step = percentage(fmt::format("p{}", i).c_str(), 100000);
        step.percentageBase = "selected";
        // Read before the push below, so back() is still the previous item.
        step.percentageItems = {chained.back().id};
        chained.push_back(step);
    }
    std::vector<Charge> huge;
    // One billion units at 10^8 cents make 10^17 cents a line, which is accepted. The sum of 92
    // lines, 9.2 x 10^18, still fits in 64 bits; the 93rd takes it over.
    for (int i = 0; i < 93; ++i) huge.push_back(formulaItem(fmt::format("h{}", i).c_str(), "formula", "1000000000", 100000000));
    Charge later = percentage("tax", 0);
    later.percentageBase = "selected";
    // Names an item placed after this one in the design, which a percentage may not do.
    later.percentageItems = {"visits"};

    struct Case {
        const char* name;
        Design design;
        std::vector<Inspection> records;
        std::string number;
        const char* message;
    };
    // The second record is the one that fails: 2.5 is not a whole count, and reading1 - 3 gives 1
    // for record 3 but -2 for record 4. Neither has a clearance, so its average has no values.
    const std::vector<Inspection> two{savedRecord(3, {{"boron_count", "2"}, {"reading1", "4"}}),
                                      savedRecord(4, {{"boron_count", "2.5"}, {"reading1", "1"}})};
    const Case cases[] = {
        {"blank number", withItems({unit("visits", 1)}), {}, " \t ", "Enter an invoice number."},
        {"long number", withItems({unit("visits", 1)}), {}, std::string(129, '7'), "Enter an invoice number."},
        {"control in number", withItems({unit("visits", 1)}), {}, "INV\x01", "Enter an invoice number."},
        {"part of a count", withItems({counts}), two, "1", "Installed counts must be whole numbers in record 4"},
        {"negative record formula", withItems({formulaItem("f", "record-formula", "reading1 - 3", 1)}), two, "1",
         "Calculated invoice quantity cannot be negative."},
        {"negative formula", withItems({formulaItem("f", "formula", "-1", 1)}), two, "1",
         "Calculated invoice quantity cannot be negative."},
        {"average of nothing", withItems({formulaItem("f", "formula", "avg(clearance)", 1)}), two, "1",
         "avg(clearance) has no entered values."},
        {"quantity bound", withItems({formulaItem("f", "record-formula", "1000000000", 1)}), two, "1",
         "Invoice quantity exceeds one billion units."},
        {"percentage amount", withItems(chained), {}, "1", "Invoice percentage amount overflow."},
        {"total", withItems(huge), {}, "1", "Invoice total overflow."},
        {"later base", withItems({later, unit("visits", 1)}), {}, "1",
         "Percentage bases must refer to distinct earlier invoice items."},
        {"unreadable record", withItems({counts}), {savedRecord(9, {{"boron_count", "two"}})}, "1",
         "Invalid Boron Rods in record 9"},
    };
    for (const Case& c : cases) {
        std::string message = "(no error)";
        try {
            calculateInvoice(c.design, c.records, customer(), 0, c.number);
        } catch (const std::exception& e) {
            // Caught by the common base class, so the table compares messages whatever the
            // exception's type.
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
    }
}

// Goes through the nine pairings of yes, no and blank. A record counts only when include holds and
// exclude is known not to.
TEST(Calculation, IncludeAndExcludeOutcomesDecideWhetherARecordCounts) {
    const Condition yes = Condition("all", {Condition::leaf("equals", "height", "40")});
    const Condition no = Condition("all", {Condition::leaf("equals", "height", "41")});
    // The record has no clearance, so this rule can be neither met nor failed.
    const Condition blank = Condition("all", {Condition::leaf("greater", "clearance", "1")});
    struct Case {
        const Condition& include;
        const Condition& exclude;
        bool included, excluded, unresolved, counted;
    };
    // A definite answer outweighs a blank one: a failed include or a met exclude settles the
    // matter and nothing is left unresolved. Otherwise one blank side is enough to mark the record
    // unresolved and keep it off the invoice.
    const Case cases[] = {
        {yes, no, true, false, false, true},     {yes, yes, true, true, false, false},
        {yes, blank, true, false, true, false},  {no, no, false, false, false, false},
        {no, yes, false, true, false, false},    {no, blank, false, false, false, false},
        {blank, no, false, false, true, false},  {blank, yes, false, true, false, false},
        {blank, blank, false, false, true, false},
    };
    for (const Case& c : cases) {
        Charge item = unit("visits", 100);
        item.include = c.include;
        item.exclude = c.exclude;
        Design design = baseDesign();
        design.items = {item};
        const Calculation calculation =
            calculateInvoice(design, {savedRecord(1, {{"height", "40"}})}, customer(), 0, "1");
        const Contribution& part = calculation.lines.at(0).contributions.at(0);
        const std::string name = ruleSummary(c.include) + " / " + ruleSummary(c.exclude);
        EXPECT_EQ(part.included, c.included) << name;
        EXPECT_EQ(part.excluded, c.excluded) << name;
        EXPECT_EQ(part.unresolved, c.unresolved) << name;
        EXPECT_EQ(part.quantity, c.counted ? 1 : 0) << name;
        EXPECT_EQ(calculation.total, c.counted ? 100 : 0) << name;
    }
}

// Names are added to the set passed in, so "notes" stays. The variable rate and the word count are
// not collected. The name resistance_any is collected as the argument of max, but not when it
// stands directly in a formula.
TEST(Calculation, FormulaIdentifiers) {
    std::set<std::string> fields{"notes"};
    formulaIdentifiers(fields, "sum(height) + reading1 * rate + count + max(resistance_any) + min(clearance, 2)");
    EXPECT_EQ(fields, (std::set<std::string>{"clearance", "height", "notes", "reading1", "resistance_any"}));
    std::set<std::string> direct;
    formulaIdentifiers(direct, "resistance_any + count()");
    EXPECT_TRUE(direct.empty());
}

TEST(Calculation, Texts) {
    struct Money {
        std::int64_t cents;
        const char* text;
    };
    // Cents are padded to two digits and thousands are separated by commas.
    for (const Money& c : {Money{0, "$0.00"}, Money{5, "$0.05"}, Money{100, "$1.00"}, Money{99999, "$999.99"},
                           Money{123456789, "$1,234,567.89"}, Money{100000000000, "$1,000,000,000.00"}}) {
        EXPECT_EQ(moneyText(c.cents), c.text);
    }
    // Takes basis points and, unlike quantities, always keeps two decimals in these cases.
    for (const Money& c : {Money{1250, "12.50%"}, Money{1205, "12.05%"}, Money{1200, "12.00%"}, Money{5, "0.05%"},
                           Money{100000, "1000.00%"}}) {
        EXPECT_EQ(percentText(c.cents), c.text);
    }
    struct Quantity {
        std::int64_t quantity;
        std::int32_t scale;
        const char* text;
    };
    // Trailing zeros go, but a zero between digits stays: 110 gives 1.1 and 105 gives 1.05.
    for (const Quantity& c : {Quantity{150, 100, "1.5"}, Quantity{105, 100, "1.05"}, Quantity{110, 100, "1.1"},
                              Quantity{200, 100, "2"}, Quantity{-150, 100, "-1.5"}, Quantity{7, 100, "0.07"},
                              Quantity{7, 1, "7"}, Quantity{0, 1, "0"}}) {
        EXPECT_EQ(quantityText(c.quantity, c.scale), c.text);
    }
    // A scale of 10 is refused; the cases above use 1 and 100.
    EXPECT_EQ(refusalOf<std::invalid_argument>([] { quantityText(1, 10); }), "Unknown quantity precision.");
}

}  // namespace
