#pragma once

#include "Records/Database.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norv::test {

// A new, closed "inspections.sqlite3" at the current schema in `dir`.
inline std::filesystem::path newDatabaseFile(const TempDir& dir) {
    const auto path = dir / "inspections.sqlite3";
    pole::Database database(path, "Pat Lee", "Eastern Standard Time", true);
    return path;
}

}  // namespace norv::test
