/*
 * Applies an entry to a copy of the record and hands it on, turning an exception from either step
 * into false.
 */
#include "Documentation/RecordConstructionSave.h"

#include "Records/Inspection.h"

#include <exception>
#include <utility>

namespace pole {

RecordConstructionSave::RecordConstructionSave(const Inspection& current, std::function<bool(Inspection)> keep,
                                               std::function<void(const std::string&)> status)
    : current_(&current), recordId_(current.id), keep_(std::move(keep)), status_(std::move(status)) {}

bool RecordConstructionSave::operator()(const ConstructionEntry& entry) const {
    // Compares with the id copied at construction, as the object behind current_ may hold another
    // record by now; no status is sent.
    if (current_->id != recordId_) return false;
    try {
        Inspection candidate = *current_;
        entry.apply(candidate);
        return keep_(std::move(candidate));
    } catch (const std::exception& error) {
        if (status_) status_(std::string("Construction codes were not saved: ") + error.what());
        return false;
    }
}

}  // namespace pole
