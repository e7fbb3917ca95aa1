#pragma once

#include "UI/ui/ContentDialog.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace pole::ui {

// What the buttons of one construction dialog leave for the coroutine that
// showed it: the value it returns (`initial` until a button sets one), or
// a failure to rethrow there. Buttons hold it shared and the dialog weakly,
// so a late click on a closed dialog only stores its value.
template <typename T>
class DialogOutcome {
public:
    DialogOutcome(ContentDialog* dialog, T initial) : dialog_(dialog), value_(std::move(initial)) {}

    // The finish action: store the value, then hide the dialog if it is
    // still there.
    void finish(T value) {
        value_ = std::move(value);
        if (dialog_) dialog_->reject();
    }

    void fail(std::exception_ptr failure) {
        failure_ = std::move(failure);
        if (dialog_) dialog_->reject();
    }

    // After the dialog has closed: the value, or the failure thrown.
    T take() {
        if (failure_) std::rethrow_exception(failure_);
        return std::move(value_);
    }

private:
    QPointer<ContentDialog> dialog_;
    T value_;
    std::exception_ptr failure_;
};

template <typename T>
std::shared_ptr<DialogOutcome<T>> dialogOutcome(ContentDialog* dialog, T initial = T()) {
    return std::make_shared<DialogOutcome<T>>(dialog, std::move(initial));
}

}  // namespace pole::ui
