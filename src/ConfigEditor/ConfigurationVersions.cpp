/*
 * Switches back to the previous configuration version, and tests a file set without installing it.
 * Two small text files name the active and the previous version folder, and a restore swaps their
 * contents once the previous folder has passed validation. The test writes the set to a staging
 * folder and runs the same validation there.
 */
#include "ConfigEditor/ConfigurationVersions.h"

#include "Configuration/ConfigurationValidation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pole::config {
namespace {

namespace fs = std::filesystem;

bool isVersionCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '{' ||
           c == '}';
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

bool isVersionName(std::string_view text) {
    // Dots and slashes are refused, so a name joined to the configuration folder stays directly
    // inside it.
    return !text.empty() && text.size() <= 64 && std::ranges::all_of(text, isVersionCharacter);
}

void restorePreviousConfiguration(const Locations& locations) {
    const ConfigurationLock lock;
    const fs::path configuration = locations.dataFolder / "configuration";
    const Bytes previous = readConfigurationFile(configuration / "previous.txt");
    if (!isVersionName(textOf(previous))) throw std::runtime_error("No valid previous configuration.");
    validateConfigurationFolder(configuration / textOf(previous));

    const fs::path activeFile = configuration / "active.txt";
    const Bytes active = readConfigurationFile(activeFile);
    // With active A and previous B, both files say B after this write, and the next one puts A
    // into "previous.txt".
    writeFileAtomically(activeFile, previous);
    try {
        writeFileAtomically(configuration / "previous.txt", active);
    } catch (...) {
        // Both pointers would name one version and the newer one would be
        // out of reach: put the active one back before reporting.
        try {
            writeFileAtomically(activeFile, active);
        } catch (...) {
        }
        throw;
    }
}

void checkConfigurationSet(const Locations& locations, const FileSet& set, const fs::path& stageParent) {
    const fs::path stage =
        createStagingFolder(stageParent.empty() ? locations.dataFolder / "configuration" : stageParent);
    try {
        writeConfigurationFiles(stage, set);
        validateConfigurationFolder(stage);
    } catch (...) {
        std::error_code ignored;
        // Removal errors go into the code instead of being thrown, so they do not hide the
        // refusal.
        fs::remove_all(stage, ignored);
        throw;
    }
    std::error_code ignored;
    fs::remove_all(stage, ignored);
}

}  // namespace pole::config
