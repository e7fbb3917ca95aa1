#include "Records/DatabaseCopy.h"

#include "Configuration/Diagnostics.h"
#include "Records/Statement.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace pole {

void copyDatabase(sqlite3* destination, sqlite3* source) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) throw std::runtime_error(databaseMessage(destination));

    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    int result = SQLITE_OK;
    for (;;) {
        result = sqlite3_backup_step(backup, 256);
        if (result == SQLITE_OK) {
            lastProgress = Clock::now();
            continue;
        }
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (Clock::now() - lastProgress < std::chrono::milliseconds(30000)) continue;
        }
        break;
    }
    const int finished = sqlite3_backup_finish(backup);
    if (result != SQLITE_DONE || finished != SQLITE_OK) {
        // The user's sentence stays the same; the log keeps SQLite's reason
        // (a full disk, an I/O error, a lock that never cleared).
        const int reason = result != SQLITE_DONE ? result : finished;
        diagnostics::logFailure("Database copy could not finish:", static_cast<std::uint32_t>(reason),
                                sqlite3_errstr(reason));
        throw std::runtime_error("Database copy could not finish; existing records were retained.");
    }
}

}  // namespace pole
