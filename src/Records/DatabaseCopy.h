#pragma once

#include <sqlite3.h>

namespace pole {

// Replaces the whole "main" database of `destination` by that of `source`
// with SQLite's online backup, 256 pages a step. Busy or locked steps are
// retried every 25 ms; the copy gives up after 30 s without progress.
// Throws std::runtime_error.
void copyDatabase(sqlite3* destination, sqlite3* source);

}  // namespace pole
