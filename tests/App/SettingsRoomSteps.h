#pragma once

#include "AppFakes.h"
#include "AppOutside.h"
#include "DialogTitle.h"
#include "OwnContext.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SettingsRoom.h"
#include "Configuration/Folders.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <QCoro/QCoroTask>

namespace norv::test {

// Presses the button named `name` of the tablet settings window `window`,
// as the crew does; false when it has none.
inline bool pressInWindow(QWidget* window, const QString& name) {
    if (!window) return false;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() != name || !button->isVisible()) continue;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    return false;
}

// Presses the page's tile `name`; true when the dialog titled `title` opens
// then, which is closed again.
inline bool tileOpens(const QString& name, const QString& title) {
    if (!pressShown(name)) return false;
    pole::ui::ContentDialog* dialog = waitForDialog();
    if (!dialog) return false;
    const bool titled = titleOf(dialog) == title;
    dialog->reject();
    return dialogsClosed() && titled;
}

// What the settings room asks of the other rooms, counted; the rest does
// nothing.
class SettingsCallCounts {
public:
    pole::SettingsRoom::Calls calls() {
        return {.weatherChanged = [this] { ++weatherChanges_; },
                .gpsWarningsStale = [this] { ++warningsStale_; },
                .isSyncConfigured = [] { return false; },
                .isSyncDisabled = [] { return false; },
                .applyKeyboardSetting = [this] { ++keyboardApplied_; },
                .showHome = [] {},
                .installConfiguration = []() -> QCoro::Task<> { co_return; },
                .authenticationDialog = []() -> QCoro::Task<> { co_return; }};
    }
    int weatherChanges() const { return weatherChanges_; }
    int warningsStale() const { return warningsStale_; }
    int keyboardApplied() const { return keyboardApplied_; }

private:
    int weatherChanges_ = 0;
    int warningsStale_ = 0;
    int keyboardApplied_ = 0;
};

// The settings room on a context of the test's own, with the records of
// the data folder open and the settings of the settings file in force; it
// counts what it asks of the other rooms.
class OwnSettingsRoom {
public:
    explicit OwnSettingsRoom(const norv::test::AppFakes& fakes)
        : context_(fakes.services(), {}), room_(context_.partsFor<pole::SettingsRoom::Parts>(), counts_.calls()) {
        context_.status().attach(&line_);
        context_.inForce().use(pole::readSettings(pole::settingsPath()));
        context_.openDatabase().use(norv::test::openRecords());
    }
    pole::SettingsRoom& room() { return room_; }
    pole::ScreenContext& context() { return context_; }
    QString status() const { return line_.text(); }
    int weatherChanges() const { return counts_.weatherChanges(); }
    int warningsStale() const { return counts_.warningsStale(); }
    int keyboardApplied() const { return counts_.keyboardApplied(); }

private:
    QLabel line_;
    SettingsCallCounts counts_;
    pole::ScreenContext context_;
    pole::SettingsRoom room_;
};

// The settings room alone over an `OwnContext`: its page is built in the
// test's own window, where its dialogs open. For a test that launches no
// program.
class SettingsRoomAlone {
public:
    explicit SettingsRoomAlone(const norv::test::AppFakes& fakes)
        : own_(fakes), room_(own_.context().partsFor<pole::SettingsRoom::Parts>(), counts_.calls()) {}
    pole::SettingsRoom& room() { return room_; }
    pole::ScreenContext& context() { return own_.context(); }
    QString status() const { return own_.status(); }
    const SettingsCallCounts& counts() const { return counts_; }

private:
    OwnContext own_;
    SettingsCallCounts counts_;
    pole::SettingsRoom room_;
};

}  // namespace norv::test
