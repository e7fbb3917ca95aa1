/*
 * Stands in for the application around the photo actions, so that a test can set its state
 * beforehand and look at it afterwards. The fixture owns the state, and host() hands out a Host
 * that maps the PhotoHost interface onto it: reads return the fixture's members, a write replaces
 * its current record, and notices are appended to its lists. A Host refers to the fixture instead
 * of copying it, so a change on one side shows on the other at once, and the fixture has to
 * outlive its hosts and the dialogs started through them.
 */
#pragma once

#include "Documentation/ui/PhotoHost.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace norv::test {

// The IMAGES screen of one record: its window, database, current record,
// busy and dialog flags, status line and messages, with scripted dialogs.
struct PhotoScreenTest : ScreenTest {
    QWidget window;
    // Declared before `current`, whose initializer already calls createInspection() on it.
    pole::Database database{dataFolder() / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection current = database.createInspection();
    pole::BusyCount busy;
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

    // The host the photo actions see: this fixture's window, record,
    // database, flags and message lists.
    class Host final : public pole::ui::PhotoHost {
    public:
        Host(PhotoScreenTest& test, std::shared_ptr<pole::ui::FileChooser> files,
             std::shared_ptr<pole::platform::CameraFrameSource> cameras)
            : test_(test), files_(std::move(files)), cameras_(std::move(cameras)) {}

        QWidget* window() const override { return &test_.window; }
        // The flag goes up before the scripted answer is awaited and comes down once it is there,
        // so blocked() is true while a question is open and a test can wait for the flag to fall.
        // The lambda captures the fixture, not this Host.
        pole::ui::DialogPresenter presenter() const override {
            return [&test = test_](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
                test.dialogOpen = true;
                const auto result = co_await test.script.presenter()(dialog);
                test.dialogOpen = false;
                co_return result;
            };
        }
        pole::ui::ImageSourceLook sourceLook() const override {
            return {&test_.window, presenter(), sourceDir() / "assets", test_.handheld};
        }
        const pole::Inspection& current() const override { return test_.current; }
        // The record is replaced only after `write` has returned, so a write that throws leaves
        // `current` as it was.
        void storeCurrent(
            const std::function<pole::Inspection(pole::Database&, const pole::Inspection&)>& write) override {
            test_.current = write(test_.database, test_.current);
        }
        const pole::Database& database() const override { return test_.database; }
        std::filesystem::path dataFolder() const override { return test_.dataFolder(); }
        bool blocked() const override { return test_.busy.busy() || test_.dialogOpen; }
        pole::BusyHold holdBusy() override { return test_.busy.hold(); }
        bool onImagesScreen() const override { return true; }
        void showImages() override { ++test_.rebuilds; }
        void status(const QString& text) override { test_.status << text; }
        void notify(const QString& title, const QString& text) override { test_.messages << title + ": " + text; }
        pole::ui::FileChooser& fileChooser() const override { return *files_; }
        std::shared_ptr<pole::platform::CameraFrameSource> camera() const override { return cameras_; }

    private:
        PhotoScreenTest& test_;
        std::shared_ptr<pole::ui::FileChooser> files_;
        std::shared_ptr<pole::platform::CameraFrameSource> cameras_;
    };

    // Each call makes a new Host over the same fixture state. Without a chooser files_ is null and
    // fileChooser() would dereference it, so a test that gets as far as choosing a file must pass
    // one.
    std::shared_ptr<pole::ui::PhotoHost> host(std::shared_ptr<pole::ui::FileChooser> files = nullptr,
                                              std::shared_ptr<pole::platform::CameraFrameSource> cameras = nullptr) {
        return std::make_shared<Host>(*this, std::move(files), std::move(cameras));
    }
};

}  // namespace norv::test
