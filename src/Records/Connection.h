#pragma once

#include "Records/Statement.h"

#include <filesystem>
#include <stdexcept>

namespace pole {

// How long every connection waits for another's lock.
inline constexpr int busyTimeoutMilliseconds = 5000;

// What a connection is opened on. Each kind has its own open flags and
// pragmas; every kind gets the same busy timeout.
enum class DatabaseFile {
    // The inspection database (or a staged copy the store opens as one):
    // read-write, created when missing, WAL, synchronous=FULL, foreign keys.
    Store,
    // The inspection database read by one thread of its own, read only.
    StoreReader,
    // A file of this program's own or ":memory:": a backup, export, package
    // or snapshot being written. Read-write, created; its writer sets its
    // journal and flushing.
    Scratch,
    // A scratch copy that takes in a file from elsewhere, attached by a
    // "file:" URI: as Scratch, with URI names, defensive and without
    // trusting any schema.
    Staging,
    // A file from elsewhere (a backup to restore, a download): read only,
    // defensive, its schema not trusted; a "file:" URI may name it (to open
    // it immutable, say).
    Outside,
};

// Throws "Not enough free disk space for the inspection database" with the
// system error when the store's failure came from a full disk; else returns.
void throwIfDiskFull(sqlite3* connection, const std::runtime_error& failure);

// Opens a connection of that kind. Throws std::runtime_error with SQLite's
// message (the full disk's sentence above for the store), or "Cannot open
// database" when SQLite could not make a connection; nothing stays open then.
ConnectionHandle openConnection(const std::filesystem::path& path, DatabaseFile kind);

}  // namespace pole
