#include "Configuration/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using pole::parseDigits;
using pole::parseHundredths;

TEST(Trim, RemovesOnlySpaceTabCrLf) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {" \t a b \r\n", "a b"},
        {"\va", "\va"},
        {"   ", ""},
        {"", ""},
        {"x", "x"},
        {"\r\nx\ty\r\n", "x\ty"},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::trim(c.input), c.expected) << c.input;
}

TEST(TrimLower, TrimsSpacesOnlyAndLowersAscii) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"  Smith  ", "smith"},
        {"\tX", "\tx"},
        {"\xC3\x84"
         "B",
         "\xC3\x84"
         "b"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::trimLower(c.input), c.expected) << c.input;
}

TEST(Utf, StrictDecodingRefusesMalformedInput) {
    const std::string bad[] = {
        "\xC3",              // truncated
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong three-byte
        "\xED\xA0\x80",      // surrogate D800
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\x80",              // stray continuation
        "a\xFF",
    };
    for (const auto& text : bad) {
        try {
            pole::toWide(text);
            ADD_FAILURE() << "accepted " << pole::toHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8.");
        }
    }
}

TEST(Utf, RoundTripsAllPlanes) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    const std::u16string wide = pole::utf8ToWide(text);
    EXPECT_EQ(wide, (std::u16string{u'a', u'\u00E9', u'\u20AC', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(pole::wideToUtf8(wide), text);
    EXPECT_EQ(pole::toWide(""), u"");
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacter) {
    EXPECT_EQ(pole::wideToUtf8(std::u16string{char16_t(0xD800)}), "\xEF\xBF\xBD");
    EXPECT_EQ(pole::wideToUtf8(std::u16string{u'x', char16_t(0xDC00), u'y'}), "x\xEF\xBF\xBDy");
    EXPECT_EQ(pole::wideToUtf8(std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}),
              "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
    const std::vector<std::uint8_t> bytes = {0x0A, 0xFF};
    EXPECT_EQ(pole::toHex(bytes), "0aff");
    EXPECT_EQ(pole::hexDecode("0aFF"), bytes);
    EXPECT_EQ(pole::toHex({}), "");
    EXPECT_TRUE(pole::hexDecode("").empty());
    for (const char* bad : {"abc", "zz", "0g", " 0a"}) {
        try {
            pole::hexDecode(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hex data.");
        }
    }
}

TEST(ParseDigits, AcceptsOnlyPlainDigitsWithinInt32) {
    struct Case {
        std::string input;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"0042", 42}, {"0", 0}, {"2147483647", 2147483647}, {"2147483648", std::nullopt},
        {"-5", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt}, {"+1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDigits(c.input), c.expected) << c.input;
}

TEST(ParseHundredths, FollowsTheFixedPointRules) {
    struct Case {
        std::string input;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"12.5", 1250},      {"12.05", 1205},         {"12.", 1200},          {".5", 50},
        {".", 0},            {"007", 700},            {"100000", 10000000},   {"100000.99", 10000099},
        {"100001", std::nullopt}, {"1.234", std::nullopt}, {"1.2.3", std::nullopt}, {"-1", std::nullopt},
        {"+1", std::nullopt},     {" 1", std::nullopt},    {"1e2", std::nullopt},   {"1,000", std::nullopt},
        {"", std::nullopt},       {"99999999999", std::nullopt}, {"1.a", std::nullopt}, {"0.07", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(parseHundredths(c.input), c.expected) << c.input;
}

TEST(Dates, FormatAndParseDayNumbers) {
    EXPECT_EQ(pole::formatDate(0), "1970-01-01");
    EXPECT_EQ(pole::formatDate(19723), "2024-01-01");
    EXPECT_EQ(pole::formatDate(-1), "1969-12-31");
    EXPECT_EQ(pole::parseWeekEndingDate("1970-01-01"), 0);
    EXPECT_EQ(pole::parseWeekEndingDate("1969-12-31"), -1);
    EXPECT_EQ(pole::parseWeekEndingDate("2024-02-29"), 19782);
    EXPECT_EQ(pole::parseWeekEndingDate("2000-02-29"), 11016);
    for (int day : {-1000, 0, 19723, 19782, 50000}) {
        EXPECT_EQ(pole::parseWeekEndingDate(pole::formatDate(day)), day);
    }
}

TEST(Dates, RefusesMalformedWeekEndingDates) {
    const std::string bad[] = {"2023-02-29", "2024-13-01", "2024-1-01", "2024/01/01", "2024-01-01 ",
                               "1900-02-29", "2024-00-10", "2024-01-00", "2024-04-31", "2024-0a-01",
                               "", "+024-01-01"};
    for (const auto& text : bad) {
        try {
            pole::parseWeekEndingDate(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid week ending date.");
        }
    }
}

}  // namespace
