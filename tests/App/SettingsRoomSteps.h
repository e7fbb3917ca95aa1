#pragma once

#include "AppFakes.h"
#include "AppOutside.h"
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

// The settings room on a context of the test's own, with the records of
// the data folder open and the settings of the settings file in force; it
// counts what it asks of the other rooms.
class OwnSettingsRoom {
public:
    explicit OwnSettingsRoom(const norv::test::AppFakes& fakes)
        : context_(fakes.services(), {}), room_(context_, calls()) {
        context_.status().attach(&line_);
        context_.useSettings(pole::readSettings(pole::settingsPath()));
        context_.useDatabase(norv::test::openRecords());
    }
    pole::SettingsRoom& room() { return room_; }
    pole::ScreenContext& context() { return context_; }
    QString status() const { return line_.text(); }
    int weatherChanges() const { return weatherChanges_; }
    int warningsStale() const { return warningsStale_; }
    int keyboardApplied() const { return keyboardApplied_; }

private:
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

    QLabel line_;
    int weatherChanges_ = 0;
    int warningsStale_ = 0;
    int keyboardApplied_ = 0;
    pole::ScreenContext context_;
    pole::SettingsRoom room_;
};

}  // namespace norv::test
