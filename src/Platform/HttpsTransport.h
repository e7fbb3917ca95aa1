#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pole::platform {

// How long each phase of an exchange may take. Resolving the name and
// connecting (TLS included) share the connect time; sending and receiving
// fail when no byte has moved for their time.
struct HttpsTimeouts {
    std::chrono::milliseconds resolve{30000};
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds send{120000};
    std::chrono::milliseconds receive{120000};
};

enum class HttpsMethod { Post, Get };

// One HTTPS POST or GET. The header lines ("Name: value", no line ending)
// are sent in their order and nothing else of ours; a POST's body is
// exactly `bodySize` bytes pulled from `readBody`, which fills the buffer it
// is given (at most 65,536 bytes) and returns how many bytes it put there.
// A GET sends no body. Once `cancel` is set the exchange ends, failing at
// the stage it reached, within about a second.
struct HttpsRequest {
    HttpsMethod method = HttpsMethod::Post;
    std::string host;  // a name, an IPv4 address or a bracketed IPv6 address
    std::uint16_t port = 443;
    std::string target;  // path and query, beginning with "/"
    std::string userAgent;
    std::vector<std::string> headers;
    std::uint64_t bodySize = 0;
    std::function<std::size_t(std::span<std::uint8_t>)> readBody;
    HttpsTimeouts timeouts;
    const std::atomic<bool>* cancel = nullptr;
};

using HttpsHeaders = std::vector<std::pair<std::string, std::string>>;

// Where the answer goes: `head` once the status line and every header have
// arrived, then `body` for each piece of the body, in order. An answer
// without a readable status fails at HttpsStage::Status instead.
struct HttpsAnswer {
    std::function<void(int status, const HttpsHeaders& headers)> head;
    std::function<void(std::span<const std::uint8_t>)> body;
};

// The phase of an exchange that failed.
enum class HttpsStage {
    Open,            // the request could not be set up
    RedirectPolicy,  // redirects could not be switched off
    Send,            // connecting, the TLS handshake or sending the request head
    BodyWrite,       // sending the body stopped before its end
    Response,        // no answer came
    Status,          // the answer had no readable status
    BodyRead,        // reading the answer body stopped before its end
};

// A failed exchange: the stage, and the transport's own error code.
class HttpsFailure : public std::system_error {
public:
    HttpsFailure(HttpsStage stage, std::error_code code) : std::system_error(code), stage_(stage) {}
    HttpsStage stage() const noexcept { return stage_; }

private:
    HttpsStage stage_;
};

// Makes HTTPS exchanges. The peer's certificate and host name are always
// verified, and no header or body is ever logged. A failure throws
// HttpsFailure; an exception thrown by the request's `readBody` or the
// answer's callbacks ends the exchange and passes through unchanged.
class HttpsTransport {
public:
    virtual ~HttpsTransport() = default;
    // Sends the request with its method (the name is the sync client's).
    virtual void post(const HttpsRequest& request, const HttpsAnswer& answer) = 0;
};

}  // namespace pole::platform
