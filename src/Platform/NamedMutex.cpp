#include "Platform/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pole::platform {
namespace {

// Creates a private folder, or accepts an existing one only when it is a real
// folder of this user that nobody else can write.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0022) == 0;
}

}  // namespace

std::filesystem::path lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::path(runtime).is_absolute()) {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime) / "Ardvane";
    }
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / ("Ardvane-locks-" + std::to_string(::getuid()));
}

std::filesystem::path NamedMutex::lockFilePath(const std::string& name) {
    std::string_view rest = name;
    if (rest.starts_with("Local\\")) rest.remove_prefix(6);
    std::string file;
    for (char c : rest) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        file.push_back(plain ? c : '_');
    }
    return lockFolder() / (file + ".lock");
}

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() {
    unlock();
}

bool NamedMutex::open() {
    if (fd_) return true;
    const std::filesystem::path path = lockFilePath(name_);
    if (!ensurePrivateFolder(path.parent_path())) return false;
    fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    return bool(fd_);
}

LockResult NamedMutex::tryLock() {
    if (locked_) return LockResult::Acquired;
    if (!open()) return LockResult::Failed;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    }
    locked_ = true;
    return LockResult::Acquired;
}

LockResult NamedMutex::lockFor(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const LockResult result = tryLock();
        if (result != LockResult::Busy || std::chrono::steady_clock::now() >= deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void NamedMutex::unlock() {
    if (!locked_) return;
    ::flock(fd_.get(), LOCK_UN);
    locked_ = false;
}

}  // namespace pole::platform
