#pragma once

#include "Records/Inspection.h"
#include "Records/Statement.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pole {

class Database;

// The records a search text matches, newest first, exactly as
// Database::searchInspections lists them: the first few read before the
// constructor returns, the rest read behind them on threads of their own,
// all from one snapshot of the database. Inside a transaction of the
// database's connection (whose changes other connections cannot see) every
// match is read at once on that connection.
class RecordSearch {
public:
    // Reads the first `firstCount` matches; throws std::runtime_error with
    // SQLite's message.
    RecordSearch(const Database& database, std::string text, std::size_t firstCount);
    ~RecordSearch();  // stops reading what is not read yet
    RecordSearch(const RecordSearch&) = delete;
    RecordSearch& operator=(const RecordSearch&) = delete;

    const std::vector<Inspection>& first() const { return first_; }
    // The matches after the first ones; waits for them. Throws what reading
    // them threw. Once only: later calls give nothing.
    std::vector<Inspection> takeRest();

private:
    void readRest(std::optional<std::int64_t> belowId);  // all matches, or those below the id

    std::string text_;
    std::vector<Inspection> first_;
    std::vector<ConnectionHandle> readers_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool finished_ = false;
    std::vector<Inspection> rest_;
    std::exception_ptr failure_;
    std::thread worker_;
};

}  // namespace pole
