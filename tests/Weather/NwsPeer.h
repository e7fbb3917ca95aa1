#pragma once

#include "Platform/ChildProcess.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norv::test {

// The weather test peer (peer/nws_peer.py) on 127.0.0.1 with a certificate
// made for this test program by the sync peer's script: "good" (the test
// CA's, for 127.0.0.1) or "other-ca" (from a CA the client does not trust).
class NwsPeer {
public:
    explicit NwsPeer(const std::string& certificate = "good");
    ~NwsPeer();

    // The test CA's certificate, which the client trusts.
    static std::filesystem::path caFile();

    // "https://127.0.0.1:<port>".
    std::string base() const;
    // The answers by path (see the peer's usage); forgets the requests.
    void setRoutes(const nlohmann::json& routes) const;
    // The paths asked since the last setRoutes, in order.
    std::vector<std::string> paths() const;
    std::vector<nlohmann::json> requests() const;

private:
    TempDir folder_;
    std::unique_ptr<pole::platform::ChildProcess> process_;
    std::uint16_t port_ = 0;
};

}  // namespace norv::test
