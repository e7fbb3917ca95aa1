/*
 * Sends one sync request over HTTPS and turns the answer into fields, a checked file or an
 * exception. post builds the request; while it runs, the transport pulls bytes out of Body and
 * pushes the status, headers and bytes into Answer, so files are streamed rather than held whole
 * in memory. The status has to reach Answer before the first body bytes, because it decides where
 * they go and which size limit counts. Afterwards a saved file is closed, flushed and compared
 * with the digest from the headers, while an answer in memory is parsed first and judged by its
 * status second.
 */
#include "Sync/SyncTransport.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Platform/Failure.h"
#include "Platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <span>
#include <stdexcept>

namespace pole {

// Runs over the longer of the two lengths with zero for missing bytes, so the position of the
// first difference does not change the number of steps. The lengths are mixed in because of that
// padding: "a" and "a" followed by a zero byte have equal padded bytes, but 1 ^ 2 = 3 keeps them
// unequal.
bool constantTimeEqual(std::string_view a, std::string_view b) noexcept {
    std::uint32_t difference = static_cast<std::uint32_t>(a.size() ^ b.size());
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
        difference |= x ^ y;
    }
    return difference == 0;
}

}  // namespace pole

namespace pole::sync {
namespace {

using platform::FileDescriptor;
using platform::HttpsStage;

constexpr std::string_view uploadUnreadable = "Cannot read upload backup.";
constexpr std::string_view downloadUnsaved = "Cannot save download.";

std::string failureText(const platform::HttpsFailure& failure) {
    // The number a log reader looks for, then what it means.
    const std::string code = std::to_string(failure.code().value()) + " (" + failure.code().message() + ")";
    switch (failure.stage()) {
    case HttpsStage::Open: return "HTTPS connection failed: " + code;
    case HttpsStage::RedirectPolicy: return "Cannot enforce secure sync redirect policy.";
    case HttpsStage::Send: return "Sync HTTPS send failed: " + code;
    case HttpsStage::BodyWrite: return "Sync upload was interrupted. Records retained.";
    case HttpsStage::Response: return "Sync HTTPS response failed: " + code;
    case HttpsStage::Status: return "Cannot read HTTPS status.";
    case HttpsStage::BodyRead: return "Sync download interrupted. No records changed.";
    }
    // Reached only by a stage value outside the cases above, so that the function still returns a
    // text.
    return "Sync HTTPS response failed: " + code;
}

bool sameHeaderName(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    // tolower needs the cast: a negative char is outside its domain.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The request body: the message, or the upload file read in order.
class Body {
public:
    // An empty upload path leaves file_ closed, and read() takes that as the sign to serve the
    // message. The size is settled here because post announces it as bodySize before the first
    // byte is read.
    Body(const std::filesystem::path& upload, std::string message) : message_(std::move(message)), file_(-1) {
        if (upload.empty()) {
            size_ = message_.size();
            return;
        }
        file_.reset(::open(upload.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        // st_size is the number of bytes to read only for a regular file, so a folder or a pipe is
        // turned down.
        if (!file_ || ::fstat(file_.get(), &info) != 0 || !S_ISREG(info.st_mode)) fail(uploadUnreadable);
        size_ = static_cast<std::uint64_t>(info.st_size);
    }

    std::uint64_t size() const { return size_; }

    std::size_t read(std::span<std::uint8_t> buffer) {
        if (!file_) {
            // At the end of the message n is 0 and read() returns 0; for a file, a read of 0 bytes
            // is a failure instead.
            const std::size_t n = std::min(buffer.size(), message_.size() - offset_);
            std::copy_n(message_.data() + offset_, n, buffer.data());
            offset_ += n;
            return n;
        }
        for (;;) {
            const ssize_t n = ::read(file_.get(), buffer.data(), buffer.size());
            // A signal arrived before anything was read, so nothing is lost by trying again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(uploadUnreadable);  // an error, or the file ended early
            return static_cast<std::size_t>(n);
        }
    }

private:
    std::string message_;
    std::size_t offset_ = 0;
    FileDescriptor file_;
    std::uint64_t size_ = 0;
};

// The answer: into memory, or into the download file for a 200 answer.
struct Answer {
    explicit Answer(const std::filesystem::path& file) : download(file) {}

    // A reference, so the path given to the constructor must outlive this object; post passes its
    // own parameter.
    const std::filesystem::path& download;
    int status = 0;
    bool toFile = false;
    FileDescriptor file{-1};
    std::string memory;
    std::uint64_t total = 0;
    std::optional<std::string> digest;

    void head(int answerStatus, const platform::HttpsHeaders& headers) {
        status = answerStatus;
        for (const auto& [name, value] : headers) {
            if (sameHeaderName(name, "X-Norv-Sha256")) {
                // An overlong value leaves digest empty, which later makes a file answer fail its
                // check. The search ends at the first header of this name either way.
                if (value.size() <= maxSyncDigestHeaderChars) digest = value;
                break;
            }
        }
        // With another status the bytes stay in memory, where post can read the server's error
        // text, and an existing file at this path is not truncated.
        if (!download.empty() && status == 200) {
            file.reset(::open(download.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (!file) fail(downloadUnsaved);
            toFile = true;
        }
    }

    void body(std::span<const std::uint8_t> bytes) {
        total += bytes.size();
        // Checked before the bytes are stored, so the chunk that crosses the limit is not kept. A
        // total equal to the limit still passes.
        if (total > (toFile ? maxSyncBodyBytes : maxSyncMessageBytes)) fail("Sync response exceeds allowed size.");
        if (toFile) {
            if (!platform::writeFully(file.get(), bytes.data(), bytes.size())) fail(downloadUnsaved);
        } else {
            memory.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
};

}  // namespace

Fields post(platform::HttpsTransport& transport, const SyncSettings& settings, const std::string& operation,
            const Fields& fields, const std::filesystem::path& upload, const std::filesystem::path& download,
            const platform::HttpsTimeouts& timeouts) {
    std::string path = wideToUtf8(settings.path);
    // A configured path of "sync" is sent as "/sync"; one that already starts with a slash is left
    // alone.
    if (!path.starts_with('/')) path.insert(0, "/");

    // With an upload the body is the file alone and the fields are not sent in it. That is why
    // "prepare" passes its inspector in a header below.
    Body body(upload, upload.empty() ? formatSyncMessage(fields) : std::string());
    if (body.size() > maxSyncBodyBytes) {
        fail("Sync archive exceeds 2 GB. Use a manual backup and contact the administrator.");
    }

    platform::HttpsRequest request;
    request.host = wideToUtf8(settings.host);
    request.port = settings.port;
    request.target = path + "?op=" + operation;
    request.userAgent = syncUserAgent;
    request.headers.push_back("Content-Type: application/x-norvbackup");
    request.headers.push_back("X-Norv-Key: " + settings.apiKey);
    if (operation == "prepare") {
        const std::string inspector = requireField(fields, "inspector");
        // Hex keeps letters outside ASCII and line breaks out of the header line: "AB" travels as
        // 4142.
        request.headers.push_back("X-Norv-Inspector: " +
                                  toHex({reinterpret_cast<const std::uint8_t*>(inspector.data()), inspector.size()}));
    }
    // A login goes out without a session even when the settings still hold one.
    if (operation != "authenticate" && !settings.session.empty()) {
        request.headers.push_back("X-Norv-Session: " + settings.session);
    }
    request.bodySize = body.size();
    request.readBody = [&body](std::span<std::uint8_t> buffer) { return body.read(buffer); };
    request.timeouts = timeouts;

    Answer answer(download);
    platform::HttpsAnswer sink;
    sink.head = [&answer](int status, const platform::HttpsHeaders& headers) { answer.head(status, headers); };
    sink.body = [&answer](std::span<const std::uint8_t> bytes) { answer.body(bytes); };
    try {
        transport.post(request, sink);
    } catch (const platform::HttpsFailure& failure) {
        diagnostics::log("Sync " + operation + " failed at the transport: " + failure.code().message());
        throw std::runtime_error(failureText(failure));
    }
    diagnostics::log("Sync " + operation + " answered HTTP " + std::to_string(answer.status));

    if (answer.toFile) {
        // Closed by hand because close can report a write error that would otherwise go unnoticed.
        // release() gives up the descriptor first, so it is not closed a second time.
        if (::close(answer.file.release()) != 0) fail(downloadUnsaved);
        flushFile(download);
        // The hash is computed from the saved file, and a missing header counts as a mismatch. The
        // comparison is by bytes, so the letter case of the hex digits matters. On failure the
        // file stays where it is; deleting it is left to the caller.
        if (!answer.digest || !constantTimeEqual(*answer.digest, sha256File(download))) {
            fail("Downloaded backup hash did not match. No records changed.");
        }
        return {};
    }

    Fields result;
    try {
        // Parsed before the status is looked at, so an answer that is no sync message, such as an
        // HTML error page, gets the text below whatever its status was.
        result = parseSyncMessage(answer.memory);
    } catch (const std::exception&) {
        throw std::runtime_error("Server did not return a NORV sync response (HTTP " + std::to_string(answer.status) +
                                 "). Verify the IIS deployment.");
    }
    if (answer.status == 200) return result;
    const auto error = result.find("error");
    throw HttpError(answer.status, error != result.end() ? error->second : "Sync request failed.");
}

}  // namespace pole::sync
