#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "InvoiceRules/Design.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {
class InvoiceStore;
}

namespace pole::config {
struct Customer;
}

namespace pole::invoice {

// How many earlier templates undo keeps.
inline constexpr std::size_t undoLimit = 40;

// The template the designer edits and everything that belongs to it: the
// background image, the undo and redo history, the last preview and the
// flags. Screens change the template only through `edit` (or `pushUndo`
// followed by their own change), so every change can be undone, marks the
// template unsaved and unpublished and drops the preview. No widgets here;
// the screens re-render after each call that reports a change.
class DesignerState {
public:
    explicit DesignerState(std::filesystem::path programFolder) : programFolder_(std::move(programFolder)) {}

    rules::Design design;
    std::optional<BackgroundAsset> background;
    std::vector<rules::Design> undoStack;
    std::vector<rules::Design> redoStack;
    std::optional<Calculation> previewResult;
    std::uint64_t selectedItem = 0;
    std::int32_t editorPage = 0;  // 0 the item list, otherwise the record range
    std::string recordedRunId;
    bool dirty = false;
    bool busy = false;

    // Records the current template for undo before an edit changes it.
    void pushUndo();
    // Validates nothing: `change` is applied to `design` after pushUndo.
    // An edit that needs validation checks its changed copy first.
    void edit(const std::function<void(rules::Design&)>& change);
    // Undoes (or redoes) one step; false when there was none (nothing
    // changed, no re-render). The background is read again; when that
    // fails the stacks and template are already swapped.
    bool undo(bool redo);
    // Gives the template the built-in layout and the program's background
    // image; throws before changing anything when the image is unusable.
    void loadBackground(rules::Design& target);
    // Makes `opened` the edited template with a fresh history.
    void open(rules::Design opened);
    // Takes the template the store returned after publishing.
    void published(rules::Design stored);

    const std::filesystem::path& programFolder() const { return programFolder_; }

private:
    std::filesystem::path programFolder_;
};

// The built-in page layout that every edited template gets.
rules::Layout classicTemplate();

// A new identifier: a GUID in braces, upper-case, 38 characters.
std::string newId();

// The calendar day, on this computer's clock, of a date picker's value (a
// file time: 100 ns units since 1601, UTC), as days since 1970-01-01.
// Throws std::runtime_error "Cannot read invoice date.".
std::int32_t invoiceDay(std::int64_t fileTime);

}  // namespace pole::invoice

namespace pole::config {

// The first customer whose name is byte for byte `name`; null when none.
const Customer* findCustomer(const std::vector<Customer>& customers, const std::string& name);

}  // namespace pole::config

namespace pole::invoice {

// What the name prompt says about a typed name: empty when it may be
// accepted, else the refusal. `id` is the template being named (empty for a
// new one, which clashes with every stored name).
std::string templateNameProblem(const InvoiceStore& store, const std::string& typed, const std::string& id);

}  // namespace pole::invoice
