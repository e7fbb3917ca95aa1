#pragma once

#include "UI/ui/ContentDialog.h"

#include <functional>

namespace pole::ui {

// A content dialog that may hold its closing until work it started has
// ended: however it is closed (a button, Esc, the window, hide), the
// closing handler runs first and the dialog closes when it calls the
// completion it is given. Closing again meanwhile changes nothing.
class DeferredCloseDialog : public ContentDialog {
public:
    using ClosingHandler = std::function<void(std::function<void()> complete)>;

    explicit DeferredCloseDialog(QWidget* parent = nullptr) : ContentDialog(parent) {}
    void setClosingHandler(ClosingHandler handler) { closing_ = std::move(handler); }
    // Closes with None, through the closing handler.
    void hideDialog() { done(0); }

    void done(int code) override;

private:
    ClosingHandler closing_;
    bool deferring_ = false;
    bool completing_ = false;
};

}  // namespace pole::ui
