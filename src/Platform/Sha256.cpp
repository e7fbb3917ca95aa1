#include "Platform/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <utility>

namespace pole {

void checkCrypto(bool succeeded) {
    if (!succeeded) throw std::runtime_error("Cryptographic operation failed.");
}

Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
    checkCrypto(context_ != nullptr);
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(std::exchange(context_, nullptr));
        checkCrypto(false);
    }
}

Sha256Hasher::~Sha256Hasher() {
    if (context_) EVP_MD_CTX_free(context_);
}

Sha256Hasher::Sha256Hasher(Sha256Hasher&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

Sha256Hasher& Sha256Hasher::operator=(Sha256Hasher&& other) noexcept {
    if (this != &other) {
        if (context_) EVP_MD_CTX_free(context_);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

void Sha256Hasher::update(const void* data, std::size_t size) {
    checkCrypto(context_ != nullptr);
    if (size == 0) return;
    checkCrypto(EVP_DigestUpdate(context_, data, size) == 1);
}

void Sha256Hasher::update(std::span<const std::uint8_t> bytes) { update(bytes.data(), bytes.size()); }

Sha256Digest Sha256Hasher::finish() {
    checkCrypto(context_ != nullptr);
    Sha256Digest digest{};
    unsigned int length = 0;
    const bool ok = EVP_DigestFinal_ex(context_, digest.data(), &length) == 1 && length == digest.size();
    EVP_MD_CTX_free(std::exchange(context_, nullptr));
    checkCrypto(ok);
    return digest;
}

Sha256Hasher openSha256() { return Sha256Hasher(); }

}  // namespace pole
