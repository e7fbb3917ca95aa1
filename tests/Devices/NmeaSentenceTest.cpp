/*
 * Covers the two steps between raw serial bytes and NMEA fields. SentenceFramer keeps an
 * unfinished sentence between feeds and hands on complete ones, from "$" up to the line end,
 * without looking at checksums. splitSentence then takes one such line, verifies the checksum and
 * cuts it into fields. The tests wrap both in helpers that return owned strings, so results can be
 * compared after further feeds.
 */
#include "Devices/NmeaSentence.h"
#include "NmeaCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pole::nmea::SentenceFramer;
using pole::nmea::splitSentence;
using Fields = std::vector<std::string>;

Fields split(std::string_view line) {
    // Starts with a stale entry, because a refused line must also empty the caller's vector.
    // Without it, a splitter that returned false and left old fields behind would pass.
    std::vector<std::string_view> views{"left over"};
    const bool valid = splitSentence(line, views);
    EXPECT_EQ(valid, !views.empty()) << line;
    return Fields(views.begin(), views.end());
}

std::vector<std::string> frame(SentenceFramer& framer, std::string_view bytes) {
    std::vector<std::string> sentences;
    framer.feed(bytes, [&](std::string_view sentence) { sentences.emplace_back(sentence); });
    return sentences;
}

// The characters a copy of the framer holds of an unfinished sentence: a
// line end hands them on (a lone "$" is not handed on).
std::size_t heldLength(SentenceFramer framer) {
    const auto held = frame(framer, "\r\n");
    return held.empty() ? 0 : held.front().size();
}

TEST(NmeaSentence, ChecksumAndSplit) {
    const std::string gga = "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76";
    struct Case {
        std::string line;
        Fields expected;
    };
    // The checksum is the XOR of the characters between "$" and the first "*". Nothing gives 00, a
    // single comma gives its own code 2C, and "GPGGA" gives 56. Empty fields are kept, so a comma
    // alone makes two of them and field positions never shift. Trailing CR and LF are cut off in
    // any number, but a space or other text after the digits refuses the line.
    const Case cases[] = {
        {gga, {"GPGGA", "092750.000", "5321.6802", "N", "00630.3372", "W", "1", "8", "1.03", "61.7", "M", "55.2", "M",
               "", ""}},
        {gga + "\r\n", split(gga)},
        {gga + "\n\r\n", split(gga)},
        {"$GPTXT,01,01,02,u-blox ag - www.u-blox.com*50", {"GPTXT", "01", "01", "02", "u-blox ag - www.u-blox.com"}},
        {"$GNVTG,,,,,,,,,N*2E", {"GNVTG", "", "", "", "", "", "", "", "", "N"}},
        {"$GPGGA*56", {"GPGGA"}},
        {"$*00", {""}},
        {"$,*2C", {"", ""}},
        {"$GNRMC,,V,,,,,,,,,,N,V*37", {"GNRMC", "", "V", "", "", "", "", "", "", "", "", "", "N", "V"}},
        // Lower-case hexadecimal digits.
        {"$GNVTG,,,,,,,,,N*2e", {"GNVTG", "", "", "", "", "", "", "", "", "N"}},
        {"$GNGSA,A,3,80,71,73,79,69,,,,,,,,1.83,1.09,1.47*17", {"GNGSA", "A", "3", "80", "71", "73", "79", "69", "", "",
                                                               "", "", "", "", "", "1.83", "1.09", "1.47"}},
        {"$GPZDA,201530.00,04,07,2002,00,00*60", {"GPZDA", "201530.00", "04", "07", "2002", "00", "00"}},
        // Refused: wrong checksum, one digit, three characters, no "*",
        // no "$", digits that are not hexadecimal, text after the checksum.
        {"$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*77", {}},
        {"$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*7", {}},
        {"$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*761", {}},
        {"$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,", {}},
        {"GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76", {}},
        {"$GPGGA*5G", {}},
        {"$GPGGA*56 ", {}},
        {"$GPGGA*56\r\nX", {}},
        // The first "*" decides.
        {"$GPTXT,a*b*27", {}},
        {"", {}},
        {"\r\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.line), c.expected) << c.line;
}

TEST(NmeaSentence, FramerFindsSentencesInAByteStream) {
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const std::string a = "$GPGSA,A,1,,,,,,,,,,,,,,,*1E";
    const std::string b = "$GNRMC,,V,,,,,,,,,,N,V*37";
    // The explicit length keeps the zero bytes; built from the bare literal, the string would stop
    // at the first one.
    const std::string ubx = std::string("\xb5\x62\x01\x07\x5c\x00\x00\x00", 8);
    // Any byte that is not printable ASCII drops the sentence it interrupts, and the rest is
    // skipped until the next "$". CR and LF each end a sentence, yet the pair yields one, as
    // nothing is held when the LF arrives. A sentence without a line end stays inside the framer.
    const Case cases[] = {
        {"CR LF", a + "\r\n" + b + "\r\n", {a, b}},
        {"LF only", a + "\n" + b + "\n", {a, b}},
        {"CR only", a + "\r" + b + "\r", {a, b}},
        {"no line end yet", a + "\r\n" + b, {a}},
        {"text before the first $", "ANTSTATUS=OK\r\n" + a + "\r\n", {a}},
        {"a new $ drops a partial sentence", "$GPGGA,0927" + a + "\r\n", {a}},
        {"lone $", "$\r\n$$\r\n" + a + "\n", {a}},
        {"binary frame between sentences", a + "\r\n" + ubx + b + "\r\n", {a, b}},
        {"binary byte inside a sentence", "$GPGSA,A,1,\x01,,,\r\n" + b + "\r\n", {b}},
        {"tab inside a sentence", "$GPGSA,A,1,\t\r\n" + b + "\r\n", {b}},
        {"high byte ends a sentence and what follows", "$GPGS\xc3\xa9" "A,1*00\r\n" + b + "\r\n", {b}},
        {"NUL bytes", std::string("\0\0", 2) + a + "\r\n", {a}},
        {"no checksum: framed all the same", "$GPGGA,1,2\r\n", {"$GPGGA,1,2"}},
    };
    for (const auto& c : cases) {
        SentenceFramer framer;
        EXPECT_EQ(frame(framer, c.bytes), c.expected) << c.name;
        EXPECT_LE(heldLength(framer), SentenceFramer::maxLength);
    }
}

TEST(NmeaSentence, FramingDoesNotDependOnHowReadsSplitTheBytes) {
    const std::string stream = "junk$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n\xb5\x62$GNRMC,,V,,,,,,,,,,N,V*37\r\n$GPGGA*56\n";
    SentenceFramer reference;
    const auto expected = frame(reference, stream);
    // Guards the comparisons below, which would also hold if the framer found nothing in any run.
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        // Two cuts make three reads, which lets one sentence span more than two of them. The first
        // cut tries each position; the second moves in steps of 7 to limit the number of runs.
        for (std::size_t second = first; second <= stream.size(); second += 7) {
            SentenceFramer framer;
            std::vector<std::string> got;
            for (const auto part : {std::string_view(stream).substr(0, first),
                                    std::string_view(stream).substr(first, second - first),
                                    std::string_view(stream).substr(second)}) {
                const auto sentences = frame(framer, part);
                got.insert(got.end(), sentences.begin(), sentences.end());
            }
            EXPECT_EQ(got, expected) << "split at " << first << " and " << second;
        }
    }
}

TEST(NmeaSentence, OverlongSentencesAreDropped) {
    const std::string fill = "$GPTXT,01,01,02,";
    // The limit counts the "$" but not the line end, so this sentence just fits and one more
    // character drops it.
    const std::string exact = fill + std::string(SentenceFramer::maxLength - fill.size(), 'x');
    const std::string overlong = exact + "x";
    const std::string next = "$GPGGA*56";

    // One framer serves all the steps, so each also checks that the overlong or skipped input
    // before it left nothing behind.
    SentenceFramer framer;
    EXPECT_EQ(frame(framer, exact + "\r\n"), std::vector<std::string>{exact});
    EXPECT_EQ(frame(framer, overlong + "\r\n" + next + "\r\n"), std::vector<std::string>{next});
    // A line of 2000 characters with a "$" at its end starts a clean sentence.
    EXPECT_EQ(frame(framer, std::string(2000, 'y') + next + "\r\n"), std::vector<std::string>{next});
    // Without a line end the input could grow for ever; the framer must give up on it instead of
    // storing all 5001 characters.
    EXPECT_EQ(frame(framer, "$" + std::string(5000, 'z')), std::vector<std::string>{});
    EXPECT_LE(heldLength(framer), SentenceFramer::maxLength);
}

}  // namespace
