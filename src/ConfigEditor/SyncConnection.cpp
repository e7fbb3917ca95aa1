/*
 * Builds, reads back, checks and tries out the sync settings. The readers used here take a path,
 * so bytes or typed values are first written to a short-lived file in the scratch folder, which
 * RemovedAfter deletes on return and on exception alike.
 */
#include "ConfigEditor/SyncConnection.h"

#include "Configuration/SyncSettings.h"
#include "Sync/SyncMessage.h"
#include "Sync/SyncTransport.h"

#include <exception>
#include <string_view>

namespace pole::config {
namespace {

namespace fs = std::filesystem;


// Removes the file when it goes, whatever happened in between.
class RemovedAfter {
public:
    explicit RemovedAfter(fs::path path) : path_(std::move(path)) {}
    // A copy would delete the same file a second time, perhaps while the other object still needs
    // it.
    RemovedAfter(const RemovedAfter&) = delete;
    RemovedAfter& operator=(const RemovedAfter&) = delete;
    // The error_code overload keeps the destructor from throwing, and a file that was never
    // written is no error.
    ~RemovedAfter() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::string syncIniText(const std::string& endpoint, const std::string& key) {
    return "Endpoint=" + endpoint + "\nApiKey=" + key + "\n";
}

SyncFormValues readSyncFormValues(const Bytes& syncIni, const fs::path& scratchFolder) {
    // The copy holds the key: it lives only as long as this read.
    const RemovedAfter copy(scratchFolder / "sync.ini");
    writeConfigurationFile(copy.path(), syncIni);
    const auto pairs = readKeyValueFile(copy.path());
    SyncFormValues values;
    if (const auto found = pairs.find("Endpoint"); found != pairs.end()) values.endpoint = found->second;
    if (const auto found = pairs.find("ApiKey"); found != pairs.end()) values.key = found->second;
    return values;
}

// Two separate checks must pass: one on the raw text, one by the client's own reader, whose result
// is dropped because only its exception matters here.
void validateSyncIniFile(const fs::path& path) {
    const Bytes bytes = readConfigurationFile(path);
    validateSyncIniText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    (void)readSyncIni(path);
}

std::string testSyncConnection(platform::HttpsTransport& transport, const fs::path& scratchFolder,
                               const std::string& endpoint, const std::string& key) {
    // Declared before the try, so the file is removed after either return value has been built.
    const RemovedAfter testFile(scratchFolder / "sync-test.ini");
    try {
        writeConfigurationFile(testFile.path(), bytesOf(syncIniText(endpoint, key)));
        validateSyncIniFile(testFile.path());
        // Read again because the validation returns nothing; these are the settings the request is
        // sent with.
        const SyncSettings settings = readSyncIni(testFile.path());
        const sync::Fields answer = sync::post(transport, settings, "challenge", {});
        (void)sync::requireField(answer, "nonce");
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

}  // namespace pole::config
