#include "ConfigEditor/EditorCommand.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace pole {

std::optional<std::filesystem::path> editorDataFolderOverride(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3 || arguments[1] != "--data-dir") return std::nullopt;
    return std::filesystem::absolute(arguments[2]);
}

std::string randomHex(std::size_t byteCount) {
    std::string bytes(byteCount, '\0');
    if (byteCount > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(byteCount)) != 1) {
        throw std::runtime_error("Cryptographic operation failed.");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(byteCount * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace pole
