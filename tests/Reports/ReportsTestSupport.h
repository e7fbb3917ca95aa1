#pragma once

#include "Configuration/ExportDefinition.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace norv::test {

// A definition whose fields are the sources with the given captions.
inline pole::exports::ExportDefinition exportDefinition(
    int format, std::initializer_list<std::pair<std::string, std::string>> sourcesAndCaptions) {
    pole::exports::ExportDefinition definition;
    definition.format = format;
    for (const auto& [source, caption] : sourcesAndCaptions) definition.fields.push_back({source, caption, 22});
    return definition;
}

// A completed record with a pole number, disposition and position.
inline pole::Inspection poleRecord(std::int64_t id, const std::string& pole, const std::string& disposition,
                                   double latitude, double longitude) {
    pole::Inspection record;
    record.id = id;
    record.uuid = "uuid-" + pole;
    record.status = pole::InspectionStatus::Completed;
    record.pole_number = pole;
    record.fields["disposition"] = disposition;
    pole::GpsReading gps;
    gps.latitude = latitude;
    gps.longitude = longitude;
    record.gps = gps;
    return record;
}

// Smallest byte strings with the PNG and JPEG signatures.
inline std::vector<std::uint8_t> pngBytes(std::uint8_t tag) {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, tag};
}
inline std::vector<std::uint8_t> jpegBytes(std::uint8_t tag) { return {0xFF, 0xD8, 0xFF, 0xE0, tag}; }

// Runs python3 of the system (where Debian's python3 modules are) on a
// script with arguments; returns its standard output, failing the test on a
// non-zero exit.
inline std::string systemPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 -c " + shellQuote(script);
    for (const auto& argument : arguments) command += " " + shellQuote(argument);
    const auto result = runCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// The names in a folder, sorted.
inline std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder with its database, and an empty output folder beside it.
class ExportFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    pole::Database database{dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false};
    std::filesystem::path folder = dir / "out";

    void SetUp() override { std::filesystem::create_directories(folder); }
};

}  // namespace norv::test
