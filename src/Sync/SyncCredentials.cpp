/*
 * Keeps a sync login on disk in sealed form and trades a login for a session token.
 * writeCredentials formats the pair as a sync message together with the hash of the sync
 * configuration, seals it and replaces the file; readCredentials undoes these steps and gives
 * nothing when that hash no longer matches. Small guard types wipe decrypted texts and fields on
 * normal exit and on exceptions alike. authenticate works apart from the file and puts its result
 * into the settings passed in.
 */
#include "Sync/SyncCredentials.h"

#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "Platform/FileDescriptor.h"
#include "Sync/SyncMessage.h"
#include "Sync/SyncTransport.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pole::sync {
namespace {

namespace fs = std::filesystem;

// True for an empty text, so callers have to check the length themselves.
bool allOf(std::string_view text, char low, char high) {
    return std::ranges::all_of(text, [low, high](char c) { return c >= low && c <= high; });
}

// Exactly 64 hex digits; capital A to F are refused.
bool isSessionToken(std::string_view token) {
    return token.size() == 64 &&
           std::ranges::all_of(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A message's text, wiped when it goes away.
struct Secret {
    std::string text;
    ~Secret() { wipe(text); }
};

// Writes the sealed bytes to a new private file.
void writeSealed(const fs::path& temporary, std::string_view bytes) {
    // O_EXCL makes the call fail if the name already exists, even as a symbolic link, and the mode
    // admits only the owner from the moment of creation.
    platform::FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    // close is checked because a delayed write error can surface there. release() gives up
    // ownership first, so the descriptor is not closed a second time.
    if (!file || !platform::writeFully(file.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) ||
        ::close(file.release()) != 0) {
        throw std::runtime_error("Cannot write NORV sync credentials.");
    }
}

}  // namespace

Credentials::Credentials(Credentials&& other) : username(other.username), pin(other.pin) {
    // wipe goes by the current size, so it must run before clear(); on a cleared text it would do
    // nothing.
    wipe(other.username);
    wipe(other.pin);
    other.username.clear();
    other.pin.clear();
}

Credentials& Credentials::operator=(Credentials&& other) {
    // Moving an object onto itself would wipe the login it should keep. The cast to const picks
    // the copy assignment; without it this operator would call itself endlessly.
    if (this != &other) {
        *this = static_cast<const Credentials&>(other);
        wipe(other.username);
        wipe(other.pin);
        other.username.clear();
        other.pin.clear();
    }
    return *this;
}

Credentials::~Credentials() {
    wipe(username);
    wipe(pin);
}

void wipe(std::string& text) noexcept {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

bool isValidCredentialFormat(const Credentials& credentials) {
    const auto fits = [](std::string_view text) { return text.size() >= 4 && text.size() <= 12; };
    return fits(credentials.username) && allOf(credentials.username, 'A', 'Z') && fits(credentials.pin) &&
           allOf(credentials.pin, '0', '9');
}

std::string protectSyncCredentials(const platform::ProtectedData& protection, std::string_view bytes,
                                   Protection direction) {
    try {
        // Both directions use the same description, and both report a std::system_error with the
        // same text; other exceptions pass through unchanged.
        return direction == Protection::Protect ? protection.protect(bytes, credentialDescription)
                                                : protection.unprotect(bytes, credentialDescription);
    } catch (const std::system_error&) {
        throw std::runtime_error("Cannot protect NORV sync credentials for this user.");
    }
}

void writeCredentials(const platform::ProtectedData& protection, const fs::path& target, const fs::path& syncIni,
                      const Credentials& credentials) {
    if (!isValidCredentialFormat(credentials)) throw std::runtime_error("Invalid NORV sync credential format.");
    Secret plaintext{formatSyncMessage(
        {{"config", sha256File(syncIni)}, {"pin", credentials.pin}, {"username", credentials.username}})};
    const std::string sealed = protectSyncCredentials(protection, plaintext.text, Protection::Protect);
    // Wiped before the disk work starts; the destructor still covers a throw while sealing.
    wipe(plaintext.text);
    replaceFile(target, [&sealed](const fs::path& temporary) { writeSealed(temporary, sealed); });
}

std::optional<Credentials> readCredentials(const platform::ProtectedData& protection, const fs::path& file,
                                           const fs::path& syncIni) {
    // Does not follow links, so a symbolic link counts as no regular file and yields no login.
    const fs::file_status status = fs::symlink_status(file);  // throws for errors other than absence
    if (!fs::is_regular_file(status) || fs::file_size(file) > maxCredentialFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Iterating over the buffer leaves the stream state good, so this mainly catches a file that
    // did not open.
    if (!in.good() && !in.eof()) throw std::runtime_error("Cannot read synchronization file.");
    Fields fields;
    {
        // The inner block ends the plaintext's life as soon as it is parsed.
        Secret plaintext{protectSyncCredentials(protection, sealed, Protection::Unprotect)};
        fields = parseSyncMessage(plaintext.text);
    }
    // Declared before the first requireField, so the values are wiped even when a field is missing
    // and that call throws.
    struct FieldsWipe {
        Fields& fields;
        ~FieldsWipe() {
            for (auto& [key, value] : fields) wipe(value);
        }
    } fieldsWipe{fields};
    if (!constantTimeEqual(requireField(fields, "config"), sha256File(syncIni))) return std::nullopt;
    Credentials credentials(requireField(fields, "username"), requireField(fields, "pin"));
    if (!isValidCredentialFormat(credentials)) return std::nullopt;
    return credentials;
}

std::string authenticate(platform::HttpsTransport& transport, SyncSettings& settings, const std::string& username,
                         const std::string& pin) {
    // Cleared first and set last: if the request fails or the answer is refused, the settings hold
    // no session.
    settings.session.clear();
    struct Request {
        Fields fields;
        // Runs when post throws as well, so the PIN in the request map is wiped either way.
        ~Request() { wipe(fields["pin"]); }
    } request{{{"username", username}, {"pin", pin}}};
    Fields answer = post(transport, settings, "authenticate", request.fields);
    std::string token = requireField(answer, "token");
    if (!isSessionToken(token)) throw std::runtime_error("NORV Server returned an invalid sync session.");
    std::string realName = requireField(answer, "realName");
    if (realName.empty()) throw std::runtime_error("NORV Server returned no inspector name.");
    settings.session = std::move(token);
    return realName;
}

}  // namespace pole::sync

namespace pole {

std::filesystem::path syncCredentialsPath() { return dataDirectory() / "sync-auth.dat"; }

}  // namespace pole
