#pragma once

#include "Platform/HttpsTransport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norv::test {

// An HTTPS transport in memory: records each request with its whole body,
// then either fails at a stage or gives the scripted answer.
class FakeHttpsTransport final : public pole::platform::HttpsTransport {
public:
    struct Request {
        std::string host;
        std::uint16_t port = 0;
        std::string target;
        std::string userAgent;
        std::vector<std::string> headers;
        std::uint64_t declaredSize = 0;
        std::string body;
    };
    struct Reply {
        int status = 200;
        pole::platform::HttpsHeaders headers;
        std::string body;
        // Fails the exchange at this stage (with `code`) instead of answering.
        std::optional<pole::platform::HttpsStage> failAt;
        int code = 0;
    };

    // The answers to give, in order; the last one is repeated.
    std::vector<Reply> replies{Reply{}};
    // Runs after the request was read and before the answer.
    std::function<void(const Request&)> onRequest;
    std::vector<Request> requests;

    void post(const pole::platform::HttpsRequest& request, const pole::platform::HttpsAnswer& answer) override {
        Request seen{request.host, request.port, request.target, request.userAgent, request.headers,
                     request.bodySize, {}};
        std::vector<std::uint8_t> buffer(65536);
        while (seen.body.size() < request.bodySize) {
            const std::size_t left = static_cast<std::size_t>(request.bodySize - seen.body.size());
            const std::size_t n = request.readBody({buffer.data(), std::min(buffer.size(), left)});
            if (n == 0) throw pole::platform::HttpsFailure(pole::platform::HttpsStage::BodyWrite, {5, std::generic_category()});
            seen.body.append(reinterpret_cast<const char*>(buffer.data()), n);
        }
        requests.push_back(seen);
        if (onRequest) onRequest(seen);
        const Reply& reply = replies.at(std::min(requests.size(), replies.size()) - 1);
        if (reply.failAt) throw pole::platform::HttpsFailure(*reply.failAt, {reply.code, std::generic_category()});
        answer.head(reply.status, reply.headers);
        if (!reply.body.empty()) {
            answer.body({reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()});
        }
    }
};

}  // namespace norv::test
