/*
 * Gives the editors' dialogs one owner window and one width limit.
 */
#include "Tablet/ui/EditorHost.h"


namespace pole::ui {

ScopedDialog<> editorDialog(const EditorHost& host, const QString& title) {
    ScopedDialog box(host.window);
    box->setTitle(title);
    box->setMaximumWidth(660);
    return box;
}

}  // namespace pole::ui
