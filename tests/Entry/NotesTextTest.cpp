/*
 * Checks the text rules behind the notes: how an abbreviation is joined to existing comments, when
 * the result is refused, and how a GPS reading is written out. The functions are called directly,
 * without widgets, and a refusal is expected as a `std::runtime_error` whose message is compared
 * word for word.
 */
#include "Entry/NotesText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NotesTextTest, AbbreviationIsAppendedUnderTheNotesRule) {
    struct Case {
        std::u16string comments;
        std::u16string code;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"", u"WP", u"WP"},                          // no leading space in an empty box
        {u"WP", u"DK", u"WP DK"},                     // one space between picks
        {u"ends ", u"DK", u"ends  DK"},               // a trailing space is not looked at
        {u"line one\nline two", u"WP", u"line one line two WP"},  // line breaks become spaces
        {u"hole 5'", u"DK", u"hole 5\u2032 DK"},      // a quote after a number becomes a prime
    };
    for (const Case& c : cases) EXPECT_EQ(pole::withAbbreviation(c.comments, c.code), c.expected);
}

TEST(NotesTextTest, RefusedAbbreviationKeepsTheNotesRuleSentence) {
    const std::u16string nearlyFull(250, u'a');
    // The joining space counts: 250 + 1 + 6 = 257 is refused, while 250 + 1 + 4 = 255 just fits
    // below.
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::withAbbreviation(nearlyFull, u"ABCDEF"); }),
              "Notes cannot exceed 255 characters");
    EXPECT_EQ(pole::withAbbreviation(nearlyFull, u"ABCD").size(), 255u);
    // The backtick sits in the existing comments, so the whole result is checked, not just the
    // added code.
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([] { pole::withAbbreviation(u"a`b", u"WP"); }),
              "Notes cannot contain control characters or backticks");
}

TEST(NotesTextTest, CoordinateLinesHaveSixDecimalsOrAQuestionMark) {
    pole::GpsReading reading;
    reading.latitude = 44.5;
    reading.longitude = -93.1234567;
    EXPECT_EQ(pole::latitudeLine(reading), "Latitude: 44.500000");
    // The seventh decimal is rounded, not cut: -93.1234567 ends in 457.
    EXPECT_EQ(pole::longitudeLine(reading), "Longitude: -93.123457");
    EXPECT_EQ(pole::latitudeLine(std::nullopt), "Latitude: ?");
    EXPECT_EQ(pole::longitudeLine(std::nullopt), "Longitude: ?");
}

}  // namespace
