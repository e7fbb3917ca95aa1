#pragma once

#include "Invoice/designer/DesignerState.h"
#include "UI/Detached.h"

#include <cstdint>
#include <functional>

class QWidget;

namespace pole::ui {

class DesignerControls;
class ItemEditorDialog;

// The template editor's item list with its commands (edit, include and
// exclude rules, order, removal, adding) and the item commands the
// template's lines share: each change is one edit of the state, after
// which `changed` shows the editor again.
class ItemList {
public:
    ItemList(DesignerControls& controls, invoice::DesignerState& state, ItemEditorDialog& dialog,
             std::function<void()> changed);

    // The list and its buttons, appended to `panel`.
    void build(QWidget* panel);
    // The item's dialog; the number of items adds one.
    void edit(std::uint64_t index);
    // The include (or exclude) rule of an item in the condition dialog.
    Detached editConditions(std::uint64_t index, bool exclude);
    // The price (rate) of an item on the keypad.
    Detached editPrice(std::uint64_t index);

private:
    DesignerControls& controls_;
    invoice::DesignerState& state_;
    ItemEditorDialog& dialog_;
    std::function<void()> changed_;
};

}  // namespace pole::ui
