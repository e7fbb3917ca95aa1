#pragma once

#include "Configuration/SyncSettings.h"
#include "Platform/HttpsTransport.h"
#include "Platform/ProtectedData.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pole::sync {

// A sync login. Its texts are wiped when it goes away.
struct Credentials {
    std::string username;  // 4-12 of A-Z
    std::string pin;       // 4-12 of 0-9

    Credentials() = default;
    Credentials(const std::string& user, const std::string& code) : username(user), pin(code) {}
    Credentials(const Credentials&) = default;
    Credentials& operator=(const Credentials&) = default;
    // A move wipes what it leaves behind (short texts stay in the source's
    // own buffer otherwise).
    Credentials(Credentials&& other);
    Credentials& operator=(Credentials&& other);
    ~Credentials();
};

// Overwrites a text's bytes with zeros (kept from being optimised away).
void wipe(std::string& text) noexcept;

// The largest "sync-auth.dat" that is read at all.
inline constexpr std::uintmax_t maxCredentialFileBytes = 8192;

inline constexpr std::string_view credentialDescription = "DWKS NORV sync credentials";

bool isValidCredentialFormat(const Credentials& credentials);

enum class Protection { Protect, Unprotect };

// Seals or opens the bytes for this user; any refusal throws
// std::runtime_error "Cannot protect NORV sync credentials for this user.".
std::string protectSyncCredentials(const platform::ProtectedData& protection, std::string_view bytes,
                                   Protection direction);

// Stores the login sealed in `target`, bound to the SHA-256 of `syncIni`
// (the "sync.ini" in force). Throws std::runtime_error.
void writeCredentials(const platform::ProtectedData& protection, const std::filesystem::path& target,
                      const std::filesystem::path& syncIni, const Credentials& credentials);

// The stored login; empty when there is none usable (no regular file, over
// 8,192 bytes, bound to another "sync.ini", or an invalid pair). A file that
// does not open or parse throws.
std::optional<Credentials> readCredentials(const platform::ProtectedData& protection,
                                           const std::filesystem::path& file, const std::filesystem::path& syncIni);

// Logs in with the server: empties the session, posts "authenticate" and
// keeps the answer's token as the session; returns the inspector name the
// server gives.
std::string authenticate(platform::HttpsTransport& transport, SyncSettings& settings, const std::string& username,
                         const std::string& pin);

}  // namespace pole::sync

namespace pole {

// "sync-auth.dat" in the data folder.
std::filesystem::path syncCredentialsPath();

}  // namespace pole
