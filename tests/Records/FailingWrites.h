/*
 * Registers a second SQLite VFS, a copy of the default one in which only the opening of files
 * differs. Opening a main database file puts a wrapper in front of the real handle; the wrapper's
 * method table answers writes with the chosen code and forwards the other calls. The code and the
 * real VFS are static members, so objects alive together share the values set last. SQLite keeps
 * the address of the VFS, so connections that use it must be closed before the object is
 * destroyed.
 */
#pragma once

#include <sqlite3.h>

namespace norv::test {

// An SQLite VFS over the default one whose writes to main database files
// fail with a chosen result code (SQLITE_FULL for a full disk, say) while the
// object exists. Journals and other files are written normally.
class FailingWrites {
public:
    static constexpr const char* name = "failing-writes";

    // With asDefault, every database opened without a VFS name uses it.
    FailingWrites(int error, bool asDefault) : real_(sqlite3_vfs_find(nullptr)) {
        error_ = error;
        // Both statics must be set before the registration below, after which SQLite can call
        // open().
        realVfs_ = real_;
        vfs_ = *real_;
        vfs_.zName = name;
        vfs_.pNext = nullptr;
        // SQLite allocates this many bytes for a file handle: the wrapper first, then the real
        // VFS's own handle. A 16-byte wrapper and a 120-byte real handle make 136.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FailingWrites::open;
        sqlite3_vfs_register(&vfs_, asDefault ? 1 : 0);
    }
    ~FailingWrites() {
        // Registering a VFS again only moves it to the default place, so this line fits both
        // values of asDefault.
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    // base must stay the first member, because SQLite passes a sqlite3_file* that is cast back to
    // File*.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
    static const sqlite3_io_methods& methods(sqlite3_file* file) { return *real(file)->pMethods; }

    static int open(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags) {
        // The real VFS installs its own methods in the buffer here, so the forwarding functions
        // below never receive such a file.
        if (!(flags & SQLITE_OPEN_MAIN_DB)) return realVfs_->xOpen(realVfs_, path, file, flags, outFlags);
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        const int result = realVfs_->xOpen(realVfs_, path, wrapper->real, flags, outFlags);
        // SQLite calls xClose even after a failed open if pMethods is set; null keeps close() away
        // from a handle that did not open.
        wrapper->base.pMethods = result == SQLITE_OK ? &ioMethods : nullptr;
        return result;
    }

    static int close(sqlite3_file* f) { return methods(f).xClose(real(f)); }
    static int read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return methods(f).xRead(real(f), data, amount, offset);
    }
    // In WAL mode a commit goes to the -wal file, so the error appears only when a checkpoint
    // copies pages into the database.
    static int write(sqlite3_file*, const void*, int, sqlite3_int64) { return error_; }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) { return methods(f).xTruncate(real(f), size); }
    static int sync(sqlite3_file* f, int flags) { return methods(f).xSync(real(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return methods(f).xFileSize(real(f), size); }
    static int lock(sqlite3_file* f, int level) { return methods(f).xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) { return methods(f).xUnlock(real(f), level); }
    static int checkReservedLock(sqlite3_file* f, int* out) { return methods(f).xCheckReservedLock(real(f), out); }
    static int fileControl(sqlite3_file* f, int op, void* arg) { return methods(f).xFileControl(real(f), op, arg); }
    static int sectorSize(sqlite3_file* f) { return methods(f).xSectorSize(real(f)); }
    static int deviceCharacteristics(sqlite3_file* f) { return methods(f).xDeviceCharacteristics(real(f)); }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return methods(f).xShmMap(real(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return methods(f).xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { methods(f).xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) { return methods(f).xShmUnmap(real(f), deleteFlag); }
    static int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return methods(f).xFetch(real(f), offset, amount, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* data) {
        return methods(f).xUnfetch(real(f), offset, data);
    }

    static inline int error_ = SQLITE_IOERR_WRITE;
    static inline sqlite3_vfs* realVfs_ = nullptr;
    // Version 3 announces the shared memory and fetch methods, so the real file must provide them
    // too.
    static inline const sqlite3_io_methods ioMethods = {
        3,     &close,       &read,   &write,           &truncate,   &sync,     &fileSize,   &lock,
        &unlock, &checkReservedLock, &fileControl, &sectorSize, &deviceCharacteristics, &shmMap, &shmLock,
        &shmBarrier, &shmUnmap, &fetch, &unfetch};

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
};

}  // namespace norv::test
