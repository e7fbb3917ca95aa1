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
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (buffer_.empty()) {
                at = bytes.find('$', at);
                if (at == std::string_view::npos) return;
                buffer_.push_back('$');
                ++at;
                continue;
            }
            // A run of sentence characters is taken whole; the byte after it
            // decides what happens to the sentence.
            const std::size_t run = runLength(bytes.substr(at));
            if (buffer_.size() + run > maxLength) {
                buffer_.clear();
            } else {
                buffer_.append(bytes.data() + at, run);
            }
            at += run;
            if (at == bytes.size() || buffer_.empty()) continue;
            const char byte = bytes[at++];
            if (byte == '$') {
                buffer_.assign(1, '$');
            } else if (byte == '\r' || byte == '\n') {
                if (buffer_.size() > 1) onSentence(std::string_view(buffer_));
                buffer_.clear();
            } else {
                buffer_.clear();
            }
        }
    }
private:
    // Leading printable ASCII characters other than "$".
    static std::size_t runLength(std::string_view bytes) {
        std::size_t n = 0;
        while (n < bytes.size() && bytes[n] >= 0x20 && bytes[n] <= 0x7e && bytes[n] != '$') ++n;
        return n;
    }

    std::string buffer_;
};

// The fields of a checksum-valid sentence ("$" body "*" two hex digits,
// trailing CR/LF allowed) into `fields` as views into `line`: the address
// first, then each comma-separated value, empty ones included. `fields` is
// cleared first and keeps its capacity; false (and no fields) when the line
// is not a valid sentence.
bool splitSentence(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace pole::nmea
