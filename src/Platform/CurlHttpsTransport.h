#pragma once

#include "Platform/HttpsTransport.h"

#include <filesystem>
#include <utility>

namespace pole::platform {

// The certificates a transport trusts. The programs trust the system's;
// the file is never taken from a setting.
struct CurlHttpsTrust {
    std::filesystem::path caFile;  // PEM; when empty, the system's certificates
};

// HttpsTransport over libcurl: HTTP/1.1 over TLS 1.2 or later, the trusted
// certificates, no redirects, no connection kept between exchanges, the
// proxy from the environment.
class CurlHttpsTransport final : public HttpsTransport {
public:
    explicit CurlHttpsTransport(CurlHttpsTrust trust) : caFile_(std::move(trust.caFile)) {}

    void post(const HttpsRequest& request, const HttpsAnswer& answer) override;

private:
    std::filesystem::path caFile_;
};

// The error category of libcurl's result codes.
const std::error_category& curlCategory() noexcept;

}  // namespace pole::platform
