#pragma once

#include "DialogTitle.h"
#include "TestSupport.h"
#include "UI/ui/DialogPresenter.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

class QAbstractButton;
class QFileDialog;
class QRect;
class QWidget;

namespace norv::test {

// Base fixture of screen tests: the offscreen platform (set by the test
// main), and a private test environment whose root is also the data folder,
// with the diagnostics log inside it.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest();
    ~ScreenTest() override;

    const std::filesystem::path& dataFolder() const { return env_.path(); }
    // The text of the program log written during the test.
    std::string logText() const;

private:
    TestEnvironment env_;
};

// The box around what the widget paints that differs from the colour of
// its top left corner: what a person sees of it.
QRect paintedBox(QWidget* widget);

// With NORV_SCREENSHOT_DIR set: a picture of the whole screen (with the
// window manager's frames when one runs) as "<name>.png", for a person to
// look at. Does nothing otherwise.
void screenshot(const QString& name);

// The content dialog that is open now, or null.
pole::ui::ContentDialog* openDialog();

// Waits (running the event loop) until a content dialog is open; null
// after the timeout.
pole::ui::ContentDialog* waitForDialog(int timeoutMs = 3000);

// Waits (running the event loop) until the owner shows a file dialog; null
// after the timeout.
QFileDialog* waitForFileDialog(const QWidget& owner, int timeoutMs = 3000);

// The visible, enabled button of the open dialog (its own buttons or any
// inside its content) whose accessible name is `name`; null when none.
QAbstractButton* findButton(pole::ui::ContentDialog* dialog, const QString& name);

// Waits for the open dialog and clicks its button named `name`. False when
// no dialog opened or it has no such button.
bool pressDialogButton(const QString& name, int timeoutMs = 3000);

// Presses Return in the dialog once it is open and active, on the control
// that has the focus, as a person who confirms without looking does; the
// accessible name of that control (empty when none had the focus).
QString returnAsItOpens(pole::ui::ContentDialog* dialog, int timeoutMs = 3000);

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

// A presenter for page objects under test: shows each dialog for real and
// answers it by pressing the next scripted button (by accessible name); an
// empty name closes the dialog with Esc. Records the title of each dialog.
class ScriptedPresenter {
public:
    void answer(const QString& buttonName) { answers_.push_back(buttonName); }
    // Answers the next dialog with Return as it opens (returnAsItOpens).
    void answerWithReturn() { answers_.push_back(QStringLiteral("\n")); }
    const QStringList& titles() const { return titles_; }
    // The controls those Returns were pressed on.
    const QStringList& returnedOn() const { return returnedOn_; }
    pole::ui::DialogPresenter presenter();

private:
    std::deque<QString> answers_;
    QStringList titles_;
    QStringList returnedOn_;
};

// A presenter for page objects under test that shows one dialog at a time,
// as the application's does: another asked for meanwhile is not shown.
class SinglePresenter {
public:
    pole::ui::DialogPresenter presenter();
    bool open() const { return open_; }

private:
    QCoro::Task<pole::ui::ContentDialogResult> show(pole::ui::ContentDialog& dialog);

    bool open_ = false;
};

}  // namespace norv::test
