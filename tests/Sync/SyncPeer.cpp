/*
 * Drives a Python server that plays the sync service on the loopback address. After the start,
 * tests and server talk through files in folder_: the setters write what the server should do, the
 * getters read what it has recorded. Where nothing has been recorded yet, the getters return
 * something empty.
 */
#include "SyncPeer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace norv::test {

namespace fs = std::filesystem;

// Passes the API key and two users to the script, each as user name, PIN and real name joined by
// colons.
SyncPeer::SyncPeer(const std::string& certificate)
    : LoopbackPeer(sourceDir() / "tests" / "Sync" / "peer" / "sync_peer.py", certificate,
                   {apiKey, "CREWONE:4821:Dana Whitfield", "CREWTWO:99887766:Lee Ortega"},
                   "the sync test peer did not start") {}

pole::SyncSettings SyncPeer::settings() const {
    pole::SyncSettings settings;
    settings.host = u"127.0.0.1";
    settings.path = u"/norv/sync";
    settings.port = port_;
    settings.apiKey = apiKey;
    return settings;
}

std::string SyncPeer::syncIni() const {
    return "Endpoint=https://127.0.0.1:" + std::to_string(port_) + "/norv/sync\r\nApiKey=" + apiKey + "\r\n";
}

void SyncPeer::setMode(const nlohmann::json& mode) const {
    // Has to come before the new mode, or a release left from an earlier hold would end the new
    // one at once.
    fs::remove(folder_ / "release");  // a new hold waits for a new release
    writeFile(folder_ / "mode.json.tmp", mode.dump());
    // Written under another name and then renamed, so the server sees the old mode or the new one,
    // never half a file.
    fs::rename(folder_ / "mode.json.tmp", folder_ / "mode.json");
}

void SyncPeer::setDownload(const std::string& bytes) const { writeFile(folder_ / "download.bin", bytes); }

void SyncPeer::release() const { writeFile(folder_ / "release", ""); }

nlohmann::json SyncPeer::state() const {
    const fs::path file = folder_ / "state.json";
    return fs::exists(file) ? nlohmann::json::parse(readFile(file)) : nlohmann::json::object();
}

fs::path SyncPeer::uploaded(const std::string& id) const { return folder_ / "uploads" / (id + ".norvbackup"); }

std::vector<std::string> SyncPeer::operations() const {
    std::vector<std::string> ops;
    for (const nlohmann::json& request : requests()) ops.push_back(request["op"]);
    return ops;
}

std::vector<nlohmann::json> SyncPeer::requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(folder_ / "requests.jsonl");
    // One JSON object per line, oldest first. Without the file the stream fails on the first read
    // and the list stays empty.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string SyncPeer::connections() const {
    const fs::path file = folder_ / "connections.log";
    return fs::exists(file) ? readFile(file) : std::string();
}

}  // namespace norv::test
