#pragma once

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/Formula.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

// The value of one invoice field in one record.
struct FieldValue {
    std::string text;               // display text (UTF-8)
    std::set<std::string, std::less<>> members;  // list fields
    std::optional<std::int64_t> number;  // numeric fields, in hundredths
    std::optional<bool> yes;        // yes/no fields
    bool present = false;           // an entered value: non-blank text or a member

    bool operator==(const FieldValue&) const = default;
};

// The values of one record by invoice field key, iterated in ascending byte
// order of the keys. Only the values are stored, with the position of each
// catalogue field beside them: an invoice run holds tens of thousands of
// these and reads them for every rule and formula.
class FieldValues {
public:
    using value_type = std::pair<const std::string&, const FieldValue&>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FieldValues::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const FieldValues* owner, std::size_t position) : owner_(owner), position_(position) {}
        value_type operator*() const { return {owner_->keyAt(position_), owner_->values_[position_]}; }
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
    FieldValues(std::initializer_list<std::pair<std::string, FieldValue>> values) : FieldValues() {
        for (const auto& [key, value] : values) emplace(key, value);
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, values_.size()}; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    // The value of a key, or null when the record was not prepared with it.
    const FieldValue* find(std::string_view key) const;
    // The same by catalogue slot (fieldSlot), for callers that hold one.
    const FieldValue* findSlot(int slot) const {
        if (slot < 0 || slots_[static_cast<std::size_t>(slot)] == 0) return nullptr;
        return &values_[slots_[static_cast<std::size_t>(slot)] - 1u];
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // std::out_of_range for a key the record was not prepared with.
    const FieldValue& at(std::string_view key) const;

    // Inserts when the key is absent; never replaces. A key outside the
    // invoice field catalogue throws "Unknown invoice field: ".
    bool emplace(std::string_view key, FieldValue value) { return emplaceSlot(fieldSlot(key), key, std::move(value)); }
    // The same for a key whose slot the caller already holds.
    bool emplaceSlot(int slot, std::string_view key, FieldValue value);
    void reserve(std::size_t count) { values_.reserve(count); }

    bool operator==(const FieldValues& other) const {
        return values_ == other.values_ && slotAt_ == other.slotAt_;
    }

private:
    const std::string& keyAt(std::size_t position) const;

    std::vector<FieldValue> values_;
    std::array<std::uint8_t, fieldSlotCount> slots_;   // per catalogue field: position + 1, 0 when absent
    std::array<std::uint8_t, fieldSlotCount> slotAt_{};  // per position: the catalogue field
};

// One inspection record prepared for calculation. `values` holds exactly the
// fields collected for the run; asking for another is an internal error.
struct Source {
    std::int64_t id = 0;
    std::string uuid;
    std::string pole;
    FieldValues values;

    const FieldValue& value(std::string_view key) const { return values.at(key); }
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
    std::int64_t variable(const std::string& name);

    void clearAggregates() { aggregates_.clear(); }
    // True once a quiet calculation met a blank field; evaluation then stops.
    bool metMissingOperand() const { return missing_; }

    // The design variables evaluated so far, by lower-case name.
    const std::map<std::string, std::int64_t>& variables() const { return variables_; }
    // How many distinct formula texts have been parsed.
    std::size_t parsedFormulaCount() const { return formulas_.size(); }
    // How many aggregates (per list, function and field) are remembered.
    std::size_t aggregateCount() const { return aggregates_.size(); }

private:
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
