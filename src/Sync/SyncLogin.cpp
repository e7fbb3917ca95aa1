/*
 * Tracks whether a usable login exists and carries out a new one. StoredLogin reads the file anew
 * on each load and adds a signed-out flag for this run. logIn checks the typed pair with the
 * server and stores it, but leaves that flag alone, so its caller has to follow up with signedIn()
 * or forget().
 */
#include "Sync/SyncLogin.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/Files.h"
#include "Configuration/SyncSettings.h"
#include "Sync/SyncTransport.h"

#include <exception>
#include <stdexcept>
#include <system_error>

namespace pole::sync {

LoginPlaces dataFolderLoginPlaces() {
    // Passed as functions, so a change of the active configuration is seen at the next call.
    return {syncCredentialsPath(), [] { return config::configurationFilePath(dataDirectory() / "sync.ini"); },
            [] { return config::isSyncDisabled(); }};
}

std::optional<Credentials> StoredLogin::load() const noexcept {
    if (signedOut_ || isDisabled()) return std::nullopt;
    try {
        return readCredentials(protection_, places_.credentials, places_.syncIni());
    } catch (...) {
        return std::nullopt;
    }
}

bool StoredLogin::isDisabled() const noexcept {
    try {
        return places_.syncDisabled && places_.syncDisabled();
    } catch (...) {
        // If the state cannot be determined, sync counts as disabled; a missing function counts as
        // enabled.
        return true;
    }
}

bool StoredLogin::hasServer() const noexcept {
    try {
        std::error_code ignored;
        return std::filesystem::exists(places_.syncIni(), ignored);
    } catch (...) {
        return false;
    }
}

void StoredLogin::forget() noexcept {
    // Set before the removal, so load() stays empty in this run even if the file cannot be
    // deleted.
    signedOut_ = true;
    std::error_code ignored;
    std::filesystem::remove(places_.credentials, ignored);
}

LoginOutcome logIn(platform::HttpsTransport& transport, const StoredLogin& login, Credentials typed) {
    LoginOutcome outcome;
    try {
        const std::filesystem::path syncIni = login.places().syncIni();
        if (!login.hasServer()) throw std::runtime_error(std::string(syncNotConfigured));
        const std::string before = sha256File(syncIni);
        SyncSettings settings = readSyncIni(syncIni);
        outcome.inspector = authenticate(transport, settings, typed.username, typed.pin);
        // The configuration may be replaced while the request is under way; the pair would then be
        // bound to a file it was not checked against.
        if (sha256File(syncIni) != before) {
            outcome.failure = "Sync configuration changed. Try again.";
        } else {
            writeCredentials(login.protection(), login.places().credentials, syncIni, typed);
            outcome.stored = true;
        }
    } catch (const HttpError& error) {
        outcome.failure = error.what();
        outcome.forget = error.status() == 401;
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    if (!outcome.succeeded()) {
        // Already filled if the failure came after the server's answer.
        outcome.inspector.clear();
        diagnostics::log("Sync login failed: " + outcome.failure);
    }
    return outcome;
}

}  // namespace pole::sync
