#pragma once

#include "Configuration/DeviceSettings.h"
#include "FakeFileChooser.h"
#include "PassingRecord.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "SyntheticCamera.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "TestSupport.h"
#include "TitledDialog.h"
#include "TouchLayout.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QTest>
#include <QWidget>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace norv::test {

// A tablet workspace at 1280 x 800 on its own database, with a synthetic
// camera and scripted file dialogs, one saved draft ready to open.
class MediaDialogTest : public ScreenTest {
protected:
    MediaDialogTest() {
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        host = new QWidget;
        new QVBoxLayout(host);
        layout->addWidget(host);
        window.show();
        workspace = std::make_unique<pole::ui::NativeTabletWorkspace>(pole::ui::WorkspaceContext{
            [this] { return host; }, &window, database, settings, sourceDir() / "assets", dataFolder(),
            [this](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
                if (dialogOpen) co_return pole::ui::ContentDialogResult::None;
                dialogOpen = true;
                const auto result = co_await pole::ui::showContentDialog(dialog);
                dialogOpen = false;
                co_return result;
            },
            {}, [this] { return dialogOpen; }, {{}, {}, files, cameras}});
        workspace->render();
    }
    ~MediaDialogTest() override {
        // Closes every dialog until the editor has ended: it must not reach
        // this fixture's presenter afterwards.
        waitUntil(
            [this] {
                if (pole::ui::ContentDialog* dialog = anyDialog()) dialog->reject();
                return !anyDialog() && !dialogOpen;
            },
            60000);
        workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The open record as the workspace holds it; an empty one while none
    // is open or selected.
    pole::Inspection openRecord() const { return workspace->currentRecord().value_or(pole::Inspection{}); }
    // Waits until the editor a tap opened has closed its dialogs.
    bool editorClosed() {
        return waitUntil([this] { return !anyDialog() && !dialogOpen; });
    }
    // Clicks a button of the form by its accessible name.
    bool pressFormButton(const QString& name) {
        for (QAbstractButton* button : host->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name && button->isVisible()) {
                button->click();
                return true;
            }
        }
        ADD_FAILURE() << "no form button " << name.toStdString();
        return false;
    }

    // A draft that passes the save rules, with extra fields.
    pole::Inspection draft(const pole::FieldMap& extra = {}) {
        pole::Inspection record = database.createInspection();
        const pole::Inspection passing = passingRecord();
        record.header = passing.header;
        record.pole_number = passing.pole_number;
        record.fields = passing.fields;
        record.inspection_methods = passing.inspection_methods;
        for (const auto& [key, value] : extra) record.fields[key] = value;
        database.saveInspection(record);
        return database.loadInspection(record.id);
    }

    // Opens the record for editing through the form's tap on `key`.
    bool openAt(std::int64_t id, const std::string& key) {
        workspace->tap(id, key);
        if (!workspace->isEditing()) {
            if (!press("Edit Record?", "YES")) return false;
        }
        return waitUntil([&] { return workspace->isEditing(); });
    }

    // The text of the workspace's message dialog, once it shows.
    static QString message() {
        pole::ui::ContentDialog* dialog = dialogTitled(QStringLiteral("Tablet inspection"));
        auto* label = dialog ? qobject_cast<QLabel*>(dialog->content()) : nullptr;
        return label ? label->text() : QString();
    }

    // Values of the record's row, read by the sqlite3 program.
    std::string stored(std::int64_t id, const std::string& columns) const {
        std::string text = sqlite(database.fileName(), fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // Bytes as sqlite3's hex() shows them.
    static std::string hexOf(const std::vector<std::uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toHex()
            .toUpper()
            .toStdString();
    }

    // Checks every control of the open dialog: named, 48 px high, inside it.
    static void expectTouchDialog(const QString& title) {
        pole::ui::ContentDialog* dialog = dialogTitled(title);
        ASSERT_NE(dialog, nullptr);
        expectTouchLayout(dialog, dialog, dialog, title.toStdString());
    }

    // The dialog shows; with pictures asked for, a picture of the screen
    // once it is active (a window manager has mapped and placed it).
    static void shoot(const QString& title, const QString& name) {
        pole::ui::ContentDialog* dialog = dialogTitled(title);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        if (!std::getenv("NORV_SCREENSHOT_DIR")) return;
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        screenshot(name);
    }

    QWidget window;
    QWidget* host = nullptr;
    pole::Database database{dataFolder() / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::DeviceSettings settings;
    bool dialogOpen = false;
    std::shared_ptr<FakeFileChooser> files = std::make_shared<FakeFileChooser>();
    std::shared_ptr<SyntheticCamera> cameras = std::make_shared<SyntheticCamera>();
    std::unique_ptr<pole::ui::NativeTabletWorkspace> workspace;
};

}  // namespace norv::test
