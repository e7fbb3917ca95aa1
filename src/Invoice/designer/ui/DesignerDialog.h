#pragma once

#include "UI/ui/ContentDialog.h"

class QLabel;
class QString;
class QWidget;

namespace pole::ui {

// Gives a dialog of the designer the designer's look for `window`: at most
// the window's width less 24 wide (200 at least), content at most the width
// less 64 (240 to 1120), and a green primary button that Return presses.
void styleDesignerDialog(ContentDialog& dialog, const QWidget* window);

// Puts the content into a dialog styled as above, within its content width.
void setDesignerDialogContent(ContentDialog& dialog, QWidget* content);
// The widest content a dialog styled as above takes.
int designerContentWidth(const ContentDialog& dialog);

// A wrapping line of text in the designer's pixel sizes.
QLabel* designerTextLine(const QString& text, int size, bool bold = false);

}  // namespace pole::ui
