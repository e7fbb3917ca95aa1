#pragma once

#include "App/ui/FileScreen.h"
#include "AppFakes.h"
#include "AppOutside.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <string>

namespace norv::test {

// Presses the enabled button of the page shown with that accessible name,
// as the crew does; false when the page has none.
inline bool pressOnPage(const QString& name) {
    QWidget* content = contentPanel();
    if (!content) return false;
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() != name || !button->isEnabled()) continue;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return true;
    }
    return false;
}

// The tablet ribbon's item of `word`, whose trigger is the crew's choice of
// it (nothing when it is disabled); null when the ribbon has none.
inline QAction* ribbonItem(const std::string& word) {
    QMenuBar* ribbon = ribbonBar();
    if (!ribbon) return nullptr;
    for (QAction* menu : ribbon->actions()) {
        if (!menu->menu()) continue;
        for (QAction* entry : menu->menu()->actions()) {
            if (entry->data().toString() == QString::fromStdString(word)) return entry;
        }
    }
    return nullptr;
}

// Chooses the ribbon's item of `word` as the crew does; false when the
// ribbon is not shown (the handheld layout) or the item is not there to
// choose.
inline bool chooseOnRibbon(const std::string& word) {
    QMenuBar* ribbon = ribbonBar();
    QAction* item = ribbonItem(word);
    if (!ribbon || ribbon->isHidden() || !item || !item->isVisible() || !item->isEnabled()) return false;
    item->trigger();
    return true;
}

// The application busy for as long as this lives: it exports its records
// to an Access file, chosen on the tablet ribbon or, in the handheld
// layout, on FILE (opened from HOME, where it is left), and the export's
// worker is held inside the Access engine. Then the export ends and its
// message is dismissed. Needs the records open with a record saved.
class ExportingToAccess {
public:
    explicit ExportingToAccess(const AppFakes& fakes) : fakes_(fakes) {
        static int made = 0;
        const std::filesystem::path target =
            pole::dataDirectory() / ("held-export-" + std::to_string(++made) + ".accdb");
        fakes.accessEngine->holdCreates();
        fakes.fileChooser->answers.push_back(target);
        if (!chooseOnRibbon("access")) {
            EXPECT_TRUE(goHome() && pressShown(QStringLiteral("File")) && showing<pole::FileScreen>())
                << "FILE opens from HOME";
            EXPECT_TRUE(pressOnPage(QStringLiteral("Export Access"))) << "FILE offers the Access export";
        }
        EXPECT_TRUE(waitUntil([this] { return fakes_.accessEngine->waitingCreates() == 1; }))
            << "the export reaches the Access engine";
    }
    ~ExportingToAccess() {
        fakes_.accessEngine->releaseCreates();
        EXPECT_TRUE(waitUntil(
            [] {
                pole::ui::ContentDialog* dialog = openDialog();
                return dialog && titleOf(dialog) == QStringLiteral("Export saved");
            },
            10000))
            << "the export ends";
        EXPECT_TRUE(pressDialogButton(QStringLiteral("Dismiss")));
        EXPECT_TRUE(dialogsClosed());
    }
    ExportingToAccess(const ExportingToAccess&) = delete;
    ExportingToAccess& operator=(const ExportingToAccess&) = delete;

private:
    const AppFakes& fakes_;
};

}  // namespace norv::test
