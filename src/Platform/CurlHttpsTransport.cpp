/*
 * Sends one HTTPS request per post call through a fresh libcurl handle and connection, and streams
 * both bodies through the caller's callbacks. post checks the request, sets the options and blocks
 * in curl_easy_perform, during which readBody, readHeader, writeBody and watchProgress run and
 * share one Exchange. The answer's head is handed over before its first body bytes, or after the
 * transfer when there is no body. Failures become an HttpsFailure with the stage reached, while
 * exceptions from the caller's body and head callbacks are carried past libcurl and thrown again
 * as they were.
 */
#include "Platform/CurlHttpsTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

namespace pole::platform {
namespace {

// A long, because curl_easy_setopt is variadic and reads numeric options as long.
constexpr long chunkBytes = 65536;

class CurlCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "curl"; }
    // What went wrong in plain words, for the common failures; the library's
    // own text for the rest.
    std::string message(int code) const override {
        switch (static_cast<CURLcode>(code)) {
        case CURLE_URL_MALFORMAT: return "the server address is not valid";
        case CURLE_COULDNT_RESOLVE_PROXY: return "the proxy's name was not found";
        case CURLE_COULDNT_RESOLVE_HOST: return "the server's name was not found";
        case CURLE_COULDNT_CONNECT: return "the server could not be reached";
        case CURLE_OPERATION_TIMEDOUT: return "the server did not answer in time";
        case CURLE_SSL_CONNECT_ERROR: return "the secure connection (TLS) was refused";
        case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate is not trusted";
        case CURLE_SSL_CACERT_BADFILE: return "the trusted certificates could not be read";
        case CURLE_GOT_NOTHING: return "the server closed the connection without answering";
        case CURLE_SEND_ERROR: return "the connection broke while sending";
        case CURLE_RECV_ERROR: return "the connection broke while receiving";
        default: return curl_easy_strerror(static_cast<CURLcode>(code));
        }
    }
};

[[noreturn]] void fail(HttpsStage stage, CURLcode code) {
    throw HttpsFailure(stage, std::error_code(static_cast<int>(code), curlCategory()));
}

// call_once makes parallel first posts wait until the library is set up, since curl_global_init is
// not thread-safe in every libcurl build.
void initializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Refuses control characters, the space and DEL, which would break the request line. Bytes from
// 0x80 up pass, thanks to the unsigned cast, and so does an empty text, so callers test for that
// themselves.
bool isPrintable(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

// libcurl drops a header line with an empty value; "Name;" sends it empty.
std::string headerLine(const std::string& line) {
    const std::size_t colon = line.find(':');
    // A line break inside the text would start another header, so it is refused, as is a line
    // without a name before the colon.
    if (colon == std::string::npos || colon == 0 || line.find_first_of("\r\n") != std::string::npos) {
        fail(HttpsStage::Open, CURLE_BAD_FUNCTION_ARGUMENT);
    }
    // "X-Note: " becomes "X-Note;", which libcurl sends as a header with no value.
    if (line.find_first_not_of(' ', colon + 1) == std::string::npos) return line.substr(0, colon) + ";";
    return line;
}

// The state of one post call, reached by the callbacks through their user pointer. It only refers
// to the request and the answer, so both must outlive the transfer.
struct Exchange {
    Exchange(const HttpsRequest& r, const HttpsAnswer& a, CURL* h) : request(r), answer(a), handle(h) {}

    const HttpsRequest& request;
    const HttpsAnswer& answer;
    CURL* handle;
    // An exception must not pass through libcurl's C code, so readBody and writeBody park it here
    // and stop the transfer.
    std::exception_ptr callbackFailure;
    std::uint64_t bodySent = 0;
    bool bodyStarted = false;
    bool headerSeen = false;
    bool headDelivered = false;
    bool stalled = false;
    HttpsHeaders headers;
    // -1 is no possible byte count, so the first look at the counters always counts as movement.
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();

    void deliverHead() {
        // Set before anything can throw, so the head is not handed over a second time.
        headDelivered = true;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0) fail(HttpsStage::Status, CURLE_WEIRD_SERVER_REPLY);
        answer.head(static_cast<int>(status), headers);
    }
};

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    exchange.bodyStarted = true;
    const std::uint64_t left = exchange.request.bodySize - exchange.bodySent;
    // With a body of 100,000 bytes and a buffer of 65,536, a first full read leaves room for
    // 34,464, and after that 0, which tells libcurl the body is complete.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
    if (room == 0) return 0;
    try {
        const std::size_t n = exchange.request.readBody({reinterpret_cast<std::uint8_t*>(buffer), room});
        // No bytes while some are still due would end the body short of its declared length, so it
        // is an error, not an end.
        if (n == 0 || n > room) fail(HttpsStage::BodyWrite, CURLE_READ_ERROR);
        exchange.bodySent += n;
        return n;
    } catch (...) {
        exchange.callbackFailure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

std::size_t readHeader(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    exchange.headerSeen = true;
    // libcurl does not end the line with a zero byte, so the length has to be used.
    std::string_view line(buffer, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Each answer begins with a status line. Clearing here keeps the headers of an interim 100
    // answer out of the final one.
    if (line.starts_with("HTTP/")) {
        exchange.headers.clear();  // a new answer (after an interim one)
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        exchange.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // Another count than the one received would make libcurl abort the transfer.
    return size * count;
}

std::size_t writeBody(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    try {
        if (!exchange.headDelivered) exchange.deliverHead();
        exchange.answer.body({reinterpret_cast<const std::uint8_t*>(buffer), size * count});
        return size * count;
    } catch (...) {
        exchange.callbackFailure = std::current_exception();
        // Taking fewer bytes than offered makes libcurl stop with a write error; post then throws
        // the parked exception instead.
        return 0;
    }
}

// Ends the exchange when no byte has moved for the phase's time: sending
// until the whole body is out, receiving after that.
int watchProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& exchange = *static_cast<Exchange*>(user);
    // A result other than 0 makes libcurl abort. stalled stays false here, so a cancelled exchange
    // is not reported as a timeout.
    if (exchange.request.cancel && exchange.request.cancel->load()) return 1;
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connected = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_APPCONNECT_TIME_T, &connected);
    // The value stays 0 until the TLS handshake is done. Until then the clock is restarted on each
    // call, and the connect timeout, which is resolve plus connect, applies instead.
    if (connected == 0 || uploaded != exchange.lastUp || downloaded != exchange.lastDown) {
        exchange.lastUp = uploaded;
        exchange.lastDown = downloaded;
        exchange.lastMove = now;
        return 0;
    }
    // With 1000 body bytes and 400 uploaded the send limit applies; at 1000, or for a request
    // without a body, the receive limit does.
    const bool sending = static_cast<std::uint64_t>(uploaded) < exchange.request.bodySize;
    const auto limit = sending ? exchange.request.timeouts.send : exchange.request.timeouts.receive;
    if (now - exchange.lastMove < limit) return 0;
    exchange.stalled = true;
    return 1;
}

using Handle = std::unique_ptr<CURL, void (*)(CURL*)>;
using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

// Passes the value on with the type it has, and libcurl reads it from a variadic call, so callers
// must give exactly the type the option expects, hence the long and curl_off_t casts.
template <typename Value>
void set(CURL* handle, CURLoption option, Value value, HttpsStage stage = HttpsStage::Open) {
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK) fail(stage, code);
}

// Works back from the furthest sign of progress. Answer data counts before anything sent, because
// a server may answer before it has read the whole body. With no answer yet, 400 of 1000 bytes
// uploaded gives BodyWrite and all 1000 give Response.
HttpsStage stageOfFailure(const Exchange& exchange) {
    if (exchange.headDelivered) return HttpsStage::BodyRead;
    if (exchange.headerSeen) return HttpsStage::Response;
    curl_off_t requestBytes = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_REQUEST_SIZE, &requestBytes);
    if (requestBytes == 0 && !exchange.bodyStarted) return HttpsStage::Send;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    if (static_cast<std::uint64_t>(uploaded) < exchange.request.bodySize) return HttpsStage::BodyWrite;
    return HttpsStage::Response;
}

}  // namespace

const std::error_category& curlCategory() noexcept {
    // Error categories are compared by address, so every code must refer to this one object.
    static const CurlCategory category;
    return category;
}

void CurlHttpsTransport::post(const HttpsRequest& request, const HttpsAnswer& answer) {
    initializeOnce();
    // The URL is made by joining texts, so each part must stay in its place. A target "1/x" after
    // port 443 would read as port 4431, and a host "a@b" as user a at host b.
    if (!request.target.starts_with('/') || !isPrintable(request.target) || request.host.empty() ||
        !isPrintable(request.host) || request.host.find_first_of("/?#@") != std::string::npos) {
        fail(HttpsStage::Open, CURLE_URL_MALFORMAT);
    }
    Handle handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) fail(HttpsStage::Open, CURLE_FAILED_INIT);
    CURL* h = handle.get();

    HeaderList headers(nullptr, curl_slist_free_all);
    auto add = [&headers](const std::string& line) {
        // On failure the append returns null and leaves the old list to its owner, so ownership is
        // given up only after the test. release must come before reset, because appending to a
        // filled list returns the same head, which reset would free.
        curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
        if (!longer) fail(HttpsStage::Open, CURLE_OUT_OF_MEMORY);
        headers.release();
        headers.reset(longer);
    };
    for (const std::string& line : request.headers) add(headerLine(line));
    // libcurl's own additions that the exchange does not want.
    add("Expect:");
    // Added without headerLine, which would turn it into "Accept;" and send an empty header. A
    // bare colon tells libcurl to leave its own header out.
    add("Accept:");

    const std::string url = "https://" + request.host + ":" + std::to_string(request.port) + request.target;
    Exchange exchange(request, answer, h);

    set(h, CURLOPT_FOLLOWLOCATION, 0L, HttpsStage::RedirectPolicy);
    set(h, CURLOPT_MAXREDIRS, 0L, HttpsStage::RedirectPolicy);
    set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https", HttpsStage::RedirectPolicy);
    set(h, CURLOPT_VERBOSE, 0L);
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_URL, url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "https");
    set(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    set(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Clearing the folder option too leaves the given file as the only source of trusted
    // certificates.
    if (!caFile_.empty()) {
        set(h, CURLOPT_CAINFO, caFile_.c_str());
        set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(h, CURLOPT_FORBID_REUSE, 1L);
    set(h, CURLOPT_FRESH_CONNECT, 1L);
    set(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    set(h, CURLOPT_HTTPHEADER, headers.get());
    // A GET has no read callback, so a body size other than 0 is refused rather than left unsent.
    if (request.method == HttpsMethod::Get) {
        if (request.bodySize != 0) fail(HttpsStage::Open, CURLE_BAD_FUNCTION_ARGUMENT);
        set(h, CURLOPT_HTTPGET, 1L);
    } else {
        set(h, CURLOPT_POST, 1L);
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySize));
        set(h, CURLOPT_READFUNCTION, &readBody);
        set(h, CURLOPT_READDATA, &exchange);
        set(h, CURLOPT_UPLOAD_BUFFERSIZE, chunkBytes);
    }
    set(h, CURLOPT_BUFFERSIZE, chunkBytes);
    set(h, CURLOPT_HEADERFUNCTION, &readHeader);
    set(h, CURLOPT_HEADERDATA, &exchange);
    set(h, CURLOPT_WRITEFUNCTION, &writeBody);
    set(h, CURLOPT_WRITEDATA, &exchange);
    set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>((request.timeouts.resolve + request.timeouts.connect).count()));
    set(h, CURLOPT_NOPROGRESS, 0L);
    set(h, CURLOPT_XFERINFOFUNCTION, &watchProgress);
    set(h, CURLOPT_XFERINFODATA, &exchange);

    CURLcode result = curl_easy_perform(h);
    // The order matters: after a parked exception or a stall, libcurl's own result says only that
    // a callback stopped it, so the real cause is taken first.
    if (exchange.callbackFailure) std::rethrow_exception(exchange.callbackFailure);
    if (exchange.stalled) result = CURLE_OPERATION_TIMEDOUT;
    if (result != CURLE_OK) fail(stageOfFailure(exchange), result);
    // writeBody does not run for an answer without a body, such as a 204, so its head is delivered
    // here.
    if (!exchange.headDelivered) exchange.deliverHead();
}

}  // namespace pole::platform
