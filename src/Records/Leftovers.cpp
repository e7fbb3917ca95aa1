#include "Records/Leftovers.h"

#include "Configuration/Diagnostics.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <map>
#include <string>
#include <system_error>
#include <unordered_set>

namespace pole {

namespace {

constexpr std::size_t guidLength = 38;

// prefix + braced GUID + suffix.
bool isNamedWithGuid(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() == prefix.size() + guidLength + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) && platform::isGuidText(name.substr(prefix.size(), guidLength));
}

// The media copies of restores and imports.
bool isMediaCopyName(std::string_view name) {
    return isNamedWithGuid(name, "restored-", "") || isNamedWithGuid(name, "sync-import-", "");
}

// Names of the entries directly inside `media` that hold one of `paths`,
// each taken as written (lexically) and with the links of its folder
// resolved. Relative paths count from `base`.
class MediaEntriesInUse {
public:
    MediaEntriesInUse(std::filesystem::path media, std::filesystem::path base)
        : media_(std::move(media)), prefix_(media_.native() + "/"), base_(std::move(base)) {}

    void add(const std::filesystem::path& stored) {
        if (stored.empty()) return;
        const auto path = (stored.is_relative() ? base_ / stored : stored).lexically_normal();
        note(path);
        auto [folder, added] = canonicalFolders_.try_emplace(path.parent_path());
        if (added) {
            std::error_code error;
            folder->second = std::filesystem::weakly_canonical(folder->first, error);
            if (error) folder->second.clear();
        }
        if (!folder->second.empty()) note(folder->second / path.filename());
    }

    bool contains(const std::string& name) const { return names_.contains(name); }

private:
    void note(const std::filesystem::path& path) {
        const auto& text = path.native();
        if (!text.starts_with(prefix_)) return;
        names_.insert(text.substr(prefix_.size(), text.find('/', prefix_.size()) - prefix_.size()));
    }

    std::filesystem::path media_;
    std::string prefix_;
    std::filesystem::path base_;
    std::map<std::filesystem::path, std::filesystem::path> canonicalFolders_;
    std::unordered_set<std::string> names_;
};

bool isKept(const std::filesystem::path& path, const std::vector<std::filesystem::path>& keep) {
    for (const auto& kept : keep) {
        std::error_code error;
        if (std::filesystem::equivalent(path, kept, error) && !error) return true;
    }
    return false;
}

}  // namespace

bool isTemporaryNameOf(std::string_view name, const std::filesystem::path& target) {
    const std::string prefix = target.stem().string() + "-";
    const std::string extension = target.extension().string();
    for (const char* companion : {"", "-journal", "-wal", "-shm"})
        if (isNamedWithGuid(name, prefix, extension + companion)) return true;
    return false;
}

void removeTemporariesOf(const std::filesystem::path& target, const std::vector<std::filesystem::path>& keep) {
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const auto& path = entries->path();
        if (!isTemporaryNameOf(path.filename().native(), target)) continue;
        std::error_code ignored;
        if (!entries->is_symlink(ignored) && entries->is_regular_file(ignored) && !isKept(path, keep))
            std::filesystem::remove(path, ignored);
    }
}

void Database::sweepLeftovers(const std::vector<std::filesystem::path>& keep) const {
    const auto file = fileName();
    removeTemporariesOf(file, keep);

    const auto media = mediaFolder();
    std::error_code error;
    if (std::filesystem::weakly_canonical(media, error) != media || error) return;  // a link stays untouched
    const auto base = std::filesystem::absolute(file.parent_path());
    MediaEntriesInUse kept(media, base);
    for (const auto& path : keep) kept.add(path);
    std::vector<std::filesystem::path> candidates;
    for (std::filesystem::directory_iterator entries(media, error), end; !error && entries != end;
         entries.increment(error)) {
        const auto name = entries->path().filename().string();
        std::error_code ignored;
        if (isMediaCopyName(name) && !entries->is_symlink(ignored) && entries->is_directory(ignored) &&
            !kept.contains(name))
            candidates.push_back(entries->path());
    }
    if (candidates.empty()) return;

    MediaEntriesInUse used(media, base);
    Statement paths(connection_, "SELECT drawing_path,photo1,photo2,photo3 FROM inspections");
    while (paths.stepRow())
        for (int column = 0; column < 4; ++column)
            if (!paths.columnIsNull(column)) used.add(paths.columnText(column));
    for (const auto& candidate : candidates) {
        if (used.contains(candidate.filename().string())) continue;
        std::error_code ignored;
        std::filesystem::remove_all(candidate, ignored);
    }
}

void sweepLeftoversAfter(const Database& database, const std::vector<std::filesystem::path>& keep) noexcept {
    try {
        database.sweepLeftovers(keep);
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Leftover files were not swept: ") + error.what());
    }
}

}  // namespace pole
