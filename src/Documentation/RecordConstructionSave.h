#pragma once

#include "Records/ConstructionEntry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pole {

struct Inspection;

// The save step of a construction edit of the record a screen holds as
// current: the entry is applied to a copy, which is handed to the record's
// owner to become current and be saved; a refused entry or a failed save
// leaves the former record current. Nothing is handed over once the current
// record is another one than at creation.
class RecordConstructionSave {
public:
    // `keep` makes the copy current and stores it, reporting its outcome
    // itself; false (the former record kept) when the save failed. `status`
    // receives "Construction codes were not saved: " and the reason of a
    // refusal.
    RecordConstructionSave(const Inspection& current, std::function<bool(Inspection)> keep,
                           std::function<void(const std::string&)> status);

    // True when the entry is in the current record and stored.
    bool operator()(const ConstructionEntry& entry) const;

private:
    const Inspection* current_;
    std::int64_t recordId_;
    std::function<bool(Inspection)> keep_;
    std::function<void(const std::string&)> status_;
};

}  // namespace pole
