#pragma once

#include <array>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace pole {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One SHA-256 computation. Every failing step throws std::runtime_error
// "Cryptographic operation failed.". Not copyable.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(Sha256Hasher&& other) noexcept;
    Sha256Hasher& operator=(Sha256Hasher&& other) noexcept;
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(const void* data, std::size_t size);
    // Ends the computation; the hasher cannot be fed afterwards.
    Sha256Digest finish();

private:
    evp_md_ctx_st* context_ = nullptr;
};

Sha256Hasher openSha256();

// Throws "Cryptographic operation failed." unless the step succeeded.
void checkCrypto(bool succeeded);

}  // namespace pole
