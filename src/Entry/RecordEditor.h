#pragma once

#include "Records/Inspection.h"

#include <functional>
#include <string>
#include <string_view>

namespace pole {

// What becomes of a change whose save fails: undone in the record, or kept
// there (and on screen) for a later save to store.
enum class FailedSave { Undone, Kept };

// One change a handheld screen sends to the record's owner: the key of what
// it changes, by which the screens refresh their controls, the write, and
// what a failed save does to it.
struct RecordChange {
    std::string key;
    std::function<void(Inspection&)> write;
    FailedSave failed = FailedSave::Undone;
};

// The key every control refreshes by: the whole record was replaced.
inline constexpr std::string_view wholeRecord = "*";

// `value` stored under `key`: the header's "job_number", "customer",
// "map_number" and "location", the "pole_number", the "notes", else the
// record's field map.
RecordChange fieldChange(std::string key, std::string value, FailedSave failed = FailedSave::Undone);

// Ends a subscription when it goes.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            release();
            end_ = std::exchange(other.end_, {});
        }
        return *this;
    }
    ~Subscription() { release(); }

private:
    void release() {
        if (end_) std::exchange(end_, {})();
    }
    std::function<void()> end_;
};

// What the handheld screens use of the record's owner: they read the
// record, send it their changes and hear which key changed, whether by
// their own change, its undoing or another's (the weather).
class RecordEditor {
public:
    virtual const Inspection& record() const = 0;
    // Writes the change and saves the record; a failed save is reported and
    // undoes or keeps the change as it says. Subscribers hear the key either
    // way. True when saved.
    virtual bool apply(const RecordChange& change) = 0;
    // `changed` receives the key of every change until the subscription goes.
    [[nodiscard]] virtual Subscription subscribe(std::function<void(const std::string& key)> changed) = 0;

protected:
    ~RecordEditor() = default;
};

}  // namespace pole
