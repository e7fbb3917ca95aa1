#pragma once

#include "Platform/ChildProcess.h"
#include "Platform/CurlHttpsTransport.h"
#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norv::test {

// A Python test peer on 127.0.0.1, serving one of the certificates made for
// this test program by tests/Sync/peer/make-certificates: "good" (the test
// CA's, for 127.0.0.1), "other-host", "self-signed", "expired" or "other-ca".
// The script is started as `script folder cert.pem cert.key arguments...`
// and writes its port to folder/port once it listens.
class LoopbackPeer {
public:
    // What a client trusts: only the test CA's certificate.
    static pole::platform::CurlHttpsTrust trust();

protected:
    // Throws `failure` when the peer does not start.
    LoopbackPeer(const std::filesystem::path& script, const std::string& certificate,
                 const std::vector<std::string>& arguments, const std::string& failure);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Where the peer takes its instructions and leaves what it saw.
    TempDir folder_;
    std::uint16_t port_ = 0;

private:
    std::unique_ptr<pole::platform::ChildProcess> process_;
};

}  // namespace norv::test
