/*
 * Puts typed texts into a record's extension values, checking each before it is written, so a
 * rejected text leaves the record as it was. Measurements stay text in `fields`, while custom
 * values become typed optionals in the ext_ members, where no value means not set.
 * takeExtensionValues carries both groups from an edited record into another.
 */
#include "Entry/ExtensionFields.h"

#include "Configuration/Text.h"

#include <algorithm>
#include <stdexcept>

namespace pole {
namespace {

constexpr int edmLimit = 20000;

// In hundredths: 9900 allows up to 99.00 for "clearance", 15999 up to 159.99 for other keys.
int hundredthsLimit(const std::string& key) { return key == "clearance" ? 9900 : 15999; }

// The length test comes before std::stoi, so the number always fits an int. "20000" and "00007"
// pass; "20001", "123456" and "-1" do not.
bool edmAccepted(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoi(text) <= edmLimit;
}

}  // namespace

void applyMeasurement(Inspection& record, const std::string& key, const std::string& text) {
    const std::string cut = trim(text);
    if (cut.empty()) {
        record.fields.erase(key);
        return;
    }
    if (key == "EDM") {
        if (!edmAccepted(cut)) throw std::runtime_error("EDM must be a whole number from 0 to 20000.");
    } else {
        const auto hundredths = parseHundredths(cut);
        if (!hundredths || *hundredths > hundredthsLimit(key))
            throw std::runtime_error("Enter a measurement in the allowed range.");
    }
    // Stores the trimmed text rather than the parsed number, so leading zeros survive.
    record.fields.insert_or_assign(key, cut);
}

void applyCustomValue(Inspection& record, const config::CustomField& field, const std::string& text) {
    config::validateCustomFieldValue(field, text, false);
    const auto slot = field.slot;
    // Keeps the index below 5 for the ext_ members; a field with a higher slot is checked but not
    // stored.
    if (slot >= 5) return;
    switch (config::storageKind(field.controlType)) {
        case config::StorageInt:
            record.ext_int[slot] = text.empty() ? std::nullopt : std::optional(parseInt64Value(text));
            break;
        case config::StorageFloat:
            record.ext_float[slot] = text.empty() ? std::nullopt : std::optional(parseDoubleValue(text));
            break;
        case config::StorageText:
            record.ext_text[slot] = text.empty() ? std::nullopt : std::optional(text);
            break;
        case config::StorageBool:
            record.ext_bool[slot] = text.empty() ? std::nullopt : std::optional(text == "1");
            break;
    }
}

// Any value other than empty or "1" goes back to not set, so an unexpected one rejoins the cycle.
std::string nextButtonValue(const std::string& value) {
    if (value.empty()) return "1";
    if (value == "1") return "0";
    return {};
}

std::string buttonCaption(const std::string& value) {
    if (value.empty()) return "Not set";
    return value == "1" ? "Yes" : "No";
}

void takeExtensionValues(Inspection& record, const Inspection& edited) {
    // A key missing from `edited` is erased rather than stored as empty text, so "not set" carries
    // over too.
    for (const char* key : {"reading1", "ground_wire", "ground_rods", "guy_markers", "clearance", "EDM"}) {
        if (const auto found = edited.fields.find(key); found != edited.fields.end())
            record.fields.insert_or_assign(key, found->second);
        else
            record.fields.erase(key);
    }
    record.ext_int = edited.ext_int;
    record.ext_float = edited.ext_float;
    record.ext_text = edited.ext_text;
    record.ext_bool = edited.ext_bool;
}

}  // namespace pole
