#pragma once

#include "Entry/RecordEditor.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace pole {

class Database;

// Where the outcome of a save of the handheld record is told.
class SaveReport {
public:
    // The record was stored; `text` begins "Saved locally.".
    virtual void saved(const std::string& text) = 0;
    // Storing failed for `reason`; `repeated` when the same changes failed
    // to be stored before and nothing new was tried since.
    virtual void failed(const std::string& reason, bool repeated) = 0;

protected:
    ~SaveReport() = default;
};

// The handheld layout's current record and the one writer of it: screens,
// actions and the weather send it changes, and it writes each into the
// record, saves the whole record, and when the save fails undoes or keeps
// the change as it says, then tells its subscribers the key of what changed.
// It knows whether the database holds the record as the screens show it.
class HandheldRecord final : public RecordEditor {
public:
    // `database` answers the open database, null when none is open.
    HandheldRecord(std::function<Database*()> database, SaveReport& report);
    HandheldRecord(const HandheldRecord&) = delete;
    HandheldRecord& operator=(const HandheldRecord&) = delete;

    const Inspection& record() const override { return record_; }
    // False while the record holds a change the database does not: one kept
    // after a failed save, or one prepared for the next save.
    bool stored() const { return stored_; }
    // A save that fails again before a new edit or a stored save is told as
    // repeated.
    bool apply(const RecordChange& change) override;
    // As apply, but tells the report nothing: a failed save is thrown once
    // the change is undone or kept.
    void store(const RecordChange& change);
    // Writes a change that the next save stores, and tells its key.
    void prepare(const RecordChange& change);
    // Saves the record as it is and tells nobody but the report; true when
    // stored. The crew asked for it: a failure is never told as repeated.
    bool save();
    // Writes part of the record straight to the database: `write` stores its
    // part (a photo slot, the position, the completion) and gives the record
    // as it then is, in one transaction with a save of what is not stored
    // yet. A failure throws and changes nothing.
    void storePart(const std::string& key, const std::function<Inspection(Database&, const Inspection&)>& write);
    // A new record of the database, its header copied from the record
    // `source` (else from the newest one), `prepare`d and saved, becomes the
    // one the screens work on, once what the current one holds unsaved is
    // stored; a failure throws and changes nothing.
    void begin(std::optional<std::int64_t> source, const std::function<void(Inspection&)>& prepare);
    // Makes `record` the one the screens work on; saves nothing, and what
    // the one before held unsaved is dropped: for a caller that stored it
    // (`store({})`) or asked first, and for records replaced under it.
    void replace(Inspection record);
    Subscription subscribe(std::function<void(const std::string& key)> changed) override;

private:
    // Writes, saves, and on a failure undoes or keeps the change and throws.
    void writeAndSave(const RecordChange& change);
    // The record as it is to the database; throws.
    void saveRecord();
    void tell(const std::string& key);

    std::function<Database*()> database_;
    SaveReport& report_;
    Inspection record_;
    bool stored_ = true;
    // The failure of the changes not yet stored has been told.
    bool failureTold_ = false;
    std::map<std::uint64_t, std::function<void(const std::string&)>> subscribers_;
    std::uint64_t nextSubscriber_ = 0;
};

}  // namespace pole
