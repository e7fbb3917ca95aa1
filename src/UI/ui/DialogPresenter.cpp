#include "UI/ui/DialogPresenter.h"

namespace pole::ui {

QCoro::Task<ContentDialogResult> showContentDialog(ContentDialog& dialog) {
    dialog.open();
    co_return co_await dialog.closed();
}

}  // namespace pole::ui
