#pragma once

#include <functional>
#include <map>
#include <string>

namespace pole {

// The controls of a screen that show a value of the record, by the key of
// the change after which each shows the record's value again.
class FieldViews {
public:
    // `show` puts the record's value in a control, calling none of its
    // change handlers.
    void add(const std::string& key, std::function<void()> show) { views_.emplace(key, std::move(show)); }
    // Shows the values of `key`, or of every key for the whole record.
    void refresh(const std::string& key) const;

private:
    std::multimap<std::string, std::function<void()>> views_;
};

}  // namespace pole
