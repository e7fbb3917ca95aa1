#pragma once

#include "UI/Detached.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace pole::config {
class Draft;
}

namespace pole::ui {
class FileChooser;
}

namespace pole {

// The colours of an ordinary button and of a screen's main action.
inline const QColor plainButtonColour{0xD3, 0xD7, 0xDC};
inline const QColor mainButtonColour{0x1E, 0x82, 0x41};

// What a section view of the editor may reach: the draft, the editor's
// controls and dialogs, and moving to another section. The editor
// implements it; a view never sees the editor itself.
class SectionHost {
public:
    virtual ~SectionHost() = default;

    virtual config::Draft& draft() = 0;
    // The panel a section builds its controls into.
    virtual QWidget* contentPanel() = 0;

    // A button whose click runs `action` unless the editor is busy; a
    // failure is shown under "Unable to complete".
    virtual QPushButton* button(const QString& label, std::function<void()> action, QColor colour) = 0;
    virtual QLabel* label(const QString& text, int fontSize) = 0;
    // A dialog of the main window with the title and a "Dismiss" close
    // button, sized to the window.
    virtual ui::ScopedDialog<> makeDialog(const QString& title) = 0;
    // A question shown directly (not through the presenter): the text (none
    // when empty), `action` as the primary button and "Cancel"; true for
    // the primary button.
    virtual QCoro::Task<bool> ask(QString title, QString text, QString action) = 0;
    // The presenter: one dialog at a time (None at once while busy); the
    // editor is busy while it is open.
    virtual QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog) = 0;
    // The desktop's file dialogs.
    virtual ui::FileChooser& fileChooser() = 0;
    // Shows a message and returns at once.
    virtual void showMessage(const QString& title, const QString& text) = 0;
    virtual void setStatus(const QString& text) = 0;

    virtual void showSection(std::string key) = 0;
    virtual const std::string& currentSection() const = 0;
    // Selects an entry of the list on screen, when one is shown.
    virtual void selectEntry(int index) = 0;

    // Shows failures of the views' coroutines under "Unable to complete".
    virtual FailureReporter failureReporter() = 0;
};

// A section's view in the content panel; its widgets belong to the panel.
class SectionView {
public:
    virtual ~SectionView() = default;
    virtual void selectEntry(int) {}
};

}  // namespace pole
