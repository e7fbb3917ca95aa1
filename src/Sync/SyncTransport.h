#pragma once

#include "Configuration/SyncSettings.h"
#include "Platform/HttpsTransport.h"
#include "Sync/SyncMessage.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace pole {

// Equal byte strings, compared in the same steps wherever they differ.
bool constantTimeEqual(std::string_view a, std::string_view b) noexcept;

}  // namespace pole

namespace pole::sync {

// An answer with a status other than 200 that carries a message: the
// status and the message's "error" text.
class HttpError : public std::exception {
public:
    HttpError(int status, std::string message) : status_(status), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    int status() const noexcept { return status_; }

private:
    int status_;
    std::string message_;
};

inline constexpr std::string_view syncUserAgent = "DWKS NORV Sync/1";
// The largest request body, and the largest answer saved to a file: 2 GiB.
inline constexpr std::uint64_t maxSyncBodyBytes = 2147483648ULL;
inline constexpr std::size_t maxSyncDigestHeaderChars = 128;

// One exchange with the sync server: a POST to the endpoint path with
// "?op=" and the operation. The body is the message of `fields`, or the
// bytes of `upload` when that is not empty; the answer is a message whose
// fields are returned, or, when `download` is not empty and the status is
// 200, a file saved there whose SHA-256 must equal "X-Norv-Sha256" (the
// result is then empty). Throws HttpError for a message answer with
// another status, std::runtime_error for every other failure.
Fields post(platform::HttpsTransport& transport, const SyncSettings& settings, const std::string& operation,
            const Fields& fields, const std::filesystem::path& upload = {},
            const std::filesystem::path& download = {}, const platform::HttpsTimeouts& timeouts = {});

}  // namespace pole::sync
