// The fuzz target's checks over its seed corpus, so that every build runs
// what the fuzzer found worth keeping.
#include "TestSupport.h"
#include "fuzz/NmeaFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(NmeaFuzzCorpus, EverySeedPassesTheChecks) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NORV_NMEA_SEED_CORPUS)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const auto bytes = norv::test::readBytes(entry.path());
        EXPECT_EQ(norv::test::nmea::checkNmeaInput(bytes.data(), bytes.size()), "") << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "the seed corpus is missing";
}

}  // namespace
