#pragma once

#include "AppFixture.h"
#include "App/ui/HomeWidgets.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/Folders.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <functional>
#include <memory>
#include <stdexcept>

namespace norv::test {

// A record that passes the header rules, saved; completed when asked.
inline pole::Inspection savedRecord(const std::string& mapNumber, bool complete) {
    const std::unique_ptr<pole::Database> records = norv::test::openRecords();
    pole::Inspection record = records->createInspection();
    record.header.job_number = "A-1";
    record.header.inspector = "Pat Lee";
    record.header.weather = "Sunny";
    record.header.location = "Elm St";
    record.header.map_number = mapNumber;
    record.pole_number = "P-" + mapNumber;
    record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                     {"class", "4"},      {"height", "40"},  {"original", "40"}};
    record.inspection_methods = {"Sound & Bore"};
    if (complete)
        records->completeInspection(record);
    else
        records->saveInspection(record);
    return records->loadInspection(record.id);
}

// The widget of the page with that accessible name, shown or not; null
// when there is none.
template <typename T = QAbstractButton>
T* pageNamed(const QString& name) {
    for (T* widget : norv::test::contentPanel()->findChildren<T*>()) {
        if (widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

// The application started on a settings file of inspector "Pat Lee" in
// Eastern Standard Time, with `settings` made to it, and the records in the
// data folder, beside what `prepare` puts there: the start-up opens them
// and shows HOME.
class HomeTest : public AppTest {
protected:
    using Settings = std::function<void(pole::DeviceSettings&)>;

    explicit HomeTest(const Adjust& adjust = {}, const Settings& settings = {}, const Prepare& prepare = {})
        : AppTest(adjust, [settings, prepare] {
              pole::DeviceSettings given;
              given.inspector = "Pat Lee";
              given.timeZone = "Eastern Standard Time";
              if (settings) settings(given);
              given.save(pole::settingsPath());
              if (prepare) prepare();
          }) {}

    // A record that passes the header rules, saved; completed when asked.
    static pole::Inspection saved(const std::string& mapNumber, bool complete) {
        return savedRecord(mapNumber, complete);
    }

    // HOME as the crew gets back to it, built afresh on the current
    // record's card, or on the card of the saved record `id`.
    void showHome(std::optional<std::int64_t> id = std::nullopt) {
        if (id) {
            EXPECT_TRUE(norv::test::showCard(*id)) << "HOME shows the card of record " << *id;
        } else {
            EXPECT_TRUE(norv::test::freshHome()) << "back to HOME";
        }
    }
    static void settle() { norv::test::settle(); }
    // The handheld settings page as the crew opens it: SETTINGS on HOME.
    void openSettings() {
        showHome();
        QAbstractButton* settings = named("Settings");
        ASSERT_NE(settings, nullptr) << "HOME of the handheld layout";
        QTest::mouseClick(settings, Qt::LeftButton);
        settle();
    }

    // Lets the tablet page go: the program closes and starts again on its
    // files, and the next tablet screen makes a new page.
    void releaseTabletPage() { restart(); }

    template <typename T = QAbstractButton>
    T* named(const QString& name) const {
        return pageNamed<T>(name);
    }
    QString labelText(const char* objectName) const {
        auto* label = norv::test::contentPanel()->findChild<QLabel*>(objectName);
        return label ? label->text() : QString();
    }
    // The tablet settings windows not yet destroyed; a closed one goes soon after.
    QList<QWidget*> settingsWindows() const {
        QList<QWidget*> found;
        for (QWidget* child : norv::test::mainWindow()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() && child->windowTitle() == "DWKS NORV - SETTINGS") found << child;
        }
        return found;
    }
    // The tablet settings window while it is shown; null otherwise.
    QWidget* settingsWindow() const {
        for (QWidget* shown : settingsWindows()) {
            if (shown->isVisible()) return shown;
        }
        return nullptr;
    }
    // Whether the widget and its panels are shown within the window.
    bool shown(const QWidget* widget) const { return widget && widget->isVisibleTo(norv::test::mainWindow()); }
    std::string query(const std::string& sql) const { return sqlite(file, sql); }

    // The records file the start-up opens.
    std::filesystem::path file = pole::dataDirectory() / "inspections.sqlite3";
};

}  // namespace norv::test
