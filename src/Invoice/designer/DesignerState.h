#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "InvoiceRules/Design.h"
#include "UI/BusyHold.h"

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
// flags. The template changes only through `edit`, `undo`, `open`,
// `published` and the background loads, so every change can be undone (40
// steps), marks the template unsaved and unpublished and drops the preview.
// No widgets here; the screens re-render after each call that reports a
// change.
class DesignerState {
public:
    explicit DesignerState(std::filesystem::path programFolder) : programFolder_(std::move(programFolder)) {}

    const rules::Design& design() const { return design_; }
    const std::optional<BackgroundAsset>& background() const { return background_; }
    // The earlier templates, oldest first, and the undone ones.
    const std::vector<rules::Design>& undoSteps() const { return undoStack_; }
    const std::vector<rules::Design>& redoSteps() const { return redoStack_; }
    const std::optional<Calculation>& previewResult() const { return previewResult_; }
    // The run recorded for the preview shown; empty when none.
    const std::string& recordedRunId() const { return recordedRunId_; }
    std::uint64_t selectedItem() const { return selectedItem_; }
    std::int32_t editorPage() const { return editorPage_; }  // 0 the item list, otherwise the record range
    bool dirty() const { return dirty_; }
    // While busy the designer's buttons do nothing and it may not close.
    bool busy() const { return busy_.busy(); }
    BusyHold holdBusy() { return busy_.hold(); }

    // Records the current template for undo, then applies `change` to it;
    // the template is left unpublished. Validates nothing: an edit that needs validation checks its changed
    // copy first.
    void edit(const std::function<void(rules::Design&)>& change);
    // Undoes (or redoes) one step; false when there was none (nothing
    // changed, no re-render). The background is read again; when that
    // fails the stacks and template are already swapped.
    bool undo(bool redo);
    // Gives the template the built-in layout and the program's background
    // image; throws before changing anything when the image is unusable.
    void loadBackground();
    // The same for a template about to be stored or opened; the image
    // becomes the edited template's too.
    void loadBackground(rules::Design& target);
    // Makes `opened` the edited template with a fresh history.
    void open(rules::Design opened);
    // A template not stored yet counts as unsaved.
    void markNew() { dirty_ = true; }
    // Takes the template the store returned after publishing.
    void published(rules::Design stored);
    // The template is no longer shown: its preview goes and nothing counts
    // as unsaved.
    void leave();

    // A preview and the run recorded for it (empty when none was).
    void showPreview(std::optional<Calculation> result, std::string runId);
    void select(std::uint64_t item) { selectedItem_ = item; }
    void showEditorPage(std::int32_t page) { editorPage_ = page; }

private:
    void pushUndo();

    std::filesystem::path programFolder_;
    rules::Design design_;
    std::optional<BackgroundAsset> background_;
    std::vector<rules::Design> undoStack_;
    std::vector<rules::Design> redoStack_;
    std::optional<Calculation> previewResult_;
    std::uint64_t selectedItem_ = 0;
    std::int32_t editorPage_ = 0;
    std::string recordedRunId_;
    bool dirty_ = false;
    BusyCount busy_;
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
