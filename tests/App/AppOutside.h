#pragma once

// What a test sees of the field program from outside, as a person or the
// desktop's automation does: the main window and the named parts of its
// page, the screen its title frames, the dialogs it shows, the files it
// keeps, and the ways a person goes between its screens.

#include "App/Mode.h"
#include "App/ScreenFrame.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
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

// A connection of the test's own to the records the application keeps
// ("inspections.sqlite3" of the data folder), beside the application's.
inline std::unique_ptr<pole::Database> openRecords(const std::string& inspector = "Pat Lee",
                                                   const std::string& timeZone = "Eastern Standard Time") {
    return std::make_unique<pole::Database>(pole::dataDirectory() / "inspections.sqlite3", inspector, timeZone,
                                            true);
}

// The button of the page with that accessible name that a person can see
// and press now; null when there is none.
inline QAbstractButton* shownButton(const QString& name) {
    QWidget* content = contentPanel();
    if (!content) return nullptr;
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name && button->isVisibleTo(mainWindow()) && button->isEnabled())
            return button;
    return nullptr;
}

// Presses that button once the page shows what was built last, and lets
// the screen it leads to settle; false when there is none to press.
inline bool pressShown(const QString& name) {
    settle();
    QAbstractButton* button = shownButton(name);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    return true;
}

// Back to HOME as the crew gets there: the BACK of each screen until HOME
// is shown. The tablet layout's home is its tablet screen. False when no
// way back was shown.
inline bool goHome() {
    // The ribbon shows in the tablet layout only.
    QMenuBar* ribbon = ribbonBar();
    const bool tablet = ribbon && !ribbon->isHidden();
    for (int step = 0; step < 6; ++step) {
        settle();
        if (tablet ? showing<pole::TabletScreen>() : showing<pole::HomeScreen>()) return true;
        bool pressed = false;
        for (const char* back : {"Back to Home", "Back to Pole Records", "Back to Notes", "Back to Pole Info"})
            if (!pressed) pressed = pressShown(QString::fromLatin1(back));
        if (!pressed) return false;
    }
    return false;
}

// HOME built afresh on the current record's card, as it is after the crew
// comes back from FILE.
inline bool freshHome() {
    if (!goHome()) return false;
    if (!showing<pole::HomeScreen>()) return true;
    return pressShown(QStringLiteral("File")) && pressShown(QStringLiteral("Back to Home")) &&
           showing<pole::HomeScreen>();
}

// HOME showing the card of the saved record `id`: the crew goes back to
// the first card with PREV, then on with NEXT, the cards in order of id.
inline bool showCard(std::int64_t id) {
    const std::filesystem::path file = pole::dataDirectory() / "inspections.sqlite3";
    const std::string key = std::to_string(id);
    if (sqlite(file, "SELECT count(*) FROM inspections WHERE id=" + key) != "1\n") return false;
    const int before = std::stoi(sqlite(file, "SELECT count(*) FROM inspections WHERE id<" + key));
    const int all = std::stoi(sqlite(file, "SELECT count(*) FROM inspections"));
    // Built afresh, HOME lists the records saved meanwhile.
    if (!freshHome() || !showing<pole::HomeScreen>()) return false;
    for (int step = 0; step < all && shownButton(QStringLiteral("Previous record")); ++step)
        pressShown(QStringLiteral("Previous record"));
    if (shownButton(QStringLiteral("Previous record"))) return false;
    for (int step = 0; step < before; ++step)
        if (!pressShown(QStringLiteral("Next record"))) return false;
    return showing<pole::HomeScreen>();
}

// Puts the layout `mode` in force as the crew does: back to HOME, then the
// mode button there (in the tablet layout the form's), until that layout
// shows its home. False when it did not get there.
inline bool switchLayout(pole::Mode mode) {
    const std::string wanted(pole::modeText(mode));
    for (int step = 0; step < 3 && settingsInForce().mode != wanted; ++step) {
        const std::string shown = settingsInForce().mode;
        if (!goHome() || !pressShown(QString::fromStdString(shown + " mode - switch mode"))) return false;
        if (!waitUntil([&shown] { return settingsInForce().mode != shown; })) return false;
    }
    return goHome() && settingsInForce().mode == wanted;
}

// Makes the saved record `id` the one the screens work on, as the crew does
// in the handheld layout: HOME shows its card and EDIT opens it on POLE,
// read afresh from the records file. False when that is not possible now.
inline bool openForEditing(std::int64_t id) {
    if (!showCard(id) || !pressShown(QStringLiteral("Edit record"))) return false;
    return waitUntil([] { return showing<pole::PoleScreen>(); });
}

// The numeric keypad of POLE's date held open until closed, so that the
// application refuses other dialogs meanwhile. Needs POLE shown; closed,
// the date stays as it was.
class HeldKeypad {
public:
    HeldKeypad() {
        EXPECT_TRUE(showing<pole::PoleScreen>()) << "the keypad opens from POLE";
        // The date's button is named after the date it shows.
        QAbstractButton* date = nullptr;
        if (QWidget* content = contentPanel())
            for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
                if (button->accessibleName().startsWith(QStringLiteral("Date ")) && button->isVisibleTo(mainWindow()))
                    date = button;
        EXPECT_NE(date, nullptr) << "POLE offers its date";
        if (date) QTest::mouseClick(date, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([] { return dialogShown(); })) << "the keypad opens";
    }
    ~HeldKeypad() { close(); }
    HeldKeypad(const HeldKeypad&) = delete;
    HeldKeypad& operator=(const HeldKeypad&) = delete;

    // Closes the dialog and waits until the application has its answer.
    void close() {
        if (closed_) return;
        closed_ = true;
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        EXPECT_TRUE(dialogsClosed(10000));
    }

private:
    bool closed_ = false;
};

}  // namespace norv::test
