#pragma once

#include "Entry/RecordEditor.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace pole {

class Database;

// Where the outcome of a save of the handheld record is told.
class SaveReport {
public:
    // The record was stored; `text` begins "Saved locally.".
    virtual void saved(const std::string& text) = 0;
    // Storing failed for `reason`.
    virtual void failed(const std::string& reason) = 0;

protected:
    ~SaveReport() = default;
};

// The handheld layout's current record and the one writer of it: screens,
// actions and the weather send it changes, and it writes each into the
// record, saves the whole record, and when the save fails undoes or keeps
// the change as it says, then tells its subscribers the key of what changed.
class HandheldRecord final : public RecordEditor {
public:
    // `database` answers the open database, null when none is open.
    HandheldRecord(std::function<Database*()> database, SaveReport& report);
    HandheldRecord(const HandheldRecord&) = delete;
    HandheldRecord& operator=(const HandheldRecord&) = delete;

    const Inspection& record() const override { return record_; }
    // False while a change kept after a failed save is not yet stored.
    bool stored() const { return stored_; }
    bool apply(const RecordChange& change) override;
    // As apply, but tells the report nothing: a failed save is thrown once
    // the change is undone or kept.
    void store(const RecordChange& change);
    // Writes a change that the next save stores, and tells its key.
    void prepare(const RecordChange& change);
    // Saves the record as it is and tells nobody; true when stored.
    bool save();
    // A new record of the database, `prepare`d and saved, becomes the one
    // the screens work on; a failure throws and changes nothing.
    void begin(const std::function<void(Inspection&)>& prepare);
    // Makes `record` the one the screens work on; saves nothing.
    void replace(Inspection record);
    Subscription subscribe(std::function<void(const std::string& key)> changed) override;

private:
    // Writes, saves, and on a failure undoes or keeps the change and throws.
    void writeAndSave(const RecordChange& change);
    void tell(const std::string& key);

    std::function<Database*()> database_;
    SaveReport& report_;
    Inspection record_;
    bool stored_ = true;
    std::map<std::uint64_t, std::function<void(const std::string&)>> subscribers_;
    std::uint64_t nextSubscriber_ = 0;
};

}  // namespace pole
