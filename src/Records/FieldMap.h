#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole {

// The field values of one record by key, in ascending byte order of the
// keys. Kept in one sorted array instead of a node per key: a list of every
// record holds tens of thousands of these.
class FieldMap {
public:
    using value_type = std::pair<std::string, std::string>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using size_type = std::size_t;

    FieldMap() = default;
    FieldMap(std::initializer_list<value_type> values) { insert(values); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    void clear() { entries_.clear(); }
    void reserve(size_type count) { entries_.reserve(count); }

    const_iterator find(std::string_view key) const { return const_cast<FieldMap&>(*this).locate(key); }

    std::string& operator[](std::string_view key) { return emplace(key, std::string()).first->second; }

    template <typename Value>
    std::pair<iterator, bool> insert_or_assign(std::string_view key, Value&& value) {
        auto [place, inserted] = emplace(key, std::string());
        place->second = std::forward<Value>(value);
        return {place, inserted};
    }

    size_type erase(std::string_view key) {
        const auto found = locate(key);
        if (found == end()) return 0;
        entries_.erase(found);
        return 1;
    }

    // Adds a key greater than every key present, so no search is needed;
    // the caller keeps that order.
    void append(std::string key, std::string value) { entries_.emplace_back(std::move(key), std::move(value)); }

    friend bool operator==(const FieldMap&, const FieldMap&) = default;

private:
    iterator locate(std::string_view key) {
        const auto found = lowerBound(key);
        return found != entries_.end() && found->first == key ? found : entries_.end();
    }
    // Inserts when the key is absent; never replaces.
    template <typename Value>
    std::pair<iterator, bool> emplace(std::string_view key, Value&& value) {
        const auto found = lowerBound(key);
        if (found != entries_.end() && found->first == key) return {found, false};
        return {entries_.emplace(found, std::string(key), std::string(std::forward<Value>(value))), true};
    }

    // Adds the keys that are absent.
    void insert(std::initializer_list<value_type> values) {
        for (const auto& [key, value] : values) emplace(key, value);
    }

    iterator lowerBound(std::string_view key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& entry, std::string_view wanted) { return entry.first < wanted; });
    }

    std::vector<value_type> entries_;
};

}  // namespace pole
