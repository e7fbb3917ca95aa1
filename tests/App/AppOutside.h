#pragma once

// What a test sees of the field program from outside, as a person or the
// desktop's automation does: the main window and the named parts of its
// page, the screen its title frames, the dialogs it shows, the files it
// keeps, and the interfaces its own screens call.

#include "App/ScreenFrame.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace norv::test {

// The application's main window, null until it is made.
inline pole::MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<pole::MainWindow*>(widget)) return window;
    return nullptr;
}

// A part of the main window by its object name: "content" (the panel the
// screens build into), "scroller", "pageHost", "column", "statusText",
// "ribbonHost"; null when there is none.
template <typename T = QWidget>
T* windowPart(const char* objectName) {
    pole::MainWindow* window = mainWindow();
    return window ? window->findChild<T*>(QString::fromLatin1(objectName)) : nullptr;
}

inline QWidget* contentPanel() { return windowPart<QWidget>("content"); }
inline QScrollArea* pageScroller() { return windowPart<QScrollArea>("scroller"); }
inline QWidget* pageHost() { return windowPart<QWidget>("pageHost"); }
// The status line under every screen.
inline QLabel* statusLabel() { return windowPart<QLabel>("statusText"); }
inline QString statusText() {
    QLabel* line = statusLabel();
    return line ? line->text() : QString();
}
// The tablet ribbon; hidden in the handheld layout.
inline QMenuBar* ribbonBar() {
    QWidget* host = windowPart<QWidget>("ribbonHost");
    return host ? host->findChild<QMenuBar*>() : nullptr;
}

// The main window frames screen S: its title is the one S's frame gives.
template <typename S>
bool showing() {
    pole::MainWindow* window = mainWindow();
    return window && window->windowTitle().toStdString() == pole::frameWindowTitle(S::label);
}

// A dialog of the application is open.
inline bool dialogShown() { return openDialog() != nullptr; }

// Lets the events waiting run and the widgets let go be deleted: a screen
// replaced goes with its buttons.
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until no dialog of the application is shown, then lets what awaited
// the last one go on: a closed dialog's answer reaches the application from
// the event loop, and until then it still counts the dialog as open.
inline bool dialogsClosed(int timeoutMs = 3000) {
    const bool closed = waitUntil([] { return !dialogShown(); }, timeoutMs);
    QCoreApplication::processEvents();
    return closed && !dialogShown();
}

// The settings in force, as the application last saved or read them.
inline pole::DeviceSettings settingsInForce() { return pole::readSettings(pole::settingsPath()); }

// Applies the settings in force with `change` made to them, as the
// settings screens do: saved to the settings file and put in force.
inline void applyChanged(pole::App& app, const std::function<void(pole::DeviceSettings&)>& change) {
    pole::DeviceSettings changed = settingsInForce();
    change(changed);
    app.applySettings(std::move(changed));
}

// A connection of the test's own to the records the application keeps
// ("inspections.sqlite3" of the data folder), beside the application's.
inline std::unique_ptr<pole::Database> openRecords(const std::string& inspector = "Pat Lee",
                                                   const std::string& timeZone = "Eastern Standard Time") {
    return std::make_unique<pole::Database>(pole::dataDirectory() / "inspections.sqlite3", inspector, timeZone,
                                            true);
}

// Makes the saved record `id` the one the screens work on, as the crew does
// in the handheld layout: HOME shows its card and EDIT opens it on POLE,
// read afresh from the records file. False when that is not possible now.
inline bool openForEditing(pole::App& app, std::int64_t id) {
    app.showHome(id);
    // The screen replaced goes first, with its buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!showing<pole::HomeScreen>()) return false;
    QAbstractButton* edit = nullptr;
    if (QWidget* content = contentPanel())
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Edit record") && button->isEnabled()) edit = button;
    if (!edit) return false;
    edit->click();
    return waitUntil([] { return showing<pole::PoleScreen>(); });
}

// The numeric keypad dialog of the application held open until closed, so
// that the application refuses other dialogs meanwhile.
class HeldKeypad {
public:
    explicit HeldKeypad(pole::App& app) : answered_(std::make_shared<bool>(false)) {
        hold(app, answered_);
        EXPECT_TRUE(waitUntil([] { return dialogShown(); })) << "the keypad opens";
    }
    ~HeldKeypad() { close(); }
    HeldKeypad(const HeldKeypad&) = delete;
    HeldKeypad& operator=(const HeldKeypad&) = delete;

    // Closes the dialog and waits until the application has its answer.
    void close() {
        if (*answered_) return;
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        EXPECT_TRUE(waitUntil([this] { return *answered_; }, 10000));
    }

private:
    static pole::Detached hold(pole::App& app, std::shared_ptr<bool> answered) {
        const pole::Inspection record;
        co_await app.numericDialog(record, "original", QStringLiteral("Held"));
        *answered = true;
    }

    std::shared_ptr<bool> answered_;
};

}  // namespace norv::test
