#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace pole::diagnostics {

// One rotating log file per program, "<tag>-startup.log" in `folder`, with
// rotated copies ".1" (newest) up to ".<maxRotated>". Writes are serialised
// in the process by a mutex and across processes by a named mutex.
class Logger {
public:
    Logger(std::filesystem::path folder, std::string tag, std::uint64_t maxBytes, std::uint32_t maxRotated);

    // Sets the folder (empty turns logging to file off) and the tag, when the
    // tag is 1-64 characters of [A-Za-z0-9-_]; an unfit tag is ignored.
    void configure(std::filesystem::path folder, std::string_view tag);

    // Writes one line; true when it reached the disk.
    friend bool writeDiagnosticLine(Logger& logger, std::string_view text);

private:
    std::filesystem::path folder_;
    std::string tag_;
    std::uint64_t maxBytes_;
    std::uint32_t maxRotated_;
    mutable std::mutex mutex_;
};

bool writeDiagnosticLine(Logger& logger, std::string_view text);

// The process-wide logger: "<local app data>/Ardvane/logs", tag "NORV",
// 256 KiB, three rotated copies.
Logger& logger();

// Writes one line to the process-wide log; when that fails the line goes to
// standard error. Never throws.
void log(std::string_view text) noexcept;

// Logs context + " code=0x%08lX " + message.
void logFailure(std::string_view context, std::uint32_t code, std::string_view message) noexcept;

// Points the process-wide log at "<dataFolder>/logs" (empty: logging to file
// off) and proposes a new tag.
void configureLogFolder(const std::filesystem::path& dataFolder, std::string_view tag);

// Keeps 4096 bytes, blanks credential values, escapes CR and LF and turns
// other control bytes into spaces.
std::string sanitizeLogText(std::string_view text);

std::string applicationVersionText();

// "<local app data>/Ardvane", or empty when that folder is unknown.
std::filesystem::path localAppDataFolder();

}  // namespace pole::diagnostics
