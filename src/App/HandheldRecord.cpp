#include "App/HandheldRecord.h"

#include "Entry/SaveStatus.h"
#include "Records/Database.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pole {

HandheldRecord::HandheldRecord(std::function<Database*()> database, SaveReport& report)
    : database_(std::move(database)), report_(report) {}

// A failed write is always undone; a failed save as the change says, and a
// kept change leaves the record to be stored by the next save.
void HandheldRecord::writeAndSave(const RecordChange& change) {
    const Inspection before = record_;
    try {
        if (change.write) change.write(record_);
    } catch (...) {
        record_ = before;
        throw;
    }
    try {
        Database* database = database_();
        if (!database) throw std::runtime_error("Local records are not open.");
        database->saveInspection(record_);
        stored_ = true;
    } catch (...) {
        if (change.failed == FailedSave::Undone) record_ = before;
        else stored_ = false;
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
        report_.failed(error.what());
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
    change.write(record_);
    tell(change.key);
}

// Nothing changes: nobody is told.
bool HandheldRecord::save() {
    try {
        writeAndSave({});
        report_.saved(savedStatusText(record_));
        return true;
    } catch (const std::exception& error) {
        report_.failed(error.what());
        return false;
    }
}

void HandheldRecord::begin(const std::function<void(Inspection&)>& prepare) {
    Database* database = database_();
    if (!database) throw std::runtime_error("Local records are not open.");
    Inspection created = database->createInspection();
    prepare(created);
    database->saveInspection(created);
    replace(std::move(created));
}

void HandheldRecord::replace(Inspection record) {
    record_ = std::move(record);
    stored_ = true;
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
