#pragma once

#include "Configuration/SyncSettings.h"
#include "LoopbackPeer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norv::test {

// The sync test peer (peer/sync_peer.py) on 127.0.0.1, serving one of the
// certificates made for this test program: "good", "other-host",
// "self-signed", "expired" or "other-ca".
class SyncPeer : public LoopbackPeer {
public:
    static constexpr const char* apiKey = "6b1f0c2d9e8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c";

    explicit SyncPeer(const std::string& certificate = "good");

    std::uint16_t port() const { return port_; }
    // Settings that reach the peer; path "/norv/sync".
    pole::SyncSettings settings() const;
    // The "sync.ini" text that names the peer.
    std::string syncIni() const;

    // The faults of the next requests (see the peer's usage); {} for none.
    // Held answers wait for the next release().
    void setMode(const nlohmann::json& mode) const;
    // What a download sends.
    void setDownload(const std::string& bytes) const;

    // Lets held answers go.
    void release() const;
    // What the peer keeps: "uploads" (id to digest), "committed" (id to
    // decisions) and "cancelled"; empty before the first upload.
    nlohmann::json state() const;
    // The file a prepare with that id sent.
    std::filesystem::path uploaded(const std::string& id) const;

    std::vector<nlohmann::json> requests() const;
    // The operations requested so far, in order.
    std::vector<std::string> operations() const;
    std::string connections() const;
};

}  // namespace norv::test
