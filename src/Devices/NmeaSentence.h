#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pole::nmea {

// Assembles "$...<CR|LF>" sentences from bytes that arrive in chunks of any
// size. Bytes before a "$" are ignored; a new "$" drops a partial sentence;
// a byte outside printable ASCII, or a sentence longer than maxLength,
// discards what was collected.
class SentenceFramer {
public:
    static constexpr std::size_t maxLength = 1024;

    SentenceFramer() { buffer_.reserve(maxLength); }

    // Calls onSentence(std::string_view) for each sentence completed by
    // these bytes; the view lives until onSentence returns.
    template <typename OnSentence>
    void feed(std::string_view bytes, OnSentence&& onSentence) {
        for (const char byte : bytes) {
            if (byte == '$') {
                buffer_.assign(1, '$');
            } else if (buffer_.empty()) {
                continue;
            } else if (byte == '\r' || byte == '\n') {
                if (buffer_.size() > 1) onSentence(std::string_view(buffer_));
                buffer_.clear();
            } else if (byte >= 0x20 && byte <= 0x7e && buffer_.size() < maxLength) {
                buffer_.push_back(byte);
            } else {
                buffer_.clear();
            }
        }
    }

    // Characters of the sentence still being assembled.
    std::size_t pendingLength() const { return buffer_.size(); }

private:
    std::string buffer_;
};

// The fields of a checksum-valid sentence ("$" body "*" two hex digits,
// trailing CR/LF allowed) as views into `line`: the address first, then each
// comma-separated value, empty ones included. Empty when the line is not a
// valid sentence.
std::vector<std::string_view> splitSentence(std::string_view line);

}  // namespace pole::nmea
