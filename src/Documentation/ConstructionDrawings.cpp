/*
 * Lists one family's drawing files from a folder in a fixed order. Each directory entry passes a
 * status check, a name check and the family filter; then its number is parsed once and kept beside
 * the path for sorting. A failure on the way throws, so a caller never receives a partial list.
 */
#include "Documentation/ConstructionDrawings.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pole {
namespace {

namespace fs = std::filesystem;

// ASCII only and independent of the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isDrawingOf(const fs::path& file, char family) {
    const std::string stem = file.stem().string();
    return !stem.empty() && upperAscii(stem.front()) == family && lowerAscii(file.extension().string()) == ".png";
}

// Unsigned byte order, the shorter first when one is a prefix of the other.
bool stemBefore(const std::string& a, const std::string& b) {
    // Plain char may be signed; without the casts, bytes from 0x80 up could sort before ASCII
    // letters.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

std::uint32_t drawingNumber(std::string_view stem) {
    constexpr std::uint32_t limitBeforeLastDigit = noDrawingNumber / 10;
    constexpr std::uint32_t largestLastDigit = noDrawingNumber % 10;
    std::uint32_t value = 0;
    bool digits = false;
    bool overflow = false;
    for (std::size_t i = 1; i < stem.size() && stem[i] >= '0' && stem[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint32_t>(stem[i] - '0');
        digits = true;
        // Tests before multiplying, so the value cannot wrap: 4294967295 still fits, while a last
        // digit of 6 sets overflow. The flag stays set because a later, smaller digit could pass
        // this test again.
        if (value < limitBeforeLastDigit || (value == limitBeforeLastDigit && digit <= largestLastDigit)) {
            value = value * 10 + digit;
        } else {
            overflow = true;
        }
    }
    return digits && !overflow ? value : noDrawingNumber;
}

std::vector<fs::path> constructionDrawings(const fs::path& folder, char family) {
    if (family != 'A' && family != 'B' && family != 'C') throw std::invalid_argument("Unknown construction family.");
    if (!fs::exists(folder)) return {};

    struct Drawing {
        fs::path path;
        std::string stem;
        std::uint32_t number;
    };
    std::vector<Drawing> drawings;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code error;
        // Follows symbolic links, so a link to a regular file counts as a drawing and a dangling
        // one is skipped.
        const fs::file_status status = entry.status(error);
        if (error) {
            // An entry removed while the folder is read is skipped.
            if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) continue;
            throw fs::filesystem_error("directory_entry::status", entry.path(), error);
        }
        // Names become codes in UTF-8 text; one that is not UTF-8 fails the
        // listing rather than turning into a code that reads back otherwise.
        if (!platform::decodeUtf8(entry.path().filename().native())) {
            throw fs::filesystem_error("Cannot read drawing file name", entry.path(),
                                       std::make_error_code(std::errc::illegal_byte_sequence));
        }
        if (!fs::is_regular_file(status) || !isDrawingOf(entry.path(), family)) continue;
        std::string stem = entry.path().stem().string();
        const std::uint32_t number = drawingNumber(stem);
        drawings.push_back({entry.path(), std::move(stem), number});
    }
    std::sort(drawings.begin(), drawings.end(), [](const Drawing& x, const Drawing& y) {
        // Numeric order puts A2 before A10. Unnumbered stems carry the largest 32-bit value and so
        // come last. A007 and A7 tie on 7, and the bytes place A007 first.
        if (x.number != y.number) return x.number < y.number;
        return stemBefore(x.stem, y.stem);
    });
    std::vector<fs::path> listing;
    listing.reserve(drawings.size());
    for (Drawing& drawing : drawings) listing.push_back(std::move(drawing.path));
    return listing;
}

}  // namespace pole
