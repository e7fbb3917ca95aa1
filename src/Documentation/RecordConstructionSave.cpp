#include "Documentation/RecordConstructionSave.h"

#include "Records/Inspection.h"

#include <exception>
#include <utility>

namespace pole {

RecordConstructionSave::RecordConstructionSave(Inspection& current, std::function<bool()> saveCurrent,
                                               std::function<void(const std::string&)> status)
    : current_(&current), recordId_(current.id), saveCurrent_(std::move(saveCurrent)), status_(std::move(status)) {}

bool RecordConstructionSave::operator()(const ConstructionEntry& entry) const {
    if (current_->id != recordId_) return false;
    try {
        Inspection candidate = *current_;
        entry.apply(candidate);
        Inspection backup = std::move(*current_);
        *current_ = std::move(candidate);
        bool saved = false;
        try {
            saved = saveCurrent_();
        } catch (...) {
            // A save that throws has stored nothing either.
            *current_ = std::move(backup);
            throw;
        }
        if (saved) return true;
        *current_ = std::move(backup);
        return false;
    } catch (const std::exception& error) {
        if (status_) status_(std::string("Construction codes were not saved: ") + error.what());
        return false;
    }
}

}  // namespace pole
