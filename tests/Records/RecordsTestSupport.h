#pragma once

#include "Configuration/Diagnostics.h"
#include "Records/Database.h"
#include "TestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norv::test {

// The time zone the record tests' databases are made in.
inline const std::string zone = "Eastern Standard Time";

// A new, closed "inspections.sqlite3" at the current schema in `dir`.
inline std::filesystem::path newDatabaseFile(const TempDir& dir) {
    const auto path = dir / "inspections.sqlite3";
    pole::Database database(path, "Pat Lee", zone, true);
    return path;
}

// Sends the process-wide log to a private folder while it exists, then
// back where a process starts with it.
class CapturedLog {
public:
    CapturedLog() { pole::diagnostics::configureLogFolder(dir_.path(), tag_); }
    ~CapturedLog() { pole::diagnostics::configureLogFolder(pole::diagnostics::localAppDataFolder(), "NORV"); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string text() const {
        const auto file = dir_ / "logs" / (tag_ + "-startup.log");
        return std::filesystem::exists(file) ? readFile(file) : std::string{};
    }

private:
    TempDir dir_;
    std::string tag_ = "records-" + std::to_string(::getpid());
};

}  // namespace norv::test
