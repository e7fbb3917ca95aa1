#pragma once

#include "Platform/HttpsTransport.h"

#include <filesystem>

namespace pole::platform {

// HttpsTransport over libcurl: HTTP/1.1 over TLS 1.2 or later, the system's
// trusted certificates (or only `caFile`, for tests), no redirects, no
// connection kept between exchanges, the proxy from the environment.
class CurlHttpsTransport final : public HttpsTransport {
public:
    CurlHttpsTransport() = default;
    // Trusts only the certificates in `caFile` (PEM). For tests: the
    // program never takes this from a setting.
    explicit CurlHttpsTransport(std::filesystem::path caFile) : caFile_(std::move(caFile)) {}

    void post(const HttpsRequest& request, const HttpsAnswer& answer) override;

private:
    std::filesystem::path caFile_;
};

// The error category of libcurl's result codes.
const std::error_category& curlCategory() noexcept;

}  // namespace pole::platform
