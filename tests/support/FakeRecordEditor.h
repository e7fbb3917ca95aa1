#pragma once

#include "Entry/RecordEditor.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace norv::test {

// A record editor over a record of the test: every change is written into
// it and counts as saved (or, while `failing`, is undone and counts as a
// failed save); subscribers hear each change's key.
class FakeRecordEditor final : public pole::RecordEditor {
public:
    explicit FakeRecordEditor(pole::Inspection& record) : record_(record) {}

    const pole::Inspection& record() const override { return record_; }
    bool apply(const pole::RecordChange& change) override {
        const pole::Inspection before = record_;
        change.write(record_);
        keys.push_back(change.key);
        ++changes;
        if (failing) record_ = before;
        tell(change.key);
        return !failing;
    }
    pole::Subscription subscribe(std::function<void(const std::string& key)> changed) override {
        const int id = next_++;
        subscribers_.emplace(id, std::move(changed));
        return pole::Subscription([this, id] { subscribers_.erase(id); });
    }
    // Tells the subscribers of a change made elsewhere.
    void tell(const std::string& key) {
        const auto now = subscribers_;
        for (const auto& [id, changed] : now) changed(key);
    }

    // The keys of the changes sent, in order.
    std::vector<std::string> keys;
    int changes = 0;
    bool failing = false;

private:
    pole::Inspection& record_;
    std::map<int, std::function<void(const std::string&)>> subscribers_;
    int next_ = 0;
};

}  // namespace norv::test
