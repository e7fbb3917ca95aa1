#pragma once

#include "AppFixture.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "HandheldChecks.h"
#include "SyntheticCamera.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

// Failures print texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace norv::test {

// The GPS screen shows a fresh fix: its accuracy line no longer reads
// "No valid fix".
inline bool gpsFixShown() {
    if (!showing<pole::GpsScreen>()) return false;
    for (const QLabel* label : contentPanel()->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (label->isVisibleTo(mainWindow()) && (text.startsWith("Accuracy unknown") || text.contains(" m estimated")))
            return true;
    }
    return false;
}

// Leaves the GPS screen by its own button, as the crew does, and waits
// until the capture has stopped and NOTES is back.
inline void leaveGpsScreen() {
    if (!showing<pole::GpsScreen>()) return;
    for (const char* name : {"Save and go back", "Dismiss GPS"}) {
        for (QAbstractButton* button : contentPanel()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() != QLatin1String(name) || !button->isVisibleTo(mainWindow())) continue;
            QTest::mouseClick(button, Qt::LeftButton);
            waitUntil([] { return !showing<pole::GpsScreen>(); }, 5000);
            return;
        }
    }
}

// The application on a saved draft that passes every rule, its records in
// the data folder beside their media, with a file dialog that answers from
// a queue and no camera; ready for the record screens after the pole screen.
class RecordFlowTest : public AppTest {
protected:
    // The start-up opens the records on the saved draft.
    explicit RecordFlowTest(const Adjust& adjust = {}) : AppTest(adjust, seedDraft) {
        recordId = std::stoll(query("SELECT id FROM inspections;"));
    }
    ~RecordFlowTest() override {
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        norv::test::dialogsClosed();
    }

    static void settle() { norv::test::settle(); }
    bool shown(const QWidget* widget) const { return widget && widget->isVisibleTo(norv::test::mainWindow()); }
    QString status() const { return norv::test::statusText(); }
    QString labelText(const char* objectName) const {
        auto* label = norv::test::contentPanel()->findChild<QLabel*>(objectName);
        return label ? label->text() : QString();
    }
    // The shown control of the screen with that accessible name, or null.
    template <typename T = QWidget>
    T* widget(const QString& name) const {
        for (T* found : norv::test::contentPanel()->findChildren<T*>())
            if (found->accessibleName() == name && shown(found)) return found;
        return nullptr;
    }

    // The GPS screen shows a fresh fix: its accuracy line no longer reads
    // "No valid fix".
    bool gpsFixShown() const { return norv::test::gpsFixShown(); }
    // Leaves the GPS screen by its own button, as the crew does, and waits
    // until the capture has stopped and NOTES is back.
    void leaveGpsScreen() { norv::test::leaveGpsScreen(); }

    std::string query(const std::string& sql) const { return sqlite(file, sql); }
    // Columns of the fixture's record, as the sqlite3 tool prints them.
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, recordId));
    }

    // Waits for a dialog, reads its title and texts ("title|text|..."),
    // then dismisses it.
    QString dismissDialog() {
        pole::ui::ContentDialog* dialog = waitForDialog();
        if (!dialog) return {};
        QString shownText = norv::test::titleOf(dialog);
        if (auto* text = qobject_cast<QLabel*>(dialog->content())) shownText += "|" + text->text();
        for (auto* label : dialog->content()->findChildren<QLabel*>()) shownText += "|" + label->text();
        EXPECT_TRUE(pressDialogButton("Dismiss"));
        EXPECT_TRUE(norv::test::dialogsClosed());
        settle();
        return shownText;
    }

    void shoot(const QString& name) {
        settle();
        screenshot(name);
    }

public:
    // The settings file and the saved draft the program starts on (also
    // of record entry tried alone).
    static void seedDraft() {
        std::filesystem::create_directories(pole::dataDirectory());
        pole::DeviceSettings settings;
        settings.inspector = "Pat Lee";
        settings.timeZone = "Eastern Standard Time";
        settings.gpsEnabled = false;
        settings.save(pole::settingsPath());
        const std::unique_ptr<pole::Database> records = norv::test::openRecords();
        pole::Inspection draft = records->createInspection();
        draft.header.inspector = "Pat Lee";
        draft.header.weather = "Sunny";
        draft.header.location = "Elm St";
        draft.header.job_number = "A-1";
        draft.pole_number = "P-1";
        draft.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                        {"class", "4"},      {"height", "40"},  {"original", "40"}};
        draft.inspection_methods = {"Sound & Bore"};
        records->saveInspection(draft);
    }

protected:
    std::shared_ptr<SyntheticCamera> cameras = fakes.camera;
    std::filesystem::path file = pole::dataDirectory() / "inspections.sqlite3";
    // The saved draft the program starts on.
    std::int64_t recordId = 0;
};

}  // namespace norv::test
