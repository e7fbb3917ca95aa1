#pragma once

#include "Records/ConstructionEntry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pole {

struct Inspection;

// The save step of a construction edit of the record a screen holds as
// current: the entry is applied to a copy, the copy becomes current and is
// saved; a refused entry or a failed save leaves the former record current.
// Nothing is written once the current record is another one than at
// creation.
class RecordConstructionSave {
public:
    // `saveCurrent` stores the current record and reports its outcome
    // itself; `status` receives "Construction codes were not saved: " and
    // the reason of a refusal.
    RecordConstructionSave(Inspection& current, std::function<bool()> saveCurrent,
                           std::function<void(const std::string&)> status);

    // True when the entry is in the current record and stored.
    bool operator()(const ConstructionEntry& entry) const;

private:
    Inspection* current_;
    std::int64_t recordId_;
    std::function<bool()> saveCurrent_;
    std::function<void(const std::string&)> status_;
};

}  // namespace pole
