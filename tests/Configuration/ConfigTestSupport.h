#pragma once

#include "Configuration/ConfigurationStore.h"

#include <filesystem>
#include <string>

namespace norv::test {

// The message of the exception `f` throws, or "(no error)".
template <typename F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Points the configuration store at the given folders for one test and
// clears them afterwards.
class ScopedConfigurationFolders {
public:
    ScopedConfigurationFolders(const std::filesystem::path& program, const std::filesystem::path& data) {
        pole::config::setConfigurationFolders(program, data);
    }
    ~ScopedConfigurationFolders() { pole::config::setConfigurationFolders({}, {}); }
    ScopedConfigurationFolders(const ScopedConfigurationFolders&) = delete;
    ScopedConfigurationFolders& operator=(const ScopedConfigurationFolders&) = delete;
};

}  // namespace norv::test
