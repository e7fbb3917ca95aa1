#include "Platform/ProtectedData.h"

#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/KnownFolders.h"
#include "Platform/SystemError.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

namespace pole::platform {
namespace {

constexpr std::string_view magic = "NVDP\x01";
constexpr std::size_t keyBytes = 32;
constexpr std::size_t nonceBytes = 12;
constexpr std::size_t tagBytes = 16;

// The key, wiped when it goes away.
struct Key {
    std::array<unsigned char, keyBytes> bytes{};
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Only the user may use the folder or file: owned by them, nothing for
// group or others.
void checkPrivate(const struct stat& info, const char* what) {
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) throwSystemError(EACCES, what);
}

// The key folder, made private when it is the user's own but open to others.
void checkFolder(const std::filesystem::path& folder, bool tighten) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throwSystemError(errno, "key folder");
    if (!S_ISDIR(info.st_mode)) throwSystemError(ENOTDIR, "key folder");
    if (tighten && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::chmod(folder.c_str(), S_IRWXU) != 0) throwSystemError(errno, "key folder");
        info.st_mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
    }
    checkPrivate(info, "key folder");
}

// Reads the key file; false when there is none.
bool readKey(const std::filesystem::path& file, Key& key) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return false;
        throwSystemError(errno, "key file");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwSystemError(errno, "key file");
    if (!S_ISREG(info.st_mode)) throwSystemError(EACCES, "key file");
    checkPrivate(info, "key file");
    if (info.st_size != static_cast<off_t>(keyBytes)) throwSystemError(EINVAL, "key file");
    if (!readFully(fd.get(), key.bytes.data(), key.bytes.size())) throwSystemError(errno ? errno : EINVAL, "key file");
    return true;
}

// Writes a new random key beside the final name and links it into place,
// so a reader never sees half a key and of two racing writers one wins.
void createKey(const std::filesystem::path& folder, const std::filesystem::path& file) {
    Key key;
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1) throwSystemError(EIO, "random key");
    std::string pattern = (folder / ".protected-data.key-XXXXXX").string();
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (!fd) throwSystemError(errno, "key file");
    const std::filesystem::path temporary = pattern;
    const bool written = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 &&
                         writeFully(fd.get(), key.bytes.data(), key.bytes.size()) && ::fsync(fd.get()) == 0;
    const int writeError = errno;
    fd.reset();
    if (!written) {
        ::unlink(temporary.c_str());
        throwSystemError(writeError, "key file");
    }
    const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (!linked && linkError != EEXIST) throwSystemError(linkError, "key file");
    if (const std::error_code synced = syncFolder(folder)) throwSystemError(synced.value(), "key file");
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

CipherContext cipherContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context) throwSystemError(ENOMEM, "cipher");
    return context;
}

void ensure(bool succeeded, int error = EIO) {
    if (!succeeded) throwSystemError(error, "cipher");
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

ProtectedData::ProtectedData() : keyFolder_(userConfigFolder().empty() ? std::filesystem::path() : userConfigFolder() / "Ardvane") {}


std::string ProtectedData::protect(std::string_view plaintext, std::string_view description) const {
    if (keyFolder_.empty()) throwSystemError(ENOENT, "key folder");
    if (const std::error_code error = createPrivateFolders(keyFolder_)) throw std::system_error(error, "key folder");
    checkFolder(keyFolder_, true);
    Key key;
    if (!readKey(keyFile(), key)) {
        createKey(keyFolder_, keyFile());
        if (!readKey(keyFile(), key)) throwSystemError(ENOENT, "key file");
    }

    std::string sealed(magic);
    sealed.resize(magic.size() + nonceBytes + plaintext.size() + tagBytes);
    unsigned char* nonce = bytes(sealed) + magic.size();
    unsigned char* out = nonce + nonceBytes;
    ensure(RAND_bytes(nonce, static_cast<int>(nonceBytes)) == 1);
    const CipherContext context = cipherContext();
    int length = 0;
    ensure(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1);
    ensure(EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(description),
                             static_cast<int>(description.size())) == 1);
    ensure(EVP_EncryptUpdate(context.get(), out, &length, bytes(plaintext), static_cast<int>(plaintext.size())) == 1);
    ensure(EVP_EncryptFinal_ex(context.get(), out + length, &length) == 1);
    ensure(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagBytes),
                              out + plaintext.size()) == 1);
    return sealed;
}

std::string ProtectedData::unprotect(std::string_view sealed, std::string_view description) const {
    if (sealed.size() < magic.size() + nonceBytes + tagBytes || !sealed.starts_with(magic))
        throwSystemError(EINVAL, "sealed data");
    if (keyFolder_.empty()) throwSystemError(ENOENT, "key folder");
    checkFolder(keyFolder_, false);
    Key key;
    if (!readKey(keyFile(), key)) throwSystemError(ENOENT, "key file");

    const unsigned char* nonce = bytes(sealed) + magic.size();
    const unsigned char* in = nonce + nonceBytes;
    const std::size_t size = sealed.size() - magic.size() - nonceBytes - tagBytes;
    std::string plaintext(size, '\0');
    const CipherContext context = cipherContext();
    int length = 0;
    ensure(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1);
    ensure(EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(description),
                             static_cast<int>(description.size())) == 1);
    ensure(EVP_DecryptUpdate(context.get(), bytes(plaintext), &length, in, static_cast<int>(size)) == 1);
    std::array<unsigned char, tagBytes> tag{};
    std::copy_n(in + size, tagBytes, tag.begin());
    ensure(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagBytes), tag.data()) == 1);
    if (EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + length, &length) != 1) {
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        throwSystemError(EBADMSG, "sealed data");
    }
    return plaintext;
}

}  // namespace pole::platform
