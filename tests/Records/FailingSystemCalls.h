#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <sys/types.h>

namespace norv::test {

// Replaces system calls of SQLite's default VFS while the object exists, as
// a file system would fail them: opens of paths that begin with a prefix
// fail with an errno (a folder that refuses new files), or every write
// fails with ENOSPC (a full disk). Files opened by the program itself are
// untouched.
class FailingSystemCalls {
public:
    static FailingSystemCalls refusingOpens(std::string prefix, int error) {
        return FailingSystemCalls(std::move(prefix), error);
    }
    static FailingSystemCalls fullDisk() { return FailingSystemCalls(); }

    ~FailingSystemCalls() {
        if (vfs_) vfs_->xSetSystemCall(vfs_, nullptr, nullptr);  // every call back to its default
    }
    FailingSystemCalls(FailingSystemCalls&& other) noexcept : vfs_(other.vfs_) { other.vfs_ = nullptr; }
    FailingSystemCalls(const FailingSystemCalls&) = delete;
    FailingSystemCalls& operator=(const FailingSystemCalls&) = delete;
    FailingSystemCalls& operator=(FailingSystemCalls&&) = delete;

    // True when every call asked for was replaced.
    bool active() const { return vfs_ != nullptr; }

private:
    using OpenCall = int (*)(const char*, int, int);

    FailingSystemCalls(std::string prefix, int error) : vfs_(sqlite3_vfs_find(nullptr)) {
        prefix_ = std::move(prefix);
        error_ = error;
        realOpen_ = reinterpret_cast<OpenCall>(vfs_->xGetSystemCall(vfs_, "open"));
        if (!realOpen_ ||
            vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&open)) != SQLITE_OK)
            vfs_ = nullptr;
    }
    FailingSystemCalls() : vfs_(sqlite3_vfs_find(nullptr)) {
        // The unix VFS writes through whichever of these it was built with.
        int replaced = 0;
        replaced += vfs_->xSetSystemCall(vfs_, "write", reinterpret_cast<sqlite3_syscall_ptr>(&write)) == SQLITE_OK;
        replaced += vfs_->xSetSystemCall(vfs_, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&pwrite)) == SQLITE_OK;
        replaced +=
            vfs_->xSetSystemCall(vfs_, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&pwrite)) == SQLITE_OK;
        vfs_->xSetSystemCall(vfs_, "fallocate", reinterpret_cast<sqlite3_syscall_ptr>(&fallocate));
        if (replaced == 0) {
            vfs_->xSetSystemCall(vfs_, nullptr, nullptr);
            vfs_ = nullptr;
        }
    }

    static int open(const char* path, int flags, int mode) {
        if (std::strncmp(path, prefix_.c_str(), prefix_.size()) == 0) {
            errno = error_;
            return -1;
        }
        return realOpen_(path, flags, mode);
    }
    static ssize_t write(int, const void*, std::size_t) {
        errno = ENOSPC;
        return -1;
    }
    static ssize_t pwrite(int, const void*, std::size_t, off_t) {
        errno = ENOSPC;
        return -1;
    }
    static int fallocate(int, off_t, off_t) { return ENOSPC; }

    static inline std::string prefix_;
    static inline int error_ = 0;
    static inline OpenCall realOpen_ = nullptr;
    sqlite3_vfs* vfs_;
};

}  // namespace norv::test
