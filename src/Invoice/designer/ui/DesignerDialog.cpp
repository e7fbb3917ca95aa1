/*
 * Gives the designer's dialogs their size limits, accent and text lines. styleDesignerDialog has
 * to run before setDesignerDialogContent, because the content limit travels between them as a
 * dynamic property on the dialog.
 */
#include "Invoice/designer/ui/DesignerDialog.h"

#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace pole::ui {

namespace {

constexpr const char* contentMaxWidth = "ContentDialogMaxWidth";

}  // namespace

void styleDesignerDialog(ContentDialog& dialog, const QWidget* window) {
    // A missing window counts as width 0, which gives the lower bounds: 200 for the dialog and 240
    // for the content. A window 1000 wide gives 976 and 936; one 1300 wide gives 1276 and 1120,
    // where the content's upper bound applies.
    const int width = window ? window->width() : 0;
    dialog.setMinimumWidth(0);
    dialog.setMaximumWidth(std::max(width - 24, 200));
    dialog.setProperty(contentMaxWidth, std::max(240, std::min(width - 64, 1120)));
    // Return in a field presses the primary button.
    dialog.setDefaultButton(ContentDialogButton::Primary);
    if (QPushButton* primary = dialog.primaryButton()) {
        // The sheet's black border is the focus frame: the style's own frame
        // (outline) takes the caption's colour, white on the dark fills.
        primary->setStyleSheet(QStringLiteral("QPushButton { background: #147337; color: #FFFFFF; border: none; "
                                              "border-radius: 4px; padding: 8px; }"
                                              "QPushButton:focus { border: 2px solid #000000; padding: 6px; outline: none; }"
                                              "QPushButton:disabled { background: #60147337; color: #4A4A4A; }"));
    }
}

QLabel* designerTextLine(const QString& text, int size, bool bold) {
    QLabel* line = wrappedText(text);
    QFont font = line->font();
    font.setPixelSize(size);
    font.setBold(bold);
    line->setFont(font);
    return line;
}

void setDesignerDialogContent(ContentDialog& dialog, QWidget* content) {
    content->setMaximumWidth(designerContentWidth(dialog));
    dialog.setContent(content);
}

int designerContentWidth(const ContentDialog& dialog) {
    const QVariant limit = dialog.property(contentMaxWidth);
    // A dialog that was never styled has no such property, so its content gets Qt's largest widget
    // size, which is no limit.
    return limit.isValid() ? limit.toInt() : QWIDGETSIZE_MAX;
}

}  // namespace pole::ui
