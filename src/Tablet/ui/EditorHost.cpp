#include "Tablet/ui/EditorHost.h"

#include "UI/ui/ContentDialog.h"

namespace pole::ui {

ContentDialog* editorDialog(const EditorHost& host, const QString& title) {
    auto* box = new ContentDialog(host.window);
    box->setTitle(title);
    box->setMaximumWidth(660);
    return box;
}

}  // namespace pole::ui
