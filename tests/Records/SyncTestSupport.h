#pragma once

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norv::test {

// The record digest of record_digest.py (beside the tests): "example" for the
// documented one-record stream, or a database file.
inline std::string pythonDigest(const std::string& argument) {
    const auto script = std::filesystem::path(NORV_RECORDS_TEST_DIR) / "record_digest.py";
    const auto result = runCommand("python3 " + shellQuote(script.string()) + " " + shellQuote(argument));
    EXPECT_EQ(result.exitCode, 0) << argument;
    return result.output.substr(0, result.output.find('\n'));
}

// Names in a folder that begin with `prefix`, sorted, one per line.
inline std::string entriesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

}  // namespace norv::test
