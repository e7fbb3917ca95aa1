/*
 * Checks the rules for an inspection's header, the parsing of typed township and range tokens, and
 * the summary lines built from the header. The validators return a single string in which the
 * messages follow one another in a fixed order, so expected results are sums of the constants
 * below. Record validation runs the header rules first and then adds messages for the typed
 * fields.
 */
#include "Records/HeaderRules.h"

#include <gtest/gtest.h>

namespace {

using pole::Header;

// The trailing space belongs to each message: it separates the texts when several are joined, and
// a single message keeps it too.
const std::string job = "Job Number is required (up to 16 letters, digits, or hyphens). ";
const std::string customer = "Customer is required. ";
const std::string inspector = "Configure the assigned inspector in settings.xml. ";
const std::string weather = "Weather is required. ";
const std::string together = "Enter township, range, and section together, or clear the entire group. ";
const std::string location = "Enter a map number, a location, or a complete township/range/section group. ";
const std::string sideWithout = "Side may only be selected with a complete township/range/section group. ";
const std::string sideInvalid = "Select a valid section side. ";
const std::string token = "Use a number followed by its direction, such as 14N or 35E. ";
const std::string section = "Section must be a whole number from 1 to 36. ";

Header passingHeader() {
    // The customer is left as constructed. Its default passes the rule, which is also why the
    // default header below gives no customer message.
    Header header;
    header.job_number = "A-1";
    header.inspector = "Pat Lee";
    header.weather = "Sunny";
    header.location = "Elm St";
    return header;
}

// Works on its own copy, so the header passed in can serve as a base for further cases.
Header withGroup(Header header, int township, const char* townshipDirection, int range, const char* rangeDirection,
                 int sectionNumber) {
    header.township = township;
    header.township_direction = townshipDirection;
    header.range_number = range;
    header.range_direction = rangeDirection;
    header.section = sectionNumber;
    return header;
}

// The second argument decides whether a map number, a location or a complete group is demanded;
// false drops only that message.
TEST(ValidateHeader, DefaultHeaderGivesTheTextsInOrder) {
    EXPECT_EQ(pole::validateHeader(Header{}, true), job + inspector + weather + location);
    EXPECT_EQ(pole::validateHeader(Header{}, false), job + inspector + weather);
    EXPECT_EQ(pole::validateHeader(passingHeader(), true), "");
}

TEST(ValidateHeader, EachRuleAtItsEdges) {
    struct Case {
        std::string name;
        Header header;
        std::string expected;
    };
    auto noLocation = passingHeader();
    // Blanks and tabs count as no location, so cases built on this header need a map number or a
    // group to pass.
    noLocation.location = " \t";
    const auto complete = withGroup(noLocation, 12, "N", 30, "E", 36);
    // The header is taken by value, so a change made for one case cannot leak into the next.
    const auto with = [](Header header, auto change) {
        change(header);
        return header;
    };
    // "ABCDEFGHIJ-12345" has 10 + 1 + 5 = 16 characters, the longest job number. A group with one
    // bad part, such as section 37, does not count as complete and so gives both the group and the
    // location message. Side "X" without a group breaks two rules and gives both side messages,
    // the missing group first. Directions and sides must be upper case here.
    const Case cases[] = {
        {"job 16", with(passingHeader(), [](Header& h) { h.job_number = "ABCDEFGHIJ-12345"; }), ""},
        {"job 17", with(passingHeader(), [](Header& h) { h.job_number = "ABCDEFGHIJ-123456"; }), job},
        {"job space", with(passingHeader(), [](Header& h) { h.job_number = "A 1"; }), job},
        {"job empty", with(passingHeader(), [](Header& h) { h.job_number = ""; }), job},
        {"customer spaces", with(passingHeader(), [](Header& h) { h.customer = "   "; }), customer},
        {"inspector tab", with(passingHeader(), [](Header& h) { h.inspector = "\t\r\n"; }), inspector},
        {"weather", with(passingHeader(), [](Header& h) { h.weather = ""; }), weather},
        {"complete group", complete, ""},
        {"section 37", with(complete, [](Header& h) { h.section = 37; }), together + location},
        {"township 1000", with(complete, [](Header& h) { h.township = 1000; }), together + location},
        {"direction n", with(complete, [](Header& h) { h.township_direction = "n"; }), together + location},
        {"range only", with(noLocation, [](Header& h) { h.range_number = 3; }), together + location},
        {"map only", with(noLocation, [](Header& h) { h.map_number = "A7"; }), ""},
        {"side NE with group", with(complete, [](Header& h) { h.side = "NE"; }), ""},
        {"side NE without group", with(passingHeader(), [](Header& h) { h.side = "NE"; }), sideWithout},
        {"side X without group", with(passingHeader(), [](Header& h) { h.side = "X"; }), sideWithout + sideInvalid},
        {"side ne with group", with(complete, [](Header& h) { h.side = "ne"; }), sideInvalid},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::validateHeader(c.header, true), c.expected) << c.name;
    // Without the location demand a half-filled group is still refused.
    EXPECT_EQ(pole::validateHeader(with(noLocation, [](Header& h) { h.range_number = 3; }), false), together);
}

TEST(ValidateRecordHeader, TypedTownshipRangeAndSection) {
    struct Case {
        pole::FieldMap fields;
        std::string expected;
    };
    // Typed fields are judged one by one: a township alone passes, unlike a lone range in the
    // header. "14E" is a good range but not a township, so swapping the two gives the token
    // message twice. Blank fields are skipped.
    const Case cases[] = {
        {{{"header_township", "14N"}, {"header_range", "35e"}}, ""},
        {{{"header_township", " 5N "}}, ""},
        {{{"header_township", "14E"}}, token},
        {{{"header_township", "14E"}, {"header_range", "14N"}}, token + token},
        {{{"header_township", "  "}, {"header_section", ""}}, ""},
        {{{"header_section", "1"}}, ""},
        {{{"header_section", "36"}}, ""},
        {{{"header_section", "0"}}, section},
        {{{"header_section", "37"}}, section},
        {{{"header_section", "3a"}}, section},
        {{{"header_range", "1000W"}, {"header_section", "-1"}}, token + section},
    };
    for (const auto& c : cases) {
        pole::Inspection record;
        record.header = passingHeader();
        record.fields = c.fields;
        EXPECT_EQ(pole::validateRecordHeader(record, true), c.expected);
    }
    // The typed section is checked even when the header itself fails, and its message comes last.
    pole::Inspection empty;
    empty.fields = {{"header_section", "99"}};
    EXPECT_EQ(pole::validateRecordHeader(empty, false), job + inspector + weather + section);
}

TEST(ParsePlssToken, AcceptsOneToNineNineNineWithAnAllowedDirection) {
    struct Case {
        std::string text;
        std::string allowed;
        std::optional<pole::PlssToken> expected;
    };
    // Lower case is accepted and returned as upper case, and "007N" gives 7. Space around the
    // token is ignored, but not inside it; a sign, a missing direction, 0 and 1000 are refused.
    const Case cases[] = {
        {"14n", "NS", pole::PlssToken{14, 'N'}},   {"007N", "NS", pole::PlssToken{7, 'N'}},
        {" 35E\t", "EW", pole::PlssToken{35, 'E'}}, {"999S", "NS", pole::PlssToken{999, 'S'}},
        {"1W", "EW", pole::PlssToken{1, 'W'}},     {"N14", "NS", std::nullopt},
        {"1000N", "NS", std::nullopt},             {"0N", "NS", std::nullopt},
        {"14", "NS", std::nullopt},                {"14X", "NS", std::nullopt},
        {"14E", "NS", std::nullopt},               {"N", "NS", std::nullopt},
        {"1 4N", "NS", std::nullopt},              {"+4N", "NS", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::parsePlssToken(c.text, c.allowed), c.expected) << c.text;
}

// The township is padded to two digits, 5 becoming "05", while section 3 is not. The directions N
// and W come from the header's defaults, and on their own they produce no line.
TEST(PlssSummaryLines, MapLineAndGroupLine) {
    pole::Inspection record;
    EXPECT_TRUE(pole::plssSummaryLines(record).empty());
    record.header.map_number = "A7";
    record.header.township = 5;
    record.header.range_number = 12;
    record.header.section = 3;
    record.header.side = "NE";
    EXPECT_EQ(pole::plssSummaryLines(record),
              (std::vector<std::string>{"Map # A7", "Township: 05N, Range: 12W, Section: 3, Side: NE"}));
    // Blank text counts as absent, so the map line disappears. Without its number the township
    // part goes too, and the remaining parts join without a stray comma.
    record.header.map_number = "  ";
    record.header.township.reset();
    record.header.side = " ";
    EXPECT_EQ(pole::plssSummaryLines(record), (std::vector<std::string>{"Range: 12W, Section: 3"}));
}

}  // namespace
