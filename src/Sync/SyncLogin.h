#pragma once

#include "Platform/HttpsTransport.h"
#include "Platform/ProtectedData.h"
#include "Sync/SyncCredentials.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pole::sync {

// Where the stored login lives and what it is bound to.
struct LoginPlaces {
    std::filesystem::path credentials;                   // "sync-auth.dat"
    std::function<std::filesystem::path()> syncIni;      // the "sync.ini" in force
    std::function<bool()> syncDisabled;                  // "sync-disabled.txt" in the active configuration
};

// The program's places: "sync-auth.dat" of the data folder, bound to the
// "sync.ini" in force (the active configuration's, else the data folder's),
// and sync disabled by the active configuration.
LoginPlaces dataFolderLoginPlaces();

// The stored login as the application sees it, with the signed-out state
// of this run: once forgotten, no login counts until the next one succeeds.
class StoredLogin {
public:
    StoredLogin(platform::ProtectedData protection, LoginPlaces places)
        : protection_(std::move(protection)), places_(std::move(places)) {}

    // The usable stored login; empty when signed out, sync is disabled, or
    // the file is missing, stale or broken. Never throws.
    std::optional<Credentials> load() const noexcept;
    bool isConfigured() const noexcept { return load().has_value(); }
    bool isDisabled() const noexcept;
    // Whether a "sync.ini" is in force. Never throws.
    bool hasServer() const noexcept;

    // Signs out for the rest of the run and removes the file.
    void forget() noexcept;
    // A login succeeded.
    void signedIn() noexcept { signedOut_ = false; }

    const platform::ProtectedData& protection() const { return protection_; }
    const LoginPlaces& places() const { return places_; }

private:
    platform::ProtectedData protection_;
    LoginPlaces places_;
    bool signedOut_ = false;
};

// What a login with the server came to.
struct LoginOutcome {
    std::string inspector;  // the server's name for the user, on success
    std::string failure;    // the text to show, on failure
    bool forget = false;    // the server refused the login (401)
    bool stored = false;    // the login was checked and stored
    bool succeeded() const { return stored; }
};

// Checks the pair with the server against the "sync.ini" in force and, when
// that file did not change meanwhile, stores it. Blocks; never throws. The
// typed pair is wiped when the call ends.
LoginOutcome logIn(platform::HttpsTransport& transport, const StoredLogin& login, Credentials typed);

}  // namespace pole::sync
