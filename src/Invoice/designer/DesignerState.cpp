/*
 * Keeps the invoice template being edited and carries it through edits, undo, opening and
 * publishing. An edit first copies the current template to the undo stack and then changes it,
 * while undo and redo swap whole templates between the two stacks. Opening, undoing and redoing
 * also read the background image again and rebuild the layout around its hash. The free functions
 * supply the built-in layout, new ids, the calendar day of a file time, the check of a typed name
 * and a customer lookup.
 */
#include "Invoice/designer/DesignerState.h"

#include "Configuration/Catalogs.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Invoice/InvoiceStore.h"
#include "InvoiceRules/FieldCatalog.h"

#include <QUuid>


#include <chrono>
#include <ctime>
#include <limits>
#include <exception>
#include <stdexcept>

namespace pole::invoice {

// Has to run before the change, because it copies the template as it stands. With 40 steps stored
// the next push makes 41, so the oldest goes. Redo is emptied because its templates no longer
// follow from the new state.
void DesignerState::pushUndo() {
    undoStack_.push_back(design_);
    if (undoStack_.size() > undoLimit) undoStack_.erase(undoStack_.begin());
    redoStack_.clear();
    dirty_ = true;
    previewResult_.reset();
    design_.published = false;
}

void DesignerState::edit(const std::function<void(rules::Design&)>& change) {
    pushUndo();
    change(design_);
    // An edited template is a draft until it is published again, whatever
    // the change copied into it.
    design_.published = false;
}

bool DesignerState::undo(bool redo) {
    // The flag only decides which stack gives up its last template and which receives the current
    // one, so whatever is undone can be redone.
    std::vector<rules::Design>& source = redo ? redoStack_ : undoStack_;
    std::vector<rules::Design>& target = redo ? undoStack_ : redoStack_;
    if (source.empty()) return false;
    target.push_back(design_);
    design_ = std::move(source.back());
    source.pop_back();
    dirty_ = true;
    previewResult_.reset();
    loadBackground(design_);
    return true;
}

void DesignerState::loadBackground() { loadBackground(design_); }

// The image is read, hashed and checked before anything is assigned, so a throw there leaves the
// target and the held image as they were. The target's whole layout is replaced, bindings
// included.
void DesignerState::loadBackground(rules::Design& target) {
    BackgroundAsset asset;
    asset.png = readMediaFile(programFolder_ / "invoices" / "invoice-background.png");
    asset.hash = assetHash(asset.png);
    checkBackground(asset);
    rules::Layout layout = classicTemplate();
    layout.mode = "bands";
    layout.background = asset.hash;
    target.layout = std::move(layout);
    background_ = std::move(asset);
}

void DesignerState::open(rules::Design opened) {
    // Comes first so that an unusable image leaves the current template and its history in place.
    loadBackground(opened);
    design_ = std::move(opened);
    undoStack_.clear();
    redoStack_.clear();
    dirty_ = false;
    previewResult_.reset();
    recordedRunId_.clear();
    editorPage_ = 0;
    selectedItem_ = 0;
}

void DesignerState::published(rules::Design stored) {
    design_ = std::move(stored);
    dirty_ = false;
    // With both stacks emptied, no undo reaches back past a publish.
    undoStack_.clear();
    redoStack_.clear();
    previewResult_.reset();
}

void DesignerState::leave() {
    previewResult_.reset();
    dirty_ = false;
}

void DesignerState::showPreview(std::optional<Calculation> result, std::string runId) {
    previewResult_ = std::move(result);
    recordedRunId_ = std::move(runId);
}

rules::Layout classicTemplate() {
    rules::Layout layout;
    // loadBackground overwrites this name with the hash of the image it read.
    layout.background = "builtin-classic";
    layout.bindings = {
        {"invoice.customer", 317, 124, 255, 16, 10, "left"},
        {"invoice.address", 317, 141, 255, 64, 10, "left"},
        {"invoice.date", 126, 206, 181, 21, 9.5, "left"},
        {"invoice.number", 407, 206, 165, 21, 9.5, "left"},
        {"line.quantity", 45, 0, 55, 19, 9.5, "center"},
        {"line.description", 111, 0, 264, 19, 9.5, "left"},
        {"line.unitPrice", 385, 0, 87, 19, 9.5, "right"},
        {"line.total", 484, 0, 81, 19, 9.5, "right"},
        {"invoice.total", 472, 0, 93, 24, 12, "right"},
    };
    return layout;
}

std::string newId() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) throw std::runtime_error("Cannot read invoice design XML.");
    return id.toString(QUuid::WithBraces).toUpper().toStdString();
}

std::int32_t invoiceDay(std::int64_t fileTime) {
    constexpr std::int64_t ticksPerSecond = 10000000;
    constexpr std::int64_t secondsTo1970 = 11644473600;
    if (fileTime < 0) throw std::runtime_error("Cannot read invoice date.");
    // For example, 116444736000000000 / 10000000 is 11644473600, less the offset gives 0: day 0 in
    // UTC, but day -1 where the local clock is behind UTC.
    const std::time_t seconds = static_cast<std::time_t>(fileTime / ticksPerSecond - secondsTo1970);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) throw std::runtime_error("Cannot read invoice date.");
    // A tm counts years from 1900 and months from 0. Only the local date goes on from here, so the
    // time of day cannot shift the count.
    const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                           std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                           std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    const auto days = std::chrono::sys_days{date}.time_since_epoch().count();
    if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("Cannot read invoice date.");
    return static_cast<std::int32_t>(days);
}

std::string templateNameProblem(const InvoiceStore& store, const std::string& typed, const std::string& id) {
    static const std::string invalid = "Enter a unique name (1-80 UTF-8 bytes).";
    try {
        const std::string name = trim(typed);
        // The key is not used here; an exception from this call or from the store lookup becomes
        // the general refusal.
        rules::templateNameKey(name);
        const std::optional<rules::Design> stored = store.loadInvoiceDesign(name);
        // A match with the same id is the template keeping its own name.
        if (stored && (id.empty() || stored->id != id)) return "A template with this name already exists.";
        return {};
    } catch (const std::exception&) {
        return invalid;
    }
}

}  // namespace pole::invoice

namespace pole::config {

// The result points into the caller's vector, so it lasts only as long as that vector lives and is
// not reallocated.
const Customer* findCustomer(const std::vector<Customer>& customers, const std::string& name) {
    for (const Customer& customer : customers) {
        if (customer.name == name) return &customer;
    }
    return nullptr;
}

}  // namespace pole::config
