#pragma once

#include "Records/Database.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norv::test {

// Runs SQL (or a dot command) with the sqlite3 tool and returns its output.
inline std::string sqlite(const std::filesystem::path& file, const std::string& sql) {
    const auto result = runCommand("sqlite3 -batch " + shellQuote(file.string()) + " " + shellQuote(sql));
    EXPECT_EQ(result.exitCode, 0) << sql;
    return result.output;
}

// A new, closed "inspections.sqlite3" at the current schema in `dir`.
inline std::filesystem::path newDatabaseFile(const TempDir& dir) {
    const auto path = dir / "inspections.sqlite3";
    pole::Database database(path, "Pat Lee", "Eastern Standard Time", true);
    return path;
}

}  // namespace norv::test
