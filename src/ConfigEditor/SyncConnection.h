#pragma once

#include "Configuration/ConfigurationStore.h"
#include "Platform/HttpsTransport.h"

#include <filesystem>
#include <string>

namespace pole::config {

// "sync.ini" as the editor writes it: "Endpoint=", the endpoint, a line
// feed, "ApiKey=", the key and a line feed, both as typed.
std::string syncIniText(const std::string& endpoint, const std::string& key);

// The endpoint and key of a draft's "sync.ini" (each empty when absent),
// read through `scratchFolder`, where no copy is left behind.
struct SyncFormValues {
    std::string endpoint;
    std::string key;
};
SyncFormValues readSyncFormValues(const Bytes& syncIni, const std::filesystem::path& scratchFolder);

// Checks a "sync.ini" file as a configuration set would (size, both keys
// exactly once, a key of 64 hexadecimal digits) and as the sync client
// reads it (a plain HTTPS endpoint). Throws std::runtime_error.
void validateSyncIniFile(const std::filesystem::path& path);

// Asks the server for a "challenge" with the endpoint and key, through a
// temporary "sync-test.ini" in `scratchFolder` that is removed afterwards.
// Returns the failure's sentence, or an empty text when the server answered
// with a nonce. No records are sent or received. Blocks: run it off the UI
// thread.
std::string testSyncConnection(platform::HttpsTransport& transport, const std::filesystem::path& scratchFolder,
                               const std::string& endpoint, const std::string& key);

}  // namespace pole::config
