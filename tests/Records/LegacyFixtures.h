#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace norv::test {

// Runs legacy_fixtures.py (beside the tests) with the arguments, which are
// quoted here, and returns its output.
inline std::string runLegacyFixtures(const std::vector<std::string>& arguments) {
    const auto script = std::filesystem::path(NORV_RECORDS_TEST_DIR) / "legacy_fixtures.py";
    std::string command = "python3 " + shellQuote(script.string());
    for (const auto& argument : arguments) command += " " + shellQuote(argument);
    const auto result = runCommand(command);
    EXPECT_EQ(result.exitCode, 0) << command;
    return result.output;
}

// Writes a database of an earlier schema version, with records unless
// options is "--empty".
inline void writeLegacyFile(const std::filesystem::path& path, int version, const std::string& options = {}) {
    std::vector<std::string> arguments{std::to_string(version), path.string()};
    if (!options.empty()) arguments.push_back(options);
    runLegacyFixtures(arguments);
}

}  // namespace norv::test
