#pragma once

#include "UI/ui/ContentDialog.h"

#include <QPointer>

namespace pole::ui {

// The one owner of a dialog: made as a child of its window, held for the
// scope that shows it and deleted later, from the event loop, when that
// scope ends however it ends, so a coroutine may await it and a dialog is
// never deleted while one of its own signals is delivered. The window
// deletes it with itself; the handle then reads empty, so after every
// co_await it is checked before use.
template <typename Dialog = ContentDialog>
class ScopedDialog {
public:
    // Empty, for a dialog made later and moved in.
    ScopedDialog() = default;
    explicit ScopedDialog(QWidget* window) : dialog_(new Dialog(window)) {}
    ~ScopedDialog() { reset(); }

    ScopedDialog(ScopedDialog&& other) noexcept : dialog_(other.dialog_.data()) { other.dialog_.clear(); }
    ScopedDialog(const ScopedDialog&) = delete;
    ScopedDialog& operator=(const ScopedDialog&) = delete;
    ScopedDialog& operator=(ScopedDialog&& other) noexcept {
        if (this != &other) {
            reset();
            dialog_ = other.dialog_.data();
            other.dialog_.clear();
        }
        return *this;
    }

    // Deletes the dialog (later) before the scope ends; the handle reads
    // empty after.
    void reset() {
        if (dialog_) dialog_->deleteLater();
        dialog_.clear();
    }

    Dialog* get() const { return dialog_.data(); }
    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    // Null once the dialog is gone.
    operator Dialog*() const { return dialog_.data(); }

    // For handlers that may run after the scope: empty once it is gone.
    QPointer<Dialog> pointer() const { return dialog_; }

private:
    QPointer<Dialog> dialog_;
};

}  // namespace pole::ui
