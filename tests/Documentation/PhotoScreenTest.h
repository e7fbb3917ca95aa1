#pragma once

#include "Documentation/ui/PhotoHost.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace norv::test {

// The IMAGES screen of one record: its window, database, current record,
// busy and dialog flags, status line and messages, with scripted dialogs.
struct PhotoScreenTest : ScreenTest {
    QWidget window;
    pole::Database database{dataFolder() / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection current = database.createInspection();
    bool busy = false;
    bool dialogOpen = false;
    bool handheld = false;
    ScriptedPresenter script;
    QStringList status;
    QStringList messages;  // "title: text"
    int rebuilds = 0;

    PhotoScreenTest() {
        window.resize(390, 844);
        window.show();
    }

    pole::ui::PhotoHost host(std::shared_ptr<pole::ui::FileChooser> files = nullptr,
                             std::shared_ptr<pole::platform::CameraFrameSource> cameras = nullptr) {
        return {&window, &current, &database, &busy, dataFolder(), sourceDir() / "assets", handheld,
                [this](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
                    dialogOpen = true;
                    const auto result = co_await script.presenter()(dialog);
                    dialogOpen = false;
                    co_return result;
                },
                [this] { return dialogOpen; }, [] { return true; }, [this] { ++rebuilds; },
                [this](const QString& text) { status << text; },
                [this](const QString& title, const QString& text) { messages << title + ": " + text; },
                std::move(files), std::move(cameras)};
    }
};

}  // namespace norv::test
