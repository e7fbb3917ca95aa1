#include "Configuration/Diagnostics.h"

#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/KnownFolders.h"
#include "Platform/NamedMutex.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace pole::diagnostics {
namespace {

constexpr std::size_t maxLogTextBytes = 4096;
constexpr std::uint64_t defaultMaxBytes = 262144;
constexpr std::uint32_t defaultMaxRotated = 3;
constexpr std::string_view redacted = "[redacted]";
constexpr std::array<std::string_view, 7> secretMarkers = {
    "apikey=", "password=", "token=", "authorization:", "x-norv-key:", "x-norv-session:", "pin=",
};

bool isFitTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 64) return false;
    for (char c : tag) {
        const bool fit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_';
        if (!fit) return false;
    }
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t findIgnoringCase(std::string_view text, std::string_view marker, std::size_t from) {
    if (marker.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + marker.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < marker.size() && asciiLower(text[i + k]) == marker[k]) ++k;
        if (k == marker.size()) return i;
    }
    return std::string_view::npos;
}

std::string linePrefix(std::string_view tag) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z [{} {} pid={} tid={}] ", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis, tag,
                       applicationVersionText(), static_cast<unsigned long>(::getpid()),
                       static_cast<unsigned long>(::gettid()));
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::uint32_t n) {
    std::filesystem::path copy = path;
    copy += "." + std::to_string(n);
    return copy;
}

// Moves the log out of the way before a line that would push it past the
// limit; false when a rename failed.
bool rotate(const std::filesystem::path& log, std::uint64_t lineBytes, std::uint64_t maxBytes,
            std::uint32_t maxRotated) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(log, ec);
    if (ec || size + lineBytes <= maxBytes) return true;
    if (maxRotated == 0) {
        std::filesystem::remove(log, ec);
        return true;
    }
    for (std::uint32_t n = maxRotated; n >= 2; --n) {
        std::filesystem::remove(withSuffix(log, n), ec);
        if (std::filesystem::exists(withSuffix(log, n - 1), ec)) {
            std::filesystem::rename(withSuffix(log, n - 1), withSuffix(log, n), ec);
            if (ec) return false;
        }
    }
    std::filesystem::remove(withSuffix(log, 1), ec);
    std::filesystem::rename(log, withSuffix(log, 1), ec);
    return !ec;
}

bool appendLine(const std::filesystem::path& log, std::string_view line) {
    const platform::FileDescriptor file(::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file) return false;
    const int fd = file.get();
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return written == line.size() && ::fsync(fd) == 0;
}

void writeToStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Logger::Logger(std::filesystem::path folder, std::string tag, std::uint64_t maxBytes, std::uint32_t maxRotated)
    : folder_(std::move(folder)),
      tag_(std::move(tag)),
      maxBytes_(std::max<std::uint64_t>(maxBytes, 1024)),
      maxRotated_(std::min<std::uint32_t>(maxRotated, 8)) {}

void Logger::configure(std::filesystem::path folder, std::string_view tag) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
    if (isFitTag(tag)) tag_ = tag;
}

bool writeDiagnosticLine(Logger& logger, std::string_view text) {
    try {
        std::lock_guard lock(logger.mutex_);
        if (logger.folder_.empty()) return false;
        platform::NamedMutex named("Local\\DWKS-NORV-Logging-" + logger.tag_);
        if (named.lockFor(std::chrono::milliseconds(500)) != platform::LockResult::Acquired) return false;
        if (platform::createPrivateFolders(logger.folder_)) return false;

        std::string line = linePrefix(logger.tag_) + sanitizeLogText(text) + "\r\n";
        if (line.size() > logger.maxBytes_) {
            line.resize(static_cast<std::size_t>(logger.maxBytes_ - 2));
            line += "\r\n";
        }
        const std::filesystem::path log = logger.folder_ / (logger.tag_ + "-startup.log");
        if (!rotate(log, line.size(), logger.maxBytes_, logger.maxRotated_)) return false;
        return appendLine(log, line);
    } catch (...) {
        return false;
    }
}

Logger& logger() {
    static Logger instance = [] {
        const std::filesystem::path data = localAppDataFolder();
        return Logger(data.empty() ? data : data / "logs", "NORV", defaultMaxBytes, defaultMaxRotated);
    }();
    return instance;
}

void log(std::string_view text) noexcept {
    try {
        if (writeDiagnosticLine(logger(), text)) return;
        writeToStandardError("NORV diagnostic could not be persisted: " + sanitizeLogText(text) + "\n");
    } catch (...) {
        writeToStandardError("NORV diagnostic could not be persisted.\n");
    }
}

void logFailure(std::string_view context, std::uint32_t code, std::string_view message) noexcept {
    try {
        log(fmt::format("{} code=0x{:08X} {}", context, code, message));
    } catch (...) {
        writeToStandardError("NORV diagnostic could not be persisted.\n");
    }
}

void configureLogFolder(const std::filesystem::path& dataFolder, std::string_view tag) {
    logger().configure(dataFolder.empty() ? dataFolder : dataFolder / "logs", tag);
}

std::string sanitizeLogText(std::string_view text) {
    std::string kept(text.substr(0, maxLogTextBytes));
    for (std::string_view marker : secretMarkers) {
        std::size_t position = findIgnoringCase(kept, marker, 0);
        while (position != std::string::npos) {
            const std::size_t valueStart = position + marker.size();
            std::size_t valueEnd = kept.find_first_of("\r\n;\"'", valueStart);
            if (valueEnd == std::string::npos) valueEnd = kept.size();
            kept.replace(valueStart, valueEnd - valueStart, redacted);
            position = findIgnoringCase(kept, marker, valueStart + redacted.size());
        }
    }
    std::string line;
    line.reserve(kept.size() + 16);
    for (char c : kept) {
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20) line += ' ';
        else line += c;
    }
    if (text.size() > maxLogTextBytes) line += " [truncated]";
    return line;
}

std::string applicationVersionText() { return NORV_VERSION_TEXT; }

std::filesystem::path localAppDataFolder() {
    const std::filesystem::path base = platform::localAppDataFolder();
    return base.empty() ? base : base / "Ardvane";
}

}  // namespace pole::diagnostics
