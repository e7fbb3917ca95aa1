#pragma once

#include "Platform/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace pole::platform {

// A shared lock (flock) on a folder, held by a writer while its temporaries
// lie in the folder: sweepFolder, in any process, removes nothing there
// until every hold is gone. The kernel drops it when the process dies, so a
// killed writer's temporaries become sweepable. A folder that cannot be
// opened gives no hold; it cannot be swept either. A hold that has to wait
// for a sweep says so while it waits (a read lock, fcntl, on the folder's
// first byte), and the sweep lets the folder go at its next step.
class FolderHold {
public:
    // Throws std::runtime_error with a sentence for the person when a sweep
    // keeps the folder for seconds (one stopped inside a step).
    explicit FolderHold(const std::filesystem::path& folder);

private:
    FileDescriptor folder_;
};

// An exclusive lock on a folder for removing what killed writers left
// there, tried without waiting: taken only while no FolderHold is on the
// folder in any process, so a sweep never waits for a writer and never
// takes what a live writer still holds, nor while a writer waits for it. A
// writer that comes meanwhile waits one step of the sweep at most (a few
// dozen entries removed, a folder of many files in many steps): the sweep
// then lets the folder go for good, and what it has not removed stays for
// another sweep. Whatever a sweep decides from names stored elsewhere it
// reads after it took the folder.
class FolderSweep {
public:
    explicit FolderSweep(const std::filesystem::path& folder);

    // False when a writer holds the folder or it cannot be opened, or once
    // the sweep let it go: then nothing may be removed from it.
    bool taken() const { return static_cast<bool>(folder_); }
    // Lets the folder go when a writer waits for it; then false, else
    // taken(). Each step of a sweep asks first.
    bool stillTaken() noexcept;

    enum class Kinds { files, filesAndFolders };
    // Removes the entry `name` directly inside the folder when the sweep is
    // still taken and the entry is a regular file (or a folder, with all it
    // holds) of the current user. Links, other kinds and other users'
    // entries stay. Never throws.
    void remove(std::string_view name, Kinds kinds) noexcept;

private:
    void removeFolder(const std::string& name);

    FileDescriptor folder_;
};

// True for `prefix`, a braced GUID and `suffix`, nothing else.
bool isGuidNamed(std::string_view name, std::string_view prefix, std::string_view suffix);
// True for `prefix`, a braced GUID, "-", another braced GUID and `suffix`:
// the temporary a GUID-named file is written to before it takes its name.
bool isGuidPairNamed(std::string_view name, std::string_view prefix, std::string_view suffix);

// Removes the entries directly inside `folder` whose names `isLeftover`
// accepts under a FolderSweep (regular files, and folders with all they
// hold). Never throws; what cannot be removed stays.
void sweepFolder(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& isLeftover) noexcept;

}  // namespace pole::platform
