#pragma once

#include "AppFixture.h"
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

// The application on a saved draft that passes every rule, its records in
// the data folder beside their media, with a file dialog that answers from
// a queue and no camera; ready for the record screens after the pole screen.
class RecordFlowTest : public AppTest {
protected:
    explicit RecordFlowTest(const Adjust& adjust = {}) : AppTest(adjust) {
        std::filesystem::create_directories(pole::dataDirectory());
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
            s.inspector = "Pat Lee";
            s.gpsEnabled = false;
        });
        app.context().useDatabase(std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", true));
        app.context().setCurrent(app.context().database()->createInspection());
        app.context().current().header.inspector = "Pat Lee";
        app.context().current().header.weather = "Sunny";
        app.context().current().header.location = "Elm St";
        app.context().current().header.job_number = "A-1";
        app.context().current().pole_number = "P-1";
        app.context().current().fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                                          {"class", "4"},      {"height", "40"},  {"original", "40"}};
        app.context().current().inspection_methods = {"Sound & Bore"};
        app.context().database()->saveInspection(app.context().current());
    }
    ~RecordFlowTest() override {
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        waitUntil([this] { return !app.context().dialogOpen(); });
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool shown(const QWidget* widget) const { return widget && widget->isVisibleTo(app.context().window()); }
    QString status() const { return norv::test::statusLine(app.context())->text(); }
    QString labelText(const char* objectName) const {
        auto* label = app.context().screens().content()->findChild<QLabel*>(objectName);
        return label ? label->text() : QString();
    }
    // The shown control of the screen with that accessible name, or null.
    template <typename T = QWidget>
    T* widget(const QString& name) const {
        for (T* found : app.context().screens().content()->findChildren<T*>())
            if (found->accessibleName() == name && shown(found)) return found;
        return nullptr;
    }

    // The GPS screen shows a fresh fix: its accuracy line no longer reads
    // "No valid fix".
    bool gpsFixShown() const {
        if (app.context().screens().current() != pole::ScreenId::Gps) return false;
        for (const QLabel* label : app.context().screens().content()->findChildren<QLabel*>()) {
            const QString text = label->text();
            if (shown(label) && (text.startsWith("Accuracy unknown") || text.contains(" m estimated"))) return true;
        }
        return false;
    }
    // Leaves the GPS screen by its own button, as the crew does, and waits
    // until the capture has stopped and NOTES is back.
    void leaveGpsScreen() {
        if (app.context().screens().current() != pole::ScreenId::Gps) return;
        for (const char* name : {"Save and go back", "Dismiss GPS"}) {
            if (QAbstractButton* button = widget<QAbstractButton>(name)) {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        }
        waitUntil([this] { return app.context().screens().current() != pole::ScreenId::Gps; }, 5000);
    }

    std::string query(const std::string& sql) const { return sqlite(file, sql); }
    // Columns of the current record, as the sqlite3 tool prints them.
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, app.context().current().id));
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
        EXPECT_TRUE(waitUntil([this] { return !app.context().dialogOpen(); }));
        settle();
        return shownText;
    }

    void shoot(const QString& name) {
        settle();
        screenshot(name);
    }

    std::shared_ptr<SyntheticCamera> cameras = fakes.camera;
    std::filesystem::path file = pole::dataDirectory() / "inspections.sqlite3";
};

}  // namespace norv::test
