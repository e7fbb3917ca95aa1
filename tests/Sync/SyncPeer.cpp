#include "SyncPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace norv::test {
namespace {

namespace fs = std::filesystem;

// The certificates, made once for the test program.
const fs::path& certificates() {
    static TempDir folder;
    static std::once_flag once;
    std::call_once(once, [] {
        const fs::path script = sourceDir() / "tests" / "Sync" / "peer" / "make-certificates";
        const CommandResult made = runCommand(shellQuote(script.string()) + " " + shellQuote(folder.path().string()));
        if (made.exitCode != 0) throw std::runtime_error("making the test certificates failed");
    });
    return folder.path();
}

}  // namespace

fs::path SyncPeer::caFile() { return certificates() / "ca.pem"; }

SyncPeer::SyncPeer(const std::string& certificate) {
    const fs::path certs = certificates();
    process_ = std::make_unique<pole::platform::ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{"python3", (sourceDir() / "tests" / "Sync" / "peer" / "sync_peer.py").string(),
                                 folder_.path().string(), (certs / (certificate + ".pem")).string(),
                                 (certs / (certificate + ".key")).string(), apiKey, "CREWONE:4821:Dana Whitfield",
                                 "CREWTWO:99887766:Lee Ortega"});
    const fs::path portFile = folder_ / "port";
    if (!pollUntil([&] { return fs::exists(portFile); }, std::chrono::seconds(20))) {
        throw std::runtime_error("the sync test peer did not start");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
}

SyncPeer::~SyncPeer() { process_->kill(); }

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
    fs::remove(folder_ / "release");  // a new hold waits for a new release
    writeFile(folder_ / "mode.json.tmp", mode.dump());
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
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string SyncPeer::connections() const {
    const fs::path file = folder_ / "connections.log";
    return fs::exists(file) ? readFile(file) : std::string();
}

}  // namespace norv::test
