#pragma once

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/Formula.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace pole::invoice::rules {

struct Design;

// The value of one invoice field in one record as it is worked out; a
// record keeps its values in FieldValues.
struct FieldValue {
    std::string text;               // display text (UTF-8)
    std::set<std::string, std::less<>> members;  // list fields
    std::optional<std::int64_t> number;  // numeric fields, in hundredths
    std::optional<bool> yes;        // yes/no fields
    bool present = false;           // an entered value: non-blank text or a member

    bool operator==(const FieldValue&) const = default;
};

class FieldValues;

// One stored value of a record as rules and formulas read it: a view into
// the record's FieldValues, valid while they stay unchanged.
class FieldView {
public:
    // The members of a list field in ascending byte order.
    class Members {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;

            const_iterator() = default;
            explicit const_iterator(const char* at) : at_(at) {}
            std::string_view operator*() const;
            const_iterator& operator++();
            const_iterator operator++(int) {
                const_iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const const_iterator& other) const { return at_ == other.at_; }

        private:
            const char* at_ = nullptr;
        };

        Members(const char* begin, const char* end) : begin_(begin), end_(end) {}
        const_iterator begin() const { return const_iterator(begin_); }
        const_iterator end() const { return const_iterator(end_); }
        bool empty() const { return begin_ == end_; }
        bool contains(std::string_view member) const;

    private:
        const char* begin_;
        const char* end_;
    };

    bool present() const { return (entry_->flags & presentFlag) != 0; }
    std::string_view text() const { return {bytes_ + entry_->begin, entry_->textSize}; }
    std::optional<std::int64_t> number() const {
        return (entry_->flags & numberFlag) != 0 ? std::optional(entry_->number) : std::nullopt;
    }
    std::optional<bool> yes() const {
        return (entry_->flags & yesNoFlag) != 0 ? std::optional((entry_->flags & yesFlag) != 0) : std::nullopt;
    }
    Members members() const {
        const char* text = bytes_ + entry_->begin + entry_->textSize;
        return {text, text + entry_->memberBytes};
    }

    bool operator==(const FieldView& other) const;

private:
    friend class FieldValues;
    static constexpr std::uint8_t presentFlag = 1, numberFlag = 2, yesNoFlag = 4, yesFlag = 8;
    // Where one value lies in the record's bytes: its text, then each member
    // as a 4-byte length and its bytes.
    struct Entry {
        std::int64_t number = 0;
        std::uint32_t begin = 0;
        std::uint32_t textSize = 0;
        std::uint32_t memberBytes = 0;
        std::uint8_t flags = 0;
        std::uint8_t slot = 0;  // the catalogue field
    };

    FieldView(const Entry* entry, const char* bytes) : entry_(entry), bytes_(bytes) {}

    const Entry* entry_;
    const char* bytes_;
};

// The values of one record by invoice field key, iterated in ascending byte
// order of the keys. An invoice run holds tens of thousands of these and
// reads them for every rule and formula, so each record keeps its texts in
// one block of bytes and a small fixed entry per field, with the position of
// each catalogue field beside them.
class FieldValues {
public:
    using value_type = std::pair<const std::string&, FieldView>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FieldValues::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const FieldValues* owner, std::size_t position) : owner_(owner), position_(position) {}
        value_type operator*() const { return {owner_->keyAt(position_), owner_->viewAt(position_)}; }
        const_iterator& operator++() {
            ++position_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++position_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }

    private:
        const FieldValues* owner_ = nullptr;
        std::size_t position_ = 0;
    };

    FieldValues() { slots_.fill(0); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, entries_.size()}; }
    std::size_t size() const { return entries_.size(); }

    // The value of a key, or empty when the record was not prepared with it.
    std::optional<FieldView> find(std::string_view key) const;
    // The same by catalogue slot (fieldSlot), for callers that hold one.
    std::optional<FieldView> findSlot(int slot) const {
        if (slot < 0 || slots_[static_cast<std::size_t>(slot)] == 0) return std::nullopt;
        return viewAt(slots_[static_cast<std::size_t>(slot)] - 1u);
    }
    // std::out_of_range for a key the record was not prepared with.
    FieldView at(std::string_view key) const;

    // Inserts when the key is absent; never replaces. `slot` is the key's
    // fieldSlot; a key outside the invoice field catalogue throws
    // "Unknown invoice field: ".
    bool emplaceSlot(int slot, std::string_view key, const FieldValue& value);
    void reserve(std::size_t count) { entries_.reserve(count); }
    // Gives back what the insertions reserved beyond their needs.
    void shrinkToFit() {
        entries_.shrink_to_fit();
        bytes_.shrink_to_fit();
    }

    // The same keys with the same values, however they were inserted.
    bool operator==(const FieldValues& other) const;

private:
    const std::string& keyAt(std::size_t position) const;
    FieldView viewAt(std::size_t position) const { return {&entries_[position], bytes_.data()}; }

    std::vector<FieldView::Entry> entries_;
    std::string bytes_;
    std::array<std::uint8_t, fieldSlotCount> slots_;  // per catalogue field: position + 1, 0 when absent
};

// One inspection record prepared for calculation. `values` holds exactly the
// fields collected for the run; asking for another is an internal error.
struct Source {
    std::int64_t id = 0;
    std::string uuid;
    std::string pole;
    FieldValues values;

    FieldView value(std::string_view key) const { return values.at(key); }
};

using SourceList = std::vector<const Source*>;

// A formula named a field that the current record leaves blank.
class MissingOperand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Evaluates formulas of one calculation run. Parsed formulas and variable
// values are kept for the whole run; aggregates until clearAggregates().
// The design and the sources must outlive the context.
class FormulaContext {
public:
    FormulaContext(const Design& design, const SourceList& sources) : design_(&design), sources_(&sources) {}

    // Millionths. Fields of `current` are read directly; other names are
    // design variables; aggregates run over `list`.
    std::int64_t calculate(const std::string& formula, const SourceList& list, const Source* current);
    // The same, but empty where calculate() throws MissingOperand: the
    // engine meets blank fields on many records and need not unwind for each.
    std::optional<std::int64_t> calculateUnlessMissing(const std::string& formula, const SourceList& list,
                                                       const Source* current);

    std::int64_t evaluate(const Expression& node);
    std::int64_t operand(const std::string& name);
    std::int64_t aggregate(const std::string& function, const std::string& field);

    void clearAggregates() { aggregates_.clear(); }
    // True once a quiet calculation met a blank field; evaluation then stops.
    bool metMissingOperand() const { return missing_; }

private:
    std::int64_t variable(const std::string& name);

    const Design* design_;
    const SourceList* sources_;
    std::map<std::string, std::int64_t> variables_;
    std::map<std::string, CompiledFormula> formulas_;
    std::map<std::tuple<const SourceList*, std::string, std::string>, std::int64_t> aggregates_;
    std::set<std::string> resolving_;
    // The list and record of the innermost calculate() under way.
    const SourceList* list_ = nullptr;
    const Source* current_ = nullptr;
    bool quiet_ = false;    // report a blank field through missing_, not by throwing
    bool missing_ = false;
};

}  // namespace pole::invoice::rules
