#include "Records/RecordSearch.h"

#include "Records/Database.h"
#include "Records/ParallelWork.h"
#include "Records/RecordColumns.h"
#include "Records/RecordList.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace pole {

namespace {

constexpr std::size_t maximumReaders = 4;

}  // namespace

RecordSearch::RecordSearch(const Database& database, std::string text, std::size_t firstCount)
    : text_(std::move(text)) {
    sqlite3* const connection = database.connection();
    const auto file = database.fileName();
    // The first matches are read on the database's own connection under its
    // write lock, and the readers of the rest take their snapshot under it.
    std::optional<WriteLock> lock;
    if (!file.empty()) lock.emplace(connection);
    if (!lock || !lock->held()) {
        auto all = database.searchInspections(text_);
        const auto split = all.begin() + static_cast<std::ptrdiff_t>(std::min(firstCount, all.size()));
        first_.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(split));
        rest_.assign(std::make_move_iterator(split), std::make_move_iterator(all.end()));
        finished_ = true;
        return;
    }
    bool more = false;
    {
        static const std::string sql = "SELECT " + headerColumnList() + "," + recordColumnList() +
                                       " FROM inspections WHERE ?1='' OR instr(pole_number,?1)>0 OR "
                                       "CAST(id AS TEXT)=?1 ORDER BY id DESC";
        Statement statement(connection, sql);
        statement.bindText(1, text_);
        first_.reserve(firstCount);
        while (first_.size() < firstCount && statement.stepRow()) fillRecordRow(statement, first_.emplace_back());
        more = first_.size() == firstCount && statement.stepRow();
    }
    const std::optional<std::int64_t> belowId =
        first_.empty() ? std::nullopt : std::optional<std::int64_t>(first_.back().id);
    if (!more) {
        finished_ = true;
        return;
    }
    try {
        const std::size_t readerCount = std::min(availableProcessors(), maximumReaders);
        while (readers_.size() < readerCount) readers_.push_back(openSnapshotReader(file));
    } catch (const std::exception&) {
        // No reader of its own: the rest is read here, still under the lock.
        readers_.clear();
        rest_ = database.searchInspections(text_);
        rest_.erase(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(first_.size()));
        finished_ = true;
        return;
    }
    lock.reset();
    worker_ = std::thread([this, belowId] { readRest(belowId); });
}

RecordSearch::~RecordSearch() {
    if (!worker_.joinable()) return;
    for (const auto& reader : readers_) sqlite3_interrupt(reader.get());
    worker_.join();
}

void RecordSearch::readRest(std::optional<std::int64_t> belowId) {
    std::vector<Inspection> rest;
    std::exception_ptr failure;
    try {
        readRecordsInRuns(readers_, text_, matchingIds(readers_.front().get(), text_, belowId), rest);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard guard(lock_);
        rest_ = std::move(rest);
        failure_ = failure;
        finished_ = true;
    }
    ended_.notify_all();
}

std::vector<Inspection> RecordSearch::takeRest() {
    std::unique_lock guard(lock_);
    ended_.wait(guard, [this] { return finished_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::move(rest_);
}

}  // namespace pole
