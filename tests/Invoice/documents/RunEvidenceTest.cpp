/*
 * Pins down the evidence text of a calculated invoice, which records its customer, design, sources
 * and lines as XML. The fixture run is compared with a golden file and read by Python's parser;
 * then inputs or results are changed one at a time to see which changes reach the text. A
 * hand-built calculation covers sparse values and refused characters. The same changes are used to
 * hold sameRunEvidence to the answer that comparing two texts would give, and the last test covers
 * the size limit.
 */
#include "Invoice/RunEvidence.h"

#include "InvoiceRules/DesignXml.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceFixture.h"
#include "PreparedValues.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace pole::invoice;
using norv::test::preparedValues;
using norv::test::refusalOf;
using norv::test::runEvidence;

// The evidence of the fixture run is fixed to the byte (the golden file was
// read against the format: attribute order, escaping, empty elements).
TEST(RunEvidence, FixtureRunMatchesTheGoldenTextAndRepeats) {
    const std::string evidence = runEvidence(norv::test::fixtureRun());
    EXPECT_EQ(evidence, norv::test::readFile(norv::test::invoiceTestData("invoice-run.xml")));
    // A second calculation over the same records gives the same bytes.
    EXPECT_EQ(runEvidence(norv::test::fixtureRun()), evidence);

    // An outside parser reads it as one well-formed document whose design is
    // the design XML as text.
    norv::test::TempDir dir;
    norv::test::writeFile(dir / "run.xml", evidence);
    // The script stands in double quotes for the shell, so its Python strings use single quotes.
    // The path is passed as an argument and quoted separately.
    const auto parsed = norv::test::runCommand(
        "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(r.tag, r.get('customer'), len(r.findall('Source')), len(r.findall('Line')), "
        "r.find('Design').text.startswith('<?xml'))\" " +
        norv::test::shellQuote((dir / "run.xml").string()));
    EXPECT_EQ(parsed.exitCode, 0);
    // Four records give two sources: the draft is left out, and of the three completed ones two
    // share a uuid. The ampersand comes back unescaped, and the design is text beginning with its
    // own XML declaration, not child elements.
    EXPECT_EQ(parsed.output, "InvoiceRun Wrenholt & Sons Electric 2 3 True\n");
}

// Each change the evidence must notice gives another text.
TEST(RunEvidence, ChangedRecordsOrDesignChangeTheText) {
    const std::string before = runEvidence(norv::test::fixtureRun());
    struct Case {
        const char* what;
        std::function<void(std::vector<pole::Inspection>&, rules::Design&)> change;
    };
    // These changes are made to the inputs, so they must pass through calculateInvoice to be seen.
    // Index 1 is the completed record 3, where one letter of the notes differs; index 0 is the
    // draft, which starts to count once completed.
    const std::vector<Case> cases = {
        {"a value", [](auto& records, auto&) { records[1].notes = "Tab\there & <thers>"; }},
        {"a member", [](auto& records, auto&) { records[1].inspection_methods.insert("Visual"); }},
        {"one more record", [](auto& records, auto&) { records[0].status = pole::InspectionStatus::Completed; }},
        {"the revision", [](auto&, auto& design) { design.revision = 3; }},
    };
    for (const Case& c : cases) {
        // Fresh records and a fresh design for each case keep one change from adding to the next.
        auto records = norv::test::fixtureRecords();
        auto design = norv::test::fixtureDesign(false);
        c.change(records, design);
        const Calculation changed =
            calculateInvoice(design, records, norv::test::fixtureCustomer(), 19786, "INV-1001");
        EXPECT_NE(runEvidence(changed), before) << c.what;
    }
}

TEST(RunEvidence, EdgeForms) {
    // Filled by hand instead of calculated, so sources and lines can be empty and the total stays
    // 0.
    Calculation empty;
    empty.design = norv::test::fixtureDesign(false);
    empty.customer = {"A", "1 Rd", std::nullopt, "C", "S", "1"};
    empty.date = 0;
    empty.number = "N";
    const std::string text = runEvidence(empty);
    // Day 0 is written as 1970-01-01, and an absent second address line as an empty attribute.
    // With no sources or lines, the root closes directly after the design.
    EXPECT_EQ(text, R"(<InvoiceRun format="2" number="N" date="1970-01-01" total="0" customer="A" address1="1 Rd" )"
                    R"(address2="" city="C" state="S" zip="1"><Design>)" +
                        escapeXml(writeDesign(empty.design)) + "</Design></InvoiceRun>");

    // A value without members closes at once; a negative quantity keeps its sign.
    rules::Source source;
    source.id = -7;
    source.values = preparedValues({{"notes", rules::FieldValue{"x", {}, std::nullopt, std::nullopt, true}}});
    empty.sources.push_back(source);
    Line line;
    line.item.id = "l";
    // The values are, in order, the source index, the included, excluded and unresolved flags, and
    // the quantity, as the expected text below shows.
    line.contributions.push_back({0, true, false, false, -150});
    empty.lines.push_back(line);
    const std::string filled = runEvidence(empty);
    EXPECT_NE(filled.find(R"(<Source id="-7" uuid="" pole=""><Value field="notes" present="true" text="x"></Value>)"
                          "</Source>"),
              std::string::npos);
    EXPECT_NE(filled.find(R"(<Contribution source="0" included="true" excluded="false" unresolved="false" )"
                          R"(quantity="-150"/></Line></InvoiceRun>)"),
              std::string::npos);

    // The literal is split because a hex escape takes in all hex digits that follow it; unsplit,
    // the "de" of "der" would become part of the character.
    empty.customer.city = "Al\x01" "der";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { runEvidence(empty); }), "Invalid XML control character.");
}

// The values of a source with one of them replaced.
rules::FieldValues replaced(const rules::FieldValues& values, const std::string& key, const rules::FieldValue& value) {
    rules::FieldValues result;
    // The set is rebuilt field by field, with each value going into the slot that belongs to its
    // field name. A key that is not among the fields changes nothing, so a case must name a field
    // the source has.
    for (const auto& [field, old] : values) {
        rules::FieldValue kept{std::string(old.text()), {}, old.number(), old.yes(), old.present()};
        // Members are read as views into the old values, so each is copied into the new set as a
        // string of its own.
        for (const std::string_view member : old.members()) kept.members.emplace(member);
        result.emplaceSlot(rules::fieldSlot(field), field, field == key ? value : kept);
    }
    return result;
}

// The comparison part by part agrees with comparing the two texts, for
// changes the evidence shows and for changes it leaves out.
TEST(RunEvidence, SameEvidenceAgreesWithTheTexts) {
    const Calculation base = norv::test::fixtureRun();
    const std::string text = runEvidence(base);
    // The cases below index sources[1], so the test stops here if there are fewer.
    ASSERT_EQ(base.sources.size(), 2u);
    struct Case {
        const char* what;
        std::function<void(Calculation&)> change;
        bool same;
    };
    const auto value = [](std::string text, std::set<std::string, std::less<>> members, bool present) {
        return rules::FieldValue{std::move(text), std::move(members), std::nullopt, std::nullopt, present};
    };
    // Four cases are expected to stay the same: no change, an empty second address line for none,
    // a number beside unchanged text, and a line's description. The last changes only the line's
    // copy of the item, not the design that is written out.
    const std::vector<Case> cases = {
        {"nothing", [](Calculation&) {}, true},
        {"the number", [](Calculation& c) { c.number = "INV-1002"; }, false},
        {"the date", [](Calculation& c) { c.date += 1; }, false},
        {"the total", [](Calculation& c) { c.total += 1; }, false},
        {"the city", [](Calculation& c) { c.customer.city = "Alder "; }, false},
        {"an empty second line for none", [](Calculation& c) { c.customer.addressLine2 = ""; }, true},
        {"a second line", [](Calculation& c) { c.customer.addressLine2 = "Suite 2"; }, false},
        {"the design", [](Calculation& c) { c.design.revision = 3; }, false},
        {"a record id", [](Calculation& c) { c.sources[1].id = 9; }, false},
        {"a uuid", [](Calculation& c) { c.sources[1].uuid = "b7e2"; }, false},
        {"a pole", [](Calculation& c) { c.sources[1].pole = "P-1"; }, false},
        {"one source fewer", [](Calculation& c) { c.sources.pop_back(); }, false},
        {"a value's text",
         [&](Calculation& c) { c.sources[0].values = replaced(c.sources[0].values, "notes", value("x", {}, true)); },
         false},
        {"a value's presence",
         [&](Calculation& c) { c.sources[0].values = replaced(c.sources[0].values, "notes", value("", {}, true)); },
         false},
        {"a member",
         [&](Calculation& c) {
             // One member is replaced by one other, so the names have to be compared and not just
             // the counts.
             c.sources[1].values = replaced(c.sources[1].values, "methods", value("", {"Visual!"}, true));
         },
         false},
        {"one member more",
         [&](Calculation& c) {
             // "Visual" stays and "x" is added, which a comparison stopping at the end of the
             // shorter list would miss.
             c.sources[1].values = replaced(c.sources[1].values, "methods", value("", {"Visual", "x"}, true));
         },
         false},
        {"a number beside the same text",
         [&](Calculation& c) {
             // Starts from the text already there, so the number is the only new thing, and the
             // evidence does not show it.
             rules::FieldValue notes = value(std::string(c.sources[0].values.at("notes").text()), {}, true);
             notes.number = 5;
             c.sources[0].values = replaced(c.sources[0].values, "notes", notes);
         },
         true},
        {"one value fewer", [](Calculation& c) { c.sources[0].values = {}; }, false},
        {"a line's item", [](Calculation& c) { c.lines[1].item.id = "trip2"; }, false},
        {"a line's description", [](Calculation& c) { c.lines[1].item.description = "Trip"; }, true},
        {"a line's amount", [](Calculation& c) { c.lines[1].amount += 1; }, false},
        {"a line's quantity", [](Calculation& c) { c.lines[0].quantity += 1; }, false},
        {"a line's scale", [](Calculation& c) { c.lines[0].quantityScale = 100; }, false},
        {"a line's base", [](Calculation& c) { c.lines[2].basisCents += 1; }, false},
        {"a contribution's flag", [](Calculation& c) { c.lines[0].contributions[0].excluded ^= true; }, false},
        {"a contribution's record", [](Calculation& c) { c.lines[0].contributions[0].source = 1; }, false},
        {"a contribution's quantity", [](Calculation& c) { c.lines[0].contributions[1].quantity += 1; }, false},
        {"one line fewer", [](Calculation& c) { c.lines.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        Calculation changed = base;
        c.change(changed);
        // The texts are compared first to confirm the expected answer itself. The part-by-part
        // comparison must then give it in both directions, so that an extra source, value or line
        // is noticed on either side.
        EXPECT_EQ(runEvidence(changed) == text, c.same) << c.what;
        EXPECT_EQ(sameRunEvidence(base, changed), c.same) << c.what;
        EXPECT_EQ(sameRunEvidence(changed, base), c.same) << c.what;
    }

    // A text the evidence cannot hold is refused as the writer refuses it.
    Calculation held = base;
    held.customer.city = "Al\x01" "der";
    // Both arguments are the same object, so finding them equal is no reason to skip the check for
    // characters that XML cannot hold.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sameRunEvidence(held, held); }), "Invalid XML control character.");
}

// Within a limit the text is the same; past it nothing is given.
TEST(RunEvidence, WithinALimit) {
    const Calculation run = norv::test::fixtureRun();
    const std::string text = runEvidence(run);
    // The limit is inclusive: a text of exactly that many bytes is still returned. 1 << 26 is
    // 67,108,864, far above what the fixture needs.
    for (const std::size_t limit : {text.size(), text.size() + 1, std::size_t(1) << 26})
        EXPECT_EQ(invoiceRunXmlWithin(run, limit), text) << limit;
    // One byte too few already gives nullopt, never a shortened text.
    for (const std::size_t limit : {std::size_t(0), std::size_t(10), text.size() - 1})
        EXPECT_EQ(invoiceRunXmlWithin(run, limit), std::nullopt) << limit;
}

}  // namespace
