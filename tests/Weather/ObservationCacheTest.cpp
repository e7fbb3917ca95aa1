/*
 * Tests the one-line file that keeps the last observation between runs. A sample is written and
 * read back, spoiled one field at a time, and written under failure or a kill, to show that a
 * reader gets a complete, recent observation or nothing. Reading takes the present time as an
 * argument, so all ages are measured against one fixed moment.
 */
#include "Records/Leftovers.h"
#include "TestSupport.h"
#include "Weather/ObservationCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pole::weather;
using norv::test::TempDir;
namespace fs = std::filesystem;

constexpr std::int64_t now = 1781805600LL * ticksPerSecond;

// Values that are hard to keep in a line of text: quotes, a backslash and blanks in the
// description, and numbers that need all 17 digits.
Observation sample() {
    Observation o;
    o.stationId = "KMSP";
    o.description = "Light \"freezing\" rain \\ drizzle";
    o.condition = "Freezing Rain";
    o.windText = "SSW";
    o.station = {44.8831, -93.2289};
    o.location = {44.97999999999999, -93.26384};
    o.observedAt = now - 600 * ticksPerSecond - 1234567;  // kept to the second
    o.fetchedAt = now - 5 * ticksPerSecond;
    o.temperatureF = 31.280000000000001;
    o.windMph = 6.2137119223700003;
    return o;
}

TEST(ObservationCache, WrittenAndReadBack) {
    TempDir dir;
    const fs::path file = dir / observationCacheName;
    const Observation written = sample();
    writeObservationCache(file, written);
    const std::optional<Observation> read = readObservationCache(file, now);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stationId, written.stationId);
    EXPECT_EQ(read->description, written.description);
    EXPECT_EQ(read->condition, written.condition);
    EXPECT_EQ(read->windText, written.windText);
    EXPECT_EQ(read->station.latitude, written.station.latitude);
    EXPECT_EQ(read->location.latitude, written.location.latitude);
    EXPECT_EQ(read->location.longitude, written.location.longitude);
    // The division drops the part below a second, which the sample has on purpose. The fetch time
    // is a whole number of seconds and comes back equal.
    EXPECT_EQ(read->observedAt, (written.observedAt / ticksPerSecond) * ticksPerSecond);
    EXPECT_EQ(read->fetchedAt, written.fetchedAt);
    // Compared exactly and not nearly: 17 significant digits bring a double back bit for bit.
    EXPECT_EQ(read->temperatureF, written.temperatureF);
    EXPECT_EQ(read->windMph, written.windMph);
    // One line, no line end, numbers exact in the C locale; only the file
    // itself is left in the folder.
    const std::string line = norv::test::readFile(file);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(line.starts_with("1 \"KMSP\" 44.883099999999999 -93.228899999999996 ")) << line;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Absent values must come back absent, not as a temperature or wind of zero.
    Observation quiet = written;
    quiet.temperatureF.reset();
    quiet.windMph.reset();
    writeObservationCache(file, quiet);
    const std::optional<Observation> again = readObservationCache(file, now);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->temperatureF);
    EXPECT_FALSE(again->windMph);
}

TEST(ObservationCache, FilesThatGiveNothing) {
    TempDir dir;
    const fs::path file = dir / observationCacheName;
    const std::string good = observationCacheLine(sample());
    // The good line with one field replaced. Thirteen blanks are cut at, and whatever follows the
    // last of them stays one part, so the blanks inside the later quoted texts do no harm.
    const auto field = [&good](int index, const std::string& value) {
        // The first 13 fields hold no blanks inside quotes in the sample.
        std::vector<std::string> parts;
        std::size_t at = 0;
        for (int i = 0; i < 13; ++i) {
            const std::size_t blank = good.find(' ', at);
            parts.push_back(good.substr(at, blank - at));
            at = blank + 1;
        }
        parts.push_back(good.substr(at));
        parts[static_cast<std::size_t>(index)] = value;
        std::string line;
        for (const std::string& part : parts) line += (line.empty() ? "" : " ") + part;
        return line;
    };
    Observation old = sample();
    // One second past the two hours for which an observation may be used.
    old.observedAt = now - 7201 * ticksPerSecond;
    // Keeps its station and its description, yet counts as saying nothing without temperature,
    // wind and condition.
    Observation silent = sample();
    silent.temperatureF.reset();
    silent.windMph.reset();
    silent.windText.clear();
    silent.condition.clear();
    // The index is the field's place in the line, counted from 0: 2 is the station's latitude, 4
    // and 5 are the location, 8 tells whether a temperature is present, 9 is the temperature and
    // 11 the wind.
    const std::pair<const char*, std::string> cases[] = {
        {"version 2", field(0, "2")},
        {"latitude 91", field(2, "91")},
        {"longitude -181", field(5, "-181")},
        {"temperature 201 while absent", field(9, "201")},
        {"wind -1", field(11, "-1")},
        {"presence 2", field(8, "2")},
        {"a decimal comma", field(9, "31,28")},
        {"not a number", field(4, "nan")},
        {"two hours and a second old", observationCacheLine(old)},
        {"says nothing", observationCacheLine(silent)},
        {"cut short", good.substr(0, good.size() - 12)},
        {"an open quote", good.substr(0, good.size() - 1)},
        {"empty", ""},
    };
    for (const auto& [name, content] : cases) {
        norv::test::writeFile(file, content);
        EXPECT_FALSE(readObservationCache(file, now)) << name << ": " << content;
    }
    norv::test::writeFile(file, good);
    EXPECT_TRUE(readObservationCache(file, now)) << "the table's lines differ from a good one only as named";
    fs::remove(file);
    // A missing file is no error and gives nothing, like an unusable one.
    EXPECT_FALSE(readObservationCache(file, now));
}

TEST(ObservationCache, AFailedWriteLeavesNoTemporary) {
    TempDir dir;
    const fs::path file = dir / observationCacheName;
    // A folder in the way of the temporary's rename.
    fs::create_directory(file);
    // A file cannot be renamed over a folder, so the write fails at its last step, when the
    // temporary already exists. The file inside shows that the folder was left alone.
    norv::test::writeFile(file / "keep", "x");
    EXPECT_THROW(writeObservationCache(file, sample()), std::runtime_error);
    // The one entry is the folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(norv::test::readFile(file / "keep"), "x");
}

// A cache write killed on the way leaves "weather-observation-{GUID}.cache"
// in the data folder; the start-up sweep removes it, but not while another
// program is writing the cache, and never the cache itself.
TEST(ObservationCache, TheStartUpSweepRemovesWhatKilledWritesLeft) {
    TempDir dir;
    const fs::path file = dir / observationCacheName;
    writeObservationCache(file, sample());
    // Lists the folder anew at each call, by the same name test the program uses for its
    // temporaries.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (pole::isDataFolderTemporaryName(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        return found;
    };
    const auto writeInChild = [&] { writeObservationCache(file, sample()); };
    ASSERT_TRUE(norv::test::killedWhileWriting(16, writeInChild));
    // The killed write left its temporary, which gives the sweep something to remove.
    ASSERT_EQ(temporaries().size(), 1u);
    {
        // Holds a second write half done in another process, so there are two temporaries and the
        // sweep must leave both, even the abandoned one. The block ends the writer before the next
        // sweep.
        norv::test::StoppedWriter live(16, writeInChild);
        ASSERT_TRUE(live.stopped());
        pole::sweepDataFolderTemporaries(dir.path());
        EXPECT_EQ(temporaries().size(), 2u) << "nothing is swept while a cache is written";
    }
    pole::sweepDataFolderTemporaries(dir.path());
    EXPECT_TRUE(temporaries().empty());
    // Still readable after a killed and a stopped write, since neither had put its temporary in
    // the cache's place.
    EXPECT_TRUE(readObservationCache(file, now)) << "the cache itself stays";
}

}  // namespace
