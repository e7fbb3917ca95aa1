#pragma once

#include "Documentation/RecordDrawingSave.h"
#include "Records/Database.h"
#include "Records/Inspection.h"

#include <functional>
#include <utility>

namespace norv::test {

// Writes into `record` and saves it in `database`, as a screen's record
// owner does: a failed save puts the record back. `changed` runs after each
// saved change (a report of the screen's own).
inline pole::RecordWrites writesInto(pole::Inspection& record, pole::Database& database,
                                     std::function<void()> changed = {}) {
    const auto store = [&record, &database](const pole::RecordWrite& write) {
        const pole::Inspection before = record;
        write(record);
        try {
            database.saveInspection(record);
        } catch (...) {
            record = before;
            throw;
        }
    };
    return {[store, changed = std::move(changed)](const pole::RecordWrite& write) {
                store(write);
                if (changed) changed();
                return true;
            },
            store};
}

}  // namespace norv::test
