#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norv::test {

// What a small reading of a PDF's cross-reference table finds: the offsets
// of its rows, and whether each points at the line "<n> 0 obj".
struct XrefReading {
    std::size_t size = 0;
    std::vector<std::uint64_t> offsets;  // objects 1 .. size - 1
    bool offsetsPointAtObjects = false;
    bool trailerMatches = false;
};

// Reads the table at the offset that "startxref" names, independently of
// the writer.
inline XrefReading readXref(const std::string& pdf) {
    XrefReading reading;
    const auto start = pdf.rfind("startxref\n");
    if (start == std::string::npos) return reading;
    const std::size_t xref = std::stoull(pdf.substr(start + 10));
    if (pdf.compare(xref, 7, "xref\n0 ") != 0) return reading;
    std::size_t at = xref + 7;
    const auto lineEnd = pdf.find('\n', at);
    reading.size = std::stoull(pdf.substr(at, lineEnd - at));
    at = lineEnd + 1;
    if (pdf.compare(at, 20, "0000000000 65535 f \n") != 0) return reading;
    at += 20;
    reading.offsetsPointAtObjects = true;
    for (std::size_t number = 1; number < reading.size; ++number, at += 20) {
        const std::string row = pdf.substr(at, 20);
        if (row.substr(10) != " 00000 n \n") reading.offsetsPointAtObjects = false;
        const std::uint64_t offset = std::stoull(row.substr(0, 10));
        reading.offsets.push_back(offset);
        const std::string opening = std::to_string(number) + " 0 obj\n";
        if (pdf.compare(offset, opening.size(), opening) != 0) reading.offsetsPointAtObjects = false;
    }
    const std::string trailer = "trailer\n<< /Size " + std::to_string(reading.size) + " /Root 1 0 R >>\nstartxref\n" +
                                std::to_string(xref) + "\n%%EOF\n";
    reading.trailerMatches = pdf.compare(at, std::string::npos, trailer) == 0;
    return reading;
}

// Runs an outside checker; fails the test when it exits non-zero.
inline std::string checked(const std::string& command) {
    const auto result = runCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    return result.output;
}

// The value of one "Name:   value" line of pdfinfo's output.
inline std::string infoValue(const std::string& info, const std::string& name) {
    const auto at = info.find(name + ":");
    if (at == std::string::npos) return {};
    const auto from = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

// The names in a folder, sorted.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string quoted(const std::filesystem::path& path) { return shellQuote(path.string()); }

}  // namespace norv::test
