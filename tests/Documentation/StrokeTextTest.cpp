/*
 * Checks the text form of a drawing in both directions: parsing into strokes, writing back, and
 * the two combined. A stroke is a pen width, a bar, then x,y points separated by spaces and closed
 * by a semicolon. Tables fix the grammar, Python serves as an independent judge of number
 * formatting, and seeded random strokes test the round trip, so a failure can be repeated. The
 * property that matters most is stability: text that has been read and saved once must not change
 * on the next save.
 */
#include "Documentation/StrokeText.h"
#include "TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace {

using pole::CanvasPoint;
using pole::parseStrokes;
using pole::Stroke;
using pole::strokesText;

// The expected strokes are compared exactly, floats included, so clamped points are listed with
// the very float values the reader produces.
struct ReadCase {
    const char* text;
    std::vector<Stroke> strokes;
};

// Widths from 1 to 200 are accepted, both ends included; a bad width drops the whole stroke, while
// a missing bar gives width 4. A point outside 0 to 1024 is skipped and reading goes on, but text
// that is not a number ends the stroke, keeping the points before it. Points on the canvas but off
// the disc are pulled to its edge, 500 units from the centre 512,512: 0,512 becomes 12,512.
TEST(StrokeText, ReaderGrammar) {
    const ReadCase cases[] = {
        {"", {}},
        {";", {}},
        {";;", {}},
        {"35|;", {}},
        {"512,512 600,600", {{{{512, 512}, {600, 600}}, 4}}},
        {"|512,512 ;", {}},
        {"35x|512,512 ;", {}},
        {"35 36|512,512 ;", {}},
        {"0.5|512,512 ;", {}},
        {"200.5|512,512 ;", {}},
        {"1|512,512 ;", {{{{512, 512}}, 1}}},
        {"200|512,512 ;", {{{{512, 512}}, 200}}},
        {" 35 |512,512 ;", {{{{512, 512}}, 35}}},
        {"\t35\n|\n512,512 ;", {{{{512, 512}}, 35}}},
        {"+35|+512,5.12e2 ;", {{{{512, 512}}, 35}}},
        {"1e999|512,512 ;", {}},
        {"nan|512,512 ;", {}},
        {"35|512 , 512 ;", {{{{512, 512}}, 35}}},
        {"35|512;600,600", {{{{600, 600}}, 4}}},
        {"35|1,2,3,4 ;", {{{{158.100494F, 158.79306F}}, 35}}},
        {"35|-5,10 600,600 ;", {{{{600, 600}}, 35}}},
        {"35|1024.5,512 0,512 ;", {{{{12, 512}}, 35}}},
        {"35|1024,1024 ;", {{{{865.553406F, 865.553406F}}, 35}}},
        {"35|512,512 a,b 600,600 ;", {{{{512, 512}}, 35}}},
        {"35|512,512|600,600 ;", {{{{512, 512}}, 35}}},
        {"35|512;512 600,600 ;", {}},  // read as 512, "6", 0: not a point, and then nothing
        {"35|512,512 600 ;", {{{{512, 512}}, 35}}},
        {"35|512x512 600,600 ;", {{{{600, 600}}, 35}}},
        {"35|512,1e999 600,600 ;", {}},
        {"35|512,512 ;70|600,600 700,700 ;", {{{{512, 512}}, 35}, {{{600, 600}, {700, 700}}, 70}}},
    };
    for (const auto& [text, strokes] : cases) EXPECT_EQ(parseStrokes(text), strokes) << '"' << text << '"';
}

struct WriteCase {
    std::vector<Stroke> strokes;
    const char* text;
};

TEST(StrokeText, WriterGrammar) {
    const WriteCase cases[] = {
        {{}, ""},
        {{{{{512, 512}}, 35}}, "35|512,512 ;"},
        {{{{{512, 512}, {600.25F, 700.5F}}, 35}, {{{100.123456F, 500}}, 70}},
         "35|512,512 600.25,700.5 ;70|100.123,500 ;"},
        {{{{}, 35}, {{{1, 2}}, 70}, {{}, 4}}, "70|1,2 ;"},
        {{{{{0.00001F, 0.0001F}, {1500000, 123456.7F}, {-0.0F, 1234567}}, 1e-5F}},
         "1e-05|1e-05,0.0001 1.5e+06,123457 -0,1.23457e+06 ;"},
    };
    for (const auto& [strokes, text] : cases) EXPECT_EQ(strokesText(strokes), text);
}

// Every number is written as the C library's %.6g of the float widened to
// double; Python's %-formatting of the same doubles is the judge.
TEST(StrokeText, NumbersMatchPercentSixG) {
    std::mt19937 random(24);
    std::uniform_real_distribution<float> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-9, 9);
    // Values at the edges of the format: signed zeros, the switches to exponent form, and near
    // ties. 512.0005F is stored as about 512.000488, so it is written as 512.
    std::vector<float> values = {0.0F, -0.0F, 1, 35, 70, 999999.5F, 1e6F, 0.0001F, 0.00009999F, 512.0005F};
    for (int i = 0; i < 2000; ++i) values.push_back(mantissa(random) * std::pow(10.0F, exponent(random)));

    std::vector<Stroke> strokes;
    // Each pair makes one stroke, with the first value used as both width and x. The file below
    // must list the same pairs in the same order.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) strokes.push_back({{{values[i], values[i + 1]}}, values[i]});
    norv::test::TempDir folder;
    {
        // The inner block closes the file, so that its contents are flushed before Python opens
        // it.
        std::ofstream numbers(folder / "numbers.txt");
        // Hexadecimal floats carry the exact bits, so Python formats the same doubles and no
        // decimal rounding creeps in on the way.
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            numbers << fmt::format("{:a} {:a}\n", static_cast<double>(values[i]), static_cast<double>(values[i + 1]));
    }
    const auto result = norv::test::runCommand(
        "python3 -c 'import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    w, y = (float.fromhex(v) for v in line.split())\n"
        "    sys.stdout.write(\"%.6g|%.6g,%.6g ;\" % (w, w, y))' " +
        norv::test::shellQuote((folder / "numbers.txt").string()));
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(strokesText(strokes), result.output);
}

// A global locale with a decimal comma changes neither side.
TEST(StrokeText, IgnoresTheGlobalLocale) {
    // A decimal comma would turn 35.5 into 35,5 and collide with the comma between x and y.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const std::string written = strokesText({{{{600.25F, 700.5F}}, 35.5F}});
    const auto read = parseStrokes("35.5|600.25,700.5 ;");
    // Restored before the checks, so a failing one does not leave the comma locale to later tests.
    std::locale::global(saved);

    EXPECT_EQ(written, "35.5|600.25,700.5 ;");
    EXPECT_EQ(read, (std::vector<Stroke>{{{{600.25F, 700.5F}}, 35.5F}}));
}

// How far six significant digits may move a number: half a unit of the
// sixth digit, and the float the reader stores.
double sixDigitError(float value) {
    // For 713.142857 the exponent is floor(2.85) = 2, so the first term is 0.5 * 10^-3 = 0.0005;
    // the float term adds about 0.000085.
    const double magnitude = std::fabs(static_cast<double>(value));
    return 0.5 * std::pow(10.0, std::floor(std::log10(magnitude)) - 5) +
           magnitude * std::numeric_limits<float>::epsilon();
}

TEST(StrokeText, RandomStrokeSetsSurviveARoundTrip) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::uniform_int_distribution<int> count(1, 12);
    for (int set = 0; set < 200; ++set) {
        // At least one stroke, and below at least one point in each, because a stroke without
        // points is not written and the counts would differ.
        std::vector<Stroke> strokes(static_cast<std::size_t>(count(random)));
        for (auto& stroke : strokes) {
            // Stays within the widths the reader accepts, 1 to 200.
            stroke.width = 1 + 199 * unit(random);
            stroke.points.resize(static_cast<std::size_t>(count(random)));
            for (auto& point : stroke.points) {
                // Inside radius 499, so rounding cannot carry a point off the disc.
                const float radius = 499 * std::sqrt(unit(random));
                // A full turn in radians; with the square root above, the points spread evenly
                // over the disc's area.
                const float angle = 6.2831853F * unit(random);
                point = {512 + radius * std::cos(angle), 512 + radius * std::sin(angle)};
            }
        }
        const std::string text = strokesText(strokes);
        const auto read = parseStrokes(text);
        ASSERT_EQ(read.size(), strokes.size()) << text;
        for (std::size_t s = 0; s < strokes.size(); ++s) {
            ASSERT_EQ(read[s].points.size(), strokes[s].points.size()) << text;
            const Stroke& written = strokes[s];
            EXPECT_NEAR(read[s].width, written.width, sixDigitError(written.width)) << text;
            for (std::size_t p = 0; p < written.points.size(); ++p) {
                EXPECT_NEAR(read[s].points[p].x, written.points[p].x, sixDigitError(written.points[p].x)) << text;
                EXPECT_NEAR(read[s].points[p].y, written.points[p].y, sixDigitError(written.points[p].y)) << text;
            }
        }
        // What was read back is written the same way again.
        EXPECT_EQ(strokesText(read), text);
    }
}

// A point clamped onto the disc's edge is written so that it reads back
// inside: a second save writes the same text.
TEST(StrokeText, EdgePointsKeepTheirTextOnTheNextSave) {
    // Plain rounding can push an edge point outwards: 158.100494,158.79306 would become
    // 158.1,158.793, just over 500 from the centre. The next read would clamp it again and the
    // text would drift with each save.
    for (const char* text : {"4|6,600 ;", "35|512,5 ;", "35|1024,512 ;", "35|100,100 ;", "70|900,950 ;",
                             "35|12.0001,512 ;", "35|866.5,865.9 ;"}) {
        const std::string first = strokesText(parseStrokes(text));
        const auto read = parseStrokes(first);
        ASSERT_EQ(read.size(), 1u) << text;
        const CanvasPoint point = read[0].points[0];
        const CanvasPoint clamped = pole::clampToDrawingDisc(point);
        // Clamping a point that is already inside returns it unchanged, so equality shows that the
        // point read back lies on the disc.
        EXPECT_TRUE(clamped.x == point.x && clamped.y == point.y) << text << " reads back inside: " << first;
        EXPECT_EQ(strokesText(read), first) << text;
    }
}

// Longer texts than a hand can draw are not read (an empty drawing); the
// limit itself is read.
TEST(StrokeText, TextsBeyondTheLimitAreNotRead) {
    const std::string stroke = "35|512,512 ;";
    // Spaces after the last semicolon add no stroke, so the padding brings the text to exactly the
    // limit without changing the drawing.
    std::string text = stroke + std::string(pole::maxStrokesTextBytes - stroke.size(), ' ');
    EXPECT_EQ(parseStrokes(text).size(), 1u);
    text += ' ';
    EXPECT_TRUE(parseStrokes(text).empty());
}

}  // namespace
