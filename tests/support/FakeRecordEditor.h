#pragma once

#include "Entry/RecordEditor.h"

#include <functional>
#include <map>
#include <string>

namespace norv::test {

// A record editor over a record of the test: every change is written into
// it, counted and taken as saved; subscribers hear each change's key.
class FakeRecordEditor final : public pole::RecordEditor {
public:
    explicit FakeRecordEditor(pole::Inspection& record) : record_(record) {}

    const pole::Inspection& record() const override { return record_; }
    bool apply(const pole::RecordChange& change) override {
        change.write(record_);
        ++changes;
        const auto now = subscribers_;
        for (const auto& [id, changed] : now) changed(change.key);
        return true;
    }
    pole::Subscription subscribe(std::function<void(const std::string& key)> changed) override {
        const int id = next_++;
        subscribers_.emplace(id, std::move(changed));
        return pole::Subscription([this, id] { subscribers_.erase(id); });
    }
    // The changes sent.
    int changes = 0;

private:
    pole::Inspection& record_;
    std::map<int, std::function<void(const std::string&)>> subscribers_;
    int next_ = 0;
};

}  // namespace norv::test
