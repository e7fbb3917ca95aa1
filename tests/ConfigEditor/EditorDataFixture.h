#pragma once

#include "ConfigTestSupport.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "TestSupport.h"

#include <filesystem>
#include <string>

namespace norv::test {

// A data folder with the device's "settings.xml", beside the shipped
// program folder, with the configuration store pointed at both.
class EditorDataFixture {
public:
    EditorDataFixture() {
        std::filesystem::create_directories(data());
        std::filesystem::copy_file(pole::assetsDirectory() / "settings.xml", data() / "settings.xml");
    }

    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path configuration() const { return data() / "configuration"; }
    pole::config::Locations locations() const {
        return {pole::assetsDirectory(), data(), data() / "settings.xml"};
    }
    std::string active() const { return readFile(configuration() / "active.txt"); }
    std::string previous() const { return readFile(configuration() / "previous.txt"); }
    // Names in the configuration folder that start with `prefix`.
    int countEntries(const std::string& prefix) const {
        int count = 0;
        if (!std::filesystem::exists(configuration())) return 0;
        for (const auto& entry : std::filesystem::directory_iterator(configuration())) {
            if (entry.path().filename().string().starts_with(prefix)) ++count;
        }
        return count;
    }

private:
    TempDir dir_;
    PrivateLockFolder locks_;
    ScopedConfigurationFolders folders_{pole::assetsDirectory(), dir_ / "data"};
};

}  // namespace norv::test
