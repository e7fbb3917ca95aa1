#pragma once

#include <filesystem>

namespace pole {

// What the "-wal" file beside a database file holds for a reader that
// opens the file the ordinary way (not immutable), judged as SQLite's
// recovery judges it.
enum class WalBeside {
    nothingNew,  // no "-wal", nothing committed in it, or only pages the file holds already
    changes,     // committed pages the file itself lacks
    unreadable,  // a "-wal" that is no regular file, cannot be read, or has a format SQLite refuses
};

WalBeside walBeside(const std::filesystem::path& databaseFile);

}  // namespace pole
