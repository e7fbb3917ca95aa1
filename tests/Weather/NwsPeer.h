#pragma once

#include "LoopbackPeer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norv::test {

// The weather test peer (peer/nws_peer.py) on 127.0.0.1 with a certificate
// made for this test program: "good" (the test CA's, for 127.0.0.1) or
// "other-ca" (from a CA the client does not trust).
class NwsPeer : public LoopbackPeer {
public:
    explicit NwsPeer(const std::string& certificate = "good");

    // "https://127.0.0.1:<port>".
    std::string base() const;
    // The answers by path (see the peer's usage); forgets the requests.
    void setRoutes(const nlohmann::json& routes) const;
    // The paths asked since the last setRoutes, in order.
    std::vector<std::string> paths() const;
    std::vector<nlohmann::json> requests() const;
};

}  // namespace norv::test
