#pragma once

#include "Platform/FileDescriptor.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace pole::platform {

enum class LockResult { Acquired, Busy, Failed };

// A mutex shared by every process of this user, named like "Local\Name".
// It is an exclusive flock on a lock file in the user's runtime folder, so
// the kernel releases it when its holder dies. Two objects of one name
// exclude each other within one process too. Not recursive.
class NamedMutex {
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    LockResult tryLock();
    // Waits at most `timeout` for the lock.
    LockResult lockFor(std::chrono::milliseconds timeout);

private:
    // The lock file that stands for `name`.
    static std::filesystem::path lockFilePath(const std::string& name);
    bool open();
    void unlock();

    std::string name_;
    FileDescriptor fd_{-1};
    bool locked_ = false;
};

// The per-user folder of lock files: $XDG_RUNTIME_DIR/Ardvane when that is
// set, else a private folder in the temporary folder named after the user id.
// Created with mode 0700.
std::filesystem::path lockFolder();

}  // namespace pole::platform
