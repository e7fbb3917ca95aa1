/*
 * Holds the list of inspection fields that rules and formulas may name, and finds a field by its
 * key. A field's position in the list is also its slot, and one extra slot at the end stands for
 * the legacy resistance key, which lookups accept but fieldCatalog does not list. fieldSlot turns
 * a key into a slot through a hash table built on its first call, fieldAt turns a slot into its
 * entry, and findField chains the two. Template names are handled apart, by templateNameKey.
 */
#include "InvoiceRules/FieldCatalog.h"

#include "Configuration/Text.h"
#include "InvoiceRules/SimpleCase.h"
#include "InvoiceRules/Validation.h"

#include <stdexcept>
#include <array>
#include <cstdint>

namespace pole::invoice::rules {

const std::vector<FieldInfo>& fieldCatalog() {
    using enum FieldType;
    // The order fixes the slots: methods is slot 0 and transformers slot 35. Adding or removing a
    // field needs fieldSlotCount changed with it, or the first lookup throws.
    static const std::vector<FieldInfo> catalog{
        {"methods", "Inspection Method", List, false},
        {"disposition", "Disposition", Text, false},
        {"internal_treat", "Internal Treat", YesNo, false},
        {"ground_wire", "Ground-wire Repair", YesNo, false},
        {"boron_count", "Boron Rods", Numeric, true},
        {"tamblex_count", "Tamblex", Numeric, true},
        {"guy_markers", "Guy Markers", Numeric, true},
        {"ground_rods", "Ground Rods", Numeric, true},
        {"reading1", "Resistance", Numeric, false},
        {"clearance", "Clearance", Numeric, false},
        {"species", "Species", Text, false},
        {"preservative", "Orig Treat", Text, false},
        {"class", "Class", Text, false},
        {"height", "Height", Numeric, false},
        {"original", "Circumference", Numeric, false},
        {"effective", "Entered Eff Circ", Numeric, false},
        {"decay_this", "Decay This Cycle", Numeric, false},
        {"decay_last", "Decay Last Cycle", Numeric, false},
        {"construction", "Construction", List, false},
        {"job", "Job Number", Text, false},
        {"customer", "Customer", Text, false},
        {"inspector", "Inspector", Text, false},
        {"pole", "Pole Number", Text, false},
        {"location", "Location", Text, false},
        {"notes", "Comments", Text, false},
        {"date", "Inspection Date", Text, false},
        {"weather", "Weather", Text, false},
        {"map", "Map Number", Text, false},
        {"previous_treatment", "Prior Insp", Text, false},
        {"township", "Township", Text, false},
        {"range", "Range", Text, false},
        {"section", "Section", Numeric, false},
        {"side", "Section Side", Text, false},
        {"vintage", "Pole Date", Numeric, false},
        {"estimated", "Estimated", YesNo, false},
        {"transformers", "Transformer(s)", YesNo, false},
    };
    return catalog;
}

namespace {

const FieldInfo legacyResistance{"resistance_any", "Resistance (legacy compatible)", FieldType::Numeric, false};

}  // namespace

namespace {

// FNV-1a: short keys, no division.
std::uint32_t keyHash(std::string_view key) {
    // The unsigned product wraps at 32 bits, and the cast below gives the same hash whether char
    // is signed or not.
    std::uint32_t hash = 2166136261u;
    for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Field keys by hash, linear probing in a table four times the key count.
class SlotTable {
public:
    SlotTable() {
        const auto& catalog = fieldCatalog();
        // One slot is kept for the legacy key, hence 36 entries against a count of 37.
        if (catalog.size() != fieldSlotCount - 1) throw std::logic_error("Invoice field slots do not match the catalogue.");
        for (std::size_t i = 0; i < catalog.size(); ++i) add(catalog[i].key, static_cast<int>(i));
        add(legacyResistance.key, fieldSlotCount - 1);
    }

    int find(std::string_view key) const {
        // Walks on from the key's hash position, from 255 back to 0, until the key or an empty
        // place turns up. Different keys can share a position, so the text is compared too. With
        // 37 keys in 256 places there is an empty one to end the loop.
        for (std::size_t at = keyHash(key) % size; keys_[at]; at = (at + 1) % size) {
            if (*keys_[at] == key) return slots_[at];
        }
        return -1;
    }

private:
    static constexpr std::size_t size = 256;

    void add(const std::string& key, int slot) {
        std::size_t at = keyHash(key) % size;
        while (keys_[at]) at = (at + 1) % size;
        // Only the address is kept, so the string must outlive the table and not move; the static
        // catalogue and the legacy entry meet this.
        keys_[at] = &key;
        slots_[at] = slot;
    }

    std::array<const std::string*, size> keys_{};
    std::array<int, size> slots_{};
};

}  // namespace

int fieldSlot(std::string_view key) {
    // Rules and formulas look fields up once per record and leaf.
    static const SlotTable table;
    return table.find(key);
}

const FieldInfo& fieldAt(int slot) {
    // A slot of -1 turns into a huge index in the cast, so at() throws std::out_of_range.
    return slot == fieldSlotCount - 1 ? legacyResistance : fieldCatalog().at(static_cast<std::size_t>(slot));
}

const FieldInfo& findField(std::string_view key) {
    const int slot = fieldSlot(key);
    if (slot < 0) throw std::invalid_argument("Unknown invoice field: " + std::string(key));
    return fieldAt(slot);
}

std::string templateNameKey(std::string_view name) {
    const std::string trimmed = trim(std::string(name));
    // Checked after trimming, so surrounding blanks do not count towards the 80 bytes.
    if (!isPlainText(trimmed, 80, false)) throw std::invalid_argument("Enter a template name (1-80 UTF-8 bytes).");
    std::u16string wide;
    try {
        // simpleLowercase works on UTF-16, hence the conversion there and back. A failed
        // conversion is rethrown as std::invalid_argument, the same type as for a name refused
        // above.
        wide = toWide(trimmed);
    } catch (const std::runtime_error&) {
        throw std::invalid_argument("Invalid template name text.");
    }
    return wideToUtf8(simpleLowercase(wide));
}

}  // namespace pole::invoice::rules
