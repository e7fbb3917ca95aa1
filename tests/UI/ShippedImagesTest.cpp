#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = norv::test::sourceDir();

std::set<std::string> fileNamesUnder(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
}

// Every image a control may show is named by a literal in the sources; a
// name missing from assets/ paints nothing on the device.
TEST(ShippedImages, EveryImageTheSourcesNameIsInAssets) {
    // Names of the user's own files, not images the program ships.
    const std::set<std::string> usersFiles = {"company-logo.png"};
    const std::set<std::string> shipped = fileNamesUnder(sourceRoot / "assets");
    const std::regex literal(R"re("([^"*\\]+\.(?:png|svg))")re");
    int named = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
            const std::string name = fs::path((*it)[1].str()).filename().string();
            ++named;
            if (usersFiles.contains(name)) continue;
            EXPECT_TRUE(shipped.contains(name)) << name << " named in " << entry.path().lexically_relative(sourceRoot);
        }
    }
    EXPECT_GT(named, 20) << "the scan found the sources' image names";
}

}  // namespace
