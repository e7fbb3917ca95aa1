#pragma once

#include "Configuration/ConfigurationStore.h"
#include "TestSupport.h"

#include <cstdlib>
#include <optional>

#include <filesystem>
#include <string>

namespace norv::test {

// The bytes of a configuration file as text.
inline std::string textOf(const pole::config::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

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

// Lock files go to a private runtime folder for one test, so tests running
// in parallel processes never meet on the configuration lock.
class PrivateLockFolder {
private:
    TempDir runtime_;
    ScopedEnv variable_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

}  // namespace norv::test
