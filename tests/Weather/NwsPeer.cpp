/*
 * Steers the weather peer through files in its folder: routes.json holds the answers, and
 * requests.jsonl gathers one JSON line for each request.
 */
#include "NwsPeer.h"

#include <fstream>

namespace norv::test {

namespace fs = std::filesystem;

NwsPeer::NwsPeer(const std::string& certificate)
    : LoopbackPeer(sourceDir() / "tests" / "Weather" / "peer" / "nws_peer.py", certificate, {},
                   "the weather test peer did not start") {}

std::string NwsPeer::base() const { return "https://127.0.0.1:" + std::to_string(port_); }

void NwsPeer::setRoutes(const nlohmann::json& routes) const {
    // Written aside and renamed into place, so the peer cannot read a half-written table.
    writeFile(folder_ / "routes.json.tmp", routes.dump());
    fs::rename(folder_ / "routes.json.tmp", folder_ / "routes.json");
    fs::remove(folder_ / "requests.jsonl");
}

std::vector<nlohmann::json> NwsPeer::requests() const {
    std::vector<nlohmann::json> lines;
    // Before the first request there is no file; the stream then fails to open and the list stays
    // empty.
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
