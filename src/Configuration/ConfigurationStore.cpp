#include "Configuration/ConfigurationStore.h"

#include "Platform/PrivateFiles.h"

#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"
#include "Platform/NamedMutex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pole::config {
namespace fs = std::filesystem;
namespace {

struct Folders {
    std::mutex mutex;
    fs::path program;
    fs::path data;
};

Folders& folders() {
    static Folders instance;
    return instance;
}

// Ownership of the configuration lock inside this process: the named mutex
// excludes other processes, the owner and count make it recursive per thread.
struct LockState {
    std::mutex mutex;
    std::thread::id owner;
    int count = 0;
    std::unique_ptr<platform::NamedMutex> named;
};

LockState& lockState() {
    static LockState instance;
    return instance;
}

[[noreturn]] void lockBusy() { throw std::runtime_error("Another configuration operation is active."); }

bool isPointerCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '{' ||
           c == '}';
}

// The first line of "active.txt": a CR LF or LF ends it, a lone CR is kept.
// Reading stops early once the line is too long to be valid.
std::string readFirstLine(std::ifstream& in) {
    std::string line;
    char c = 0;
    while (line.size() <= 66 && in.get(c) && c != '\n') line.push_back(c);
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

fs::path comparable(const fs::path& path) {
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path()) {
        result = result.parent_path();
    }
    return result;
}

// The whole file in a buffer of bytes or characters.
template <typename Buffer>
Buffer readWholeConfigurationFile(const fs::path& path) {
    const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.get();
    struct stat info {};
    if (!file || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("Cannot read " + path.filename().string());
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxConfigurationFileBytes) {
        throw std::runtime_error("Configuration file is too large.");
    }
    // Read straight into a buffer of the file's size; one byte more shows
    // whether the file grew meanwhile.
    Buffer bytes(static_cast<std::size_t>(info.st_size) + 1, {});
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxConfigurationFileBytes) throw std::runtime_error("Configuration file is too large.");
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, maxConfigurationFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Cannot read configuration.");
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

bool isConfigurationFileName(std::string_view name) {
    static constexpr std::string_view others[] = {"sync.ini",         "sync-disabled.txt", "company-logo.png",
                                                  "company-logo.jpg", "manifest.xml",      "extension-fields.tsv"};
    return std::ranges::find(configurationXmlFiles, name) != configurationXmlFiles.end() ||
           std::ranges::find(others, name) != std::end(others);
}

ConfigurationLock::ConfigurationLock() {
    LockState& state = lockState();
    const std::lock_guard guard(state.mutex);
    const auto self = std::this_thread::get_id();
    if (state.count > 0) {
        if (state.owner != self) lockBusy();
        ++state.count;
        return;
    }
    auto named = std::make_unique<platform::NamedMutex>("Local\\DWKS-NORV-Configuration");
    switch (named->tryLock()) {
    case platform::LockResult::Acquired:
        break;
    case platform::LockResult::Busy:
        lockBusy();
    case platform::LockResult::Failed:
        throw std::runtime_error("Cannot lock configuration.");
    }
    state.named = std::move(named);
    state.owner = self;
    state.count = 1;
}

ConfigurationLock::~ConfigurationLock() {
    LockState& state = lockState();
    const std::lock_guard guard(state.mutex);
    if (--state.count == 0) {
        state.named.reset();
        state.owner = {};
    }
}

void setConfigurationFolders(const fs::path& programFolder, const fs::path& dataFolder) {
    Folders& f = folders();
    const std::lock_guard lock(f.mutex);
    f.program = programFolder;
    f.data = dataFolder;
}

fs::path configurationProgramFolder() {
    Folders& f = folders();
    const std::lock_guard lock(f.mutex);
    return f.program;
}

fs::path configurationDataFolder() {
    Folders& f = folders();
    const std::lock_guard lock(f.mutex);
    return f.data;
}

fs::path configurationFolder() {
    const fs::path data = configurationDataFolder();
    return data.empty() ? data : data / "configuration";
}

fs::path activeConfigurationFolder() {
    const fs::path root = configurationFolder();
    if (root.empty()) return {};
    std::ifstream in(root / "active.txt", std::ios::binary);
    if (!in) return {};
    const std::string name = readFirstLine(in);
    if (name.empty() || name.size() > 64 || !std::ranges::all_of(name, isPointerCharacter)) {
        throw std::runtime_error("Invalid active configuration pointer.");
    }
    const fs::path folder = root / name;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("status", folder, ec);
    if (!fs::is_directory(status)) {
        throw std::runtime_error("Active configuration is missing. Restore the previous configuration.");
    }
    return folder;
}

fs::path configurationFilePath(const fs::path& path) {
    const fs::path program = configurationProgramFolder();
    if (program.empty()) return path;
    const fs::path data = configurationDataFolder();
    const fs::path parent = comparable(path.parent_path());
    const bool candidate = parent == comparable(program) ||
                           (!data.empty() && path.filename() == "sync.ini" && parent == comparable(data));
    if (!candidate || !path.has_filename()) return path;
    const fs::path active = activeConfigurationFolder();
    if (active.empty()) return path;
    const fs::path inForce = active / path.filename();
    return isRegularFile(inForce) ? inForce : path;
}

fs::path settingsFilePath(const fs::path& defaultPath) {
    const fs::path active = activeConfigurationFolder();
    return active.empty() ? defaultPath : active / "settings.xml";
}

bool isSyncDisabled() noexcept {
    try {
        const fs::path active = activeConfigurationFolder();
        if (active.empty()) return false;
        std::error_code ec;
        const fs::file_status status = fs::status(active / "sync-disabled.txt", ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return true;
        return fs::is_regular_file(status);
    } catch (...) {
        return true;
    }
}

Bytes readConfigurationFile(const fs::path& path) { return readWholeConfigurationFile<Bytes>(path); }

std::string readConfigurationText(const fs::path& path) { return readWholeConfigurationFile<std::string>(path); }

void writeConfigurationFile(const fs::path& path, const Bytes& bytes) {
    if (bytes.size() > maxConfigurationFileBytes) throw std::runtime_error("Configuration file is too large.");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("Cannot write configuration.");
    }
    flushFile(path);
}

void writeFileAtomically(const fs::path& target, const Bytes& bytes) {
    replaceFile(target, [&](const fs::path& temporary) { writeConfigurationFile(temporary, bytes); });
}

std::string newTransactionId() {
    try {
        return platform::newGuid();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create configuration transaction.");
    }
}

fs::path createStagingFolder(const fs::path& parent) {
    const fs::path folder = parent / ("stage-" + newTransactionId());
    if (const std::error_code ec = platform::createPrivateFolders(folder)) {
        throw fs::filesystem_error("create_directories", folder, ec);
    }
    return folder;
}

bool isStagingFolderName(std::string_view name) { return platform::isGuidNamed(name, "stage-", ""); }

namespace {

// The temporary a replacement of "active.txt" or "previous.txt" writes
// first ("previous-{GUID}.txt").
bool isPointerTemporary(std::string_view name) {
    return platform::isGuidNamed(name, "active-", ".txt") || platform::isGuidNamed(name, "previous-", ".txt");
}

}  // namespace

void sweepStagingFolders(const fs::path& dataFolder) noexcept {
    try {
        const ConfigurationLock lock;
        const fs::path root = dataFolder / "configuration";
        platform::FolderSweep sweep(root);
        if (!sweep.taken()) return;
        // The names are read once the folder is taken.
        std::set<std::string> named;
        for (const char* pointer : {"active.txt", "previous.txt"}) {
            std::ifstream in(root / pointer, std::ios::binary);
            if (in) named.insert(readFirstLine(in));
        }
        std::vector<std::string> leftovers;
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code ignored;
            const fs::file_status status = it->symlink_status(ignored);
            if (isStagingFolderName(name) && !named.contains(name) && fs::is_directory(status)) {
                leftovers.push_back(name);
            }
            if (isPointerTemporary(name) && fs::is_regular_file(status)) leftovers.push_back(name);
        }
        for (const std::string& name : leftovers) sweep.remove(name, platform::FolderSweep::Kinds::filesAndFolders);
    } catch (...) {
        // Busy or unreadable: the next start or install sweeps again.
    }
}

void writeConfigurationFiles(const fs::path& folder, const FileSet& set) {
    for (const auto& [name, bytes] : set) {
        if (name == "manifest.xml" || !isConfigurationFileName(name)) {
            throw std::runtime_error("Unexpected configuration file.");
        }
        writeConfigurationFile(folder / name, bytes);
    }
}

}  // namespace pole::config

namespace pole {

void installSyncIni() { installSyncIni(assetsDirectory(), dataDirectory()); }

void installSyncIni(const std::filesystem::path& program, const std::filesystem::path& data) {
    config::setConfigurationFolders(program, data);
    const std::filesystem::path source = program / "sync.ini";
    std::error_code ec;
    if (!std::filesystem::exists(source, ec)) {
        if (ec) throw std::filesystem::filesystem_error("exists", source, ec);
        return;
    }
    if (const std::error_code created = platform::createPrivateFolders(data)) {
        throw std::filesystem::filesystem_error("create_directories", data, created);
    }
    platform::copyToNewPrivateFile(source, data / "sync.ini");
}

}  // namespace pole
