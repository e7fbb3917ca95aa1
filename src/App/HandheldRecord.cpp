#include "App/HandheldRecord.h"

#include "Entry/SaveStatus.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pole {

HandheldRecord::HandheldRecord(std::function<Database*()> database, SaveReport& report)
    : database_(std::move(database)), report_(report) {}

void HandheldRecord::saveRecord() {
    Database* database = database_();
    if (!database) throw std::runtime_error("Local records are not open.");
    database->saveInspection(record_);
    stored_ = true;
    failureTold_ = false;
}

// A failed write is always undone and always told; a failed save as the
// change says, and a kept change leaves the record to be stored by the next
// save. A change that alters the record makes its failure news again.
void HandheldRecord::writeAndSave(const RecordChange& change) {
    const Inspection before = record_;
    try {
        if (change.write) change.write(record_);
    } catch (...) {
        record_ = before;
        failureTold_ = false;
        throw;
    }
    const bool changed = record_ != before;
    if (changed) failureTold_ = false;
    try {
        saveRecord();
    } catch (...) {
        if (change.failed == FailedSave::Undone) record_ = before;
        else if (changed) stored_ = false;
        throw;
    }
}

bool HandheldRecord::apply(const RecordChange& change) {
    bool stored = true;
    try {
        writeAndSave(change);
        report_.saved(savedStatusText(record_));
    } catch (const std::exception& error) {
        stored = false;
        report_.failed(error.what(), failureTold_);
        failureTold_ = true;
    }
    tell(change.key);
    return stored;
}

void HandheldRecord::store(const RecordChange& change) {
    try {
        writeAndSave(change);
    } catch (...) {
        tell(change.key);
        throw;
    }
    tell(change.key);
}

void HandheldRecord::prepare(const RecordChange& change) {
    const Inspection before = record_;
    change.write(record_);
    if (record_ != before) {
        stored_ = false;
        failureTold_ = false;
    }
    tell(change.key);
}

// Nothing changes: nobody is told.
bool HandheldRecord::save() {
    try {
        saveRecord();
        report_.saved(savedStatusText(record_));
        return true;
    } catch (const std::exception& error) {
        report_.failed(error.what(), false);
        failureTold_ = true;
        return false;
    }
}

void HandheldRecord::storePart(const std::string& key,
                               const std::function<Inspection(Database&, const Inspection&)>& write) {
    Database* database = database_();
    if (!database) throw std::runtime_error("Local records are not open.");
    Inspection written;
    {
        SavepointGuard transaction(database->connection());
        if (!stored_) database->saveInspection(record_);
        written = write(*database, record_);
        transaction.release();
    }
    record_ = std::move(written);
    stored_ = true;
    failureTold_ = false;
    tell(key);
}

void HandheldRecord::begin(std::optional<std::int64_t> source, const std::function<void(Inspection&)>& prepare) {
    Database* database = database_();
    if (!database) throw std::runtime_error("Local records are not open.");
    if (!stored_) saveRecord();
    Inspection created = database->createInspection(source);
    if (prepare) prepare(created);
    database->saveInspection(created);
    replace(std::move(created));
}

void HandheldRecord::replace(Inspection record) {
    record_ = std::move(record);
    stored_ = true;
    failureTold_ = false;
    tell(std::string(wholeRecord));
}

Subscription HandheldRecord::subscribe(std::function<void(const std::string& key)> changed) {
    const std::uint64_t id = nextSubscriber_++;
    subscribers_.emplace(id, std::move(changed));
    return Subscription([this, id] { subscribers_.erase(id); });
}

// A subscriber may end its own or another's subscription while it is told.
void HandheldRecord::tell(const std::string& key) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, changed] : subscribers_) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = subscribers_.find(id);
        if (found == subscribers_.end()) continue;
        const auto changed = found->second;
        changed(key);
    }
}

}  // namespace pole
