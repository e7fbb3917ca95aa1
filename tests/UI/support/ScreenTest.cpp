/*
 * Lets a screen test open, answer and inspect dialogs without a person. The wait helpers turn the
 * event loop until a dialog is there, and the press helpers build on them. The presenters give
 * page code a function that shows a dialog: one answers from a queue the test filled beforehand,
 * the other refuses a second dialog while the first is open.
 */
#include "ScreenTest.h"

#include "Configuration/Diagnostics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace norv::test {

ScreenTest::ScreenTest() { pole::diagnostics::configureLogFolder(env_.path(), "NORV"); }

// Members are destroyed only after this body, so dialogs are closed and their pending events run
// while env_ still exists. The log is moved off its folder last.
ScreenTest::~ScreenTest() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
    QCoreApplication::processEvents();
    pole::diagnostics::configureLogFolder({}, "NORV");
}

QRect paintedBox(QWidget* widget) {
    const QImage shot = widget->grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    // Stays null when the widget has one colour. Paint at (3, 2) and (7, 5) alone gives x 3, y 2,
    // width 5, height 4.
    QRect painted;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background) painted |= QRect(x, y, 1, 1);
    return painted;
}

void screenshot(const QString& name) {
    const char* folder = std::getenv("NORV_SCREENSHOT_DIR");
    if (!folder) return;
    // One pass can post events, such as repaints, that only the next one handles.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen && screen->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name + ".png")) << name.toStdString();
}

std::string ScreenTest::logText() const {
    const auto path = env_ / "logs" / "NORV-startup.log";
    return std::filesystem::exists(path) ? readFile(path) : std::string();
}

pole::ui::ContentDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

pole::ui::ContentDialog* waitForDialog(int timeoutMs) {
    waitUntil([] { return openDialog() != nullptr; }, timeoutMs);
    return openDialog();
}

QFileDialog* waitForFileDialog(const QWidget& owner, int timeoutMs) {
    QFileDialog* dialog = nullptr;
    waitUntil(
        [&] {
            dialog = owner.findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        },
        timeoutMs);
    // After a time-out the pointer may still hold a dialog that exists but is hidden.
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QAbstractButton* findButton(pole::ui::ContentDialog* dialog, const QString& name) {
    if (!dialog) return nullptr;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisible() && button->isEnabled()) return button;
    }
    return nullptr;
}

bool pressDialogButton(const QString& name, int timeoutMs) {
    QAbstractButton* button = findButton(waitForDialog(timeoutMs), name);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString returnAsItOpens(pole::ui::ContentDialog* dialog, int timeoutMs) {
    if (!dialog) return {};
    dialog->activateWindow();
    waitUntil([&] { return dialog->isActiveWindow() && QApplication::focusWidget(); }, timeoutMs);
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !dialog->isAncestorOf(focused)) return {};
    // Read before the key press, which may close the dialog and take the control with it.
    const QString name = focused->accessibleName();
    QTest::keyClick(focused, Qt::Key_Return);
    return name;
}

pole::ui::DialogPresenter ScriptedPresenter::presenter() {
    return [this](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
        // This lambda is no coroutine itself, so the title is recorded and the answer taken at the
        // call, which keeps answers in the order of the dialogs.
        titles_.push_back(titleOf(&dialog));
        QString answer = answers_.empty() ? QString() : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        QPointer<pole::ui::ContentDialog> target(&dialog);
        // The dialog is opened only by the call below, so the answer waits for a later turn of the
        // event loop. The dialog may be gone by then, hence the QPointer.
        QTimer::singleShot(0, [this, target, answer] {
            if (!target) return;
            if (answer == QStringLiteral("\n")) {
                returnedOn_.push_back(returnAsItOpens(target));
            } else if (answer.isEmpty()) {
                QTest::keyClick(target, Qt::Key_Escape);
            } else if (QAbstractButton* button = findButton(target, answer)) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                ADD_FAILURE() << "no button named " << answer.toStdString() << " in " << titleOf(target).toStdString();
                target->reject();
            }
        });
        return pole::ui::showContentDialog(dialog);
    };
}

pole::ui::DialogPresenter SinglePresenter::presenter() {
    // Forwards to a member coroutine, whose frame holds the presenter's pointer itself; a
    // coroutine lambda would reach its captures through a lambda object that may be gone on
    // resuming.
    return [this](pole::ui::ContentDialog& dialog) { return show(dialog); };
}

QCoro::Task<pole::ui::ContentDialogResult> SinglePresenter::show(pole::ui::ContentDialog& dialog) {
    // Tested and set before the first suspension, so a request made while a dialog is awaited gets
    // None at once.
    if (open_) co_return pole::ui::ContentDialogResult::None;
    open_ = true;
    const pole::ui::ContentDialogResult result = co_await pole::ui::showContentDialog(dialog);
    open_ = false;
    co_return result;
}

}  // namespace norv::test
