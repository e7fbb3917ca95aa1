#include "NwsPeer.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace norv::test {
namespace {

namespace fs = std::filesystem;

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

fs::path NwsPeer::caFile() { return certificates() / "ca.pem"; }

NwsPeer::NwsPeer(const std::string& certificate) {
    const fs::path certs = certificates();
    process_ = std::make_unique<pole::platform::ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{"python3", (sourceDir() / "tests" / "Weather" / "peer" / "nws_peer.py").string(),
                                 folder_.path().string(), (certs / (certificate + ".pem")).string(),
                                 (certs / (certificate + ".key")).string()});
    const fs::path portFile = folder_ / "port";
    if (!pollUntil([&] { return fs::exists(portFile); }, std::chrono::seconds(20)))
        throw std::runtime_error("the weather test peer did not start");
    port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
}

NwsPeer::~NwsPeer() { process_->kill(); }

std::string NwsPeer::base() const { return "https://127.0.0.1:" + std::to_string(port_); }

void NwsPeer::setRoutes(const nlohmann::json& routes) const {
    writeFile(folder_ / "routes.json.tmp", routes.dump());
    fs::rename(folder_ / "routes.json.tmp", folder_ / "routes.json");
    fs::remove(folder_ / "requests.jsonl");
}

std::vector<nlohmann::json> NwsPeer::requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(folder_ / "requests.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<std::string> NwsPeer::paths() const {
    std::vector<std::string> paths;
    for (const nlohmann::json& request : requests()) paths.push_back(request["path"]);
    return paths;
}

}  // namespace norv::test
