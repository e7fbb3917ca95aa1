#pragma once

#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"
#include "UI/KeypadEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the item editor decides without widgets: the meaning of its choice
// lists, which sections show, the read-back of what was typed into an item,
// the structural requests of the dialog and the price and rate entry.
namespace pole::invoice::designer {

inline constexpr std::size_t maxBranches = 32;
// Rates are basis points; 1000 % is the most an item may charge.
inline constexpr std::int64_t maxRateBps = 100000;

// Requests the dialog sends when it must be rebuilt around a change.
enum ItemRequest : int {
    NoRequest = 0,
    EnterPrice = 1,
    AddBranch = 2,
    RemoveBranch = 3,
    MoveBranchUp = 4,
    MoveBranchDown = 5,
};

// Entries of the three choice lists, in list order.
const std::vector<std::string>& chargeTypeTexts();
const std::vector<std::string>& percentageBaseTexts();
const std::vector<std::string>& calculationTexts();

// Filling a list: a value it does not know selects entry 0.
int chargeTypeIndex(const std::string& kind);
int percentageBaseIndex(const std::string& base);
int calculationIndex(const std::string& reducer);
// Reading a list back: an unknown index gives "unit", "taxable" and
// "record-formula".
std::string kindAt(int index);
std::string percentageBaseAt(int index);
std::string reducerAt(int index);

// Which sections show for the chosen charge type, calculation and base.
struct ItemSections {
    bool sumFields = false;
    bool formula = false;
    bool branches = false;
    bool rules = false;  // include and exclude
    bool taxable = false;
    bool percentage = false;
    bool earlierItems = false;
};
ItemSections visibleSections(int chargeType, int calculation, int percentageBase);

// The explanation under the calculation list; empty but for per-inspection items.
std::string modeHint(int chargeType, int calculation);

// What the formula box starts with: the item's formula, else "0" for a
// per-record formula and "count" otherwise.
std::string initialFormula(const rules::Charge& item);

// The numeric fields of the catalogue, in catalogue order.
std::vector<rules::FieldInfo> numericFields();

// The items a percentage may be based on: those before `index` (all of
// them for a new item, whose index is the number of items).
std::vector<rules::Charge> earlierItems(const rules::Design& design, std::uint64_t index);

// "IF: " for the first branch, "ELSE IF: " for later ones, then the label
// or "Branch " and its number.
std::string branchHeader(const std::string& label, std::size_t position);

// Everything the dialog's controls hold, as read back.
struct ItemForm {
    struct BranchForm {
        std::string name;
        rules::Condition condition;
        std::string formula;
    };

    std::string description;
    int chargeType = 0;
    bool taxable = false;
    int percentageBase = 0;
    int calculation = 0;
    bool showZero = true;
    std::vector<std::string> tickedEarlierItems;  // item ids, in item order
    std::vector<std::string> tickedSumFields;     // field keys, in catalogue order
    rules::Condition include{"all", {}};
    rules::Condition exclude{"any", {}};
    std::string formula;
    std::vector<BranchForm> branches;
};

// The item the form stands for, begun as a copy of `base` (so id, price and
// rate come from it): only the values the chosen kind and calculation use
// are kept; texts are trimmed. Validates nothing.
rules::Charge readItem(const ItemForm& form, const rules::Charge& base);

// The branch "+ Add conditional branch" appends as the item's `number`-th:
// every REJECT pole, quantity 1.
rules::Branch newBranch(std::size_t number);

// Applies a branch request (add, remove, move) to the working item; other
// codes and indexes out of range change nothing. Adding a 33rd branch
// throws std::runtime_error "Maximum 32 conditional branches per item.".
void applyBranchRequest(rules::Charge& item, int code, std::uint64_t index);

// The design with the item placed: appended when `index` is the number of
// items, else replacing the item there.
rules::Design withItem(rules::Design design, rules::Charge item, std::uint64_t index);

// Price and rate. A "percentage" item carries a rate, the others an amount.
bool isRate(const rules::Charge& item);
// Title and starting text of the price keypad: "Amount ($)" or
// "Percentage rate (%)", the value with two decimals ("1234.56").
std::string priceEntryTitle(const rules::Charge& item);
std::string priceEntryText(const rules::Charge& item);
// Stores an entered value in the item's cents or rate; false when it is the
// value already stored. Throws std::runtime_error with the refusal for a
// text that is not an amount, or a rate above 1000 %.
bool storePriceEntry(rules::Charge& item, const std::string& entered);
// Money text ("12.3", ".5", "12.") to hundredths, at most 1,000,000.00.
std::optional<int> parseCents(const std::string& text);
// The price keypad's entry: seven digits before the point and two after,
// acceptable from 0 to 1,000,000.00.
KeypadEntry priceKeypad(std::string text, QString title);
// Caption and button text of the price for the chosen charge type.
std::string priceCaption(int chargeType);
std::string priceText(const rules::Charge& item, int chargeType);

// One entry of the formula's insertion list.
struct Insertion {
    std::string label;
    std::string name;  // what is inserted
    bool field = false;
};
std::vector<Insertion> insertions(const rules::Design& design);
// A numeric field is summed when the calculation is "Formula using
// matching records"; otherwise the bare name goes in.
std::string insertionText(const Insertion& entry, int calculation);

// Replaces `length` characters from `start` (clamped into the text) with
// `inserted`; answers the new text and the position just after the insert.
std::pair<std::u16string, std::size_t> insertText(std::u16string text, std::int64_t start, std::size_t length,
                                                  const std::u16string& inserted);

// Dialog sizes from the window's: the least width, and the most height of
// the scrolling content.
int itemDialogMinWidth(int windowWidth);
int itemContentMaxHeight(int windowHeight);

}  // namespace pole::invoice::designer
