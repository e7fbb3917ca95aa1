#pragma once

#include "App/ui/FileRoom.h"
#include "App/ui/FileScreen.h"
#include "AppFakes.h"
#include "AppOutside.h"
#include "Occupying.h"
#include "OwnContext.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace norv::test {

// Waits for a message; answers its title and text and dismisses it (by its
// close button or image). Empty when none opened.
inline std::pair<QString, QString> dismissedMessage(int timeoutMs = 30000) {
    if (!waitUntil([] { return openDialog() != nullptr; }, timeoutMs)) return {};
    pole::ui::ContentDialog* dialog = openDialog();
    QString text;
    if (auto* label = dialog->content() ? dialog->content()->findChild<QLabel*>() : nullptr) text = label->text();
    if (auto* label = qobject_cast<QLabel*>(dialog->content())) text = label->text();
    std::pair<QString, QString> shown{titleOf(dialog), text};
    QAbstractButton* dismiss = findButton(dialog, "Dismiss");
    if (dismiss) QTest::mouseClick(dismiss, Qt::LeftButton);
    else dialog->reject();
    dialogsClosed();
    return shown;
}

// A dialog of the test's own shown in the window of `context` by its
// presenter, open until this goes: the rooms count a dialog open meanwhile.
class HeldDialog {
public:
    explicit HeldDialog(pole::ScreenContext& context)
        : dialogs_(context.dialogs()), dialog_(std::make_unique<pole::ui::ContentDialog>(dialogs_.window())) {
        dialog_->setTitle(QStringLiteral("Held"));
        dialog_->setCloseButtonText(QStringLiteral("Cancel"));
        shown_.emplace(dialogs_.showDialog(*dialog_));
        EXPECT_TRUE(waitUntil([this] { return dialogs_.dialogOpen(); })) << "the held dialog opens";
    }
    ~HeldDialog() {
        dialog_->reject();
        EXPECT_TRUE(waitUntil([this] { return !dialogs_.dialogOpen(); })) << "the held dialog is done with";
        QCoreApplication::processEvents();
    }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    pole::ui::ContentDialog* dialog() const { return dialog_.get(); }

private:
    pole::Dialogs& dialogs_;
    std::unique_ptr<pole::ui::ContentDialog> dialog_;
    std::optional<QCoro::Task<pole::ui::ContentDialogResult>> shown_;
};

// Keeps the context engaged while it lives: work in progress held, or a
// dialog of the test's own open.
class OwnEngagement {
public:
    OwnEngagement(pole::ScreenContext& context, Engaged what) {
        if (what == Engaged::Busy) busy_.emplace(norv::test::busyOf(context).hold());
        if (what == Engaged::Dialog) dialog_.emplace(context);
    }
    OwnEngagement(const OwnEngagement&) = delete;
    OwnEngagement& operator=(const OwnEngagement&) = delete;

private:
    std::optional<pole::BusyHold> busy_;
    std::optional<HeldDialog> dialog_;
};

// A record of the records file with that map number that passes the
// completion rules, saved, or completed.
inline pole::Inspection storedRecord(const std::string& mapNumber, bool complete) {
    const std::unique_ptr<pole::Database> records = openRecords();
    pole::Inspection record = records->createInspection();
    record.header.map_number = mapNumber;
    record.header.job_number = "J-" + mapNumber;
    record.header.weather = "Rain";
    record.header.location = "Oak St";
    record.pole_number = "P-" + mapNumber;
    record.inspection_methods = {"Sound & Bore"};
    for (const auto& [key, value] : {std::pair{"vintage", "1980"}, {"species", "SP"}, {"preservative", "CCA"},
                                     {"class", "3"}, {"height", "45"}, {"original", "42"}})
        record.fields[key] = value;
    if (complete) records->completeInspection(record);
    else records->saveInspection(record);
    return records->loadInspection(record.id);
}

// How many records the records file holds, as sqlite3 counts them.
inline std::string storedCount() {
    return sqlite(pole::dataDirectory() / "inspections.sqlite3", "SELECT count(*) FROM inspections");
}

// The file room alone over a context of the test's own in the handheld
// layout; it counts what it asks of the other rooms. `adjust` changes the
// calls first (SYNC, TIME SHEET); by default the FILE screen has no sync
// login and TIME SHEET does nothing.
class OwnFileRoom {
public:
    explicit OwnFileRoom(const AppFakes& fakes, const std::function<void(pole::FileCalls&)>& adjust = {},
                         pole::Mode mode = pole::Mode::Handheld)
        : own_(fakes, mode),
          room_(own_.context().partsFor<pole::FileRoom::Parts>(),
                calls(adjust)) {}

    pole::FileRoom& room() { return room_; }
    pole::ScreenContext& context() { return own_.context(); }
    QString status() const { return own_.status(); }
    int homesShown() const { return homes_; }

    // FILE as the room shows it.
    bool showFiles() {
        room_.showFiles();
        settle();
        return showing<pole::FileScreen>();
    }
    // The Access export pressed on FILE, its worker held inside the Access
    // engine until `releaseExport`; false when it did not get there.
    bool holdExport(const AppFakes& fakes, const std::filesystem::path& target) {
        fakes.accessEngine->holdCreates();
        fakes.fileChooser->answers.push_back(target);
        return showFiles() && pressShown(QStringLiteral("Export Access")) &&
               waitUntil([&fakes] { return fakes.accessEngine->waitingCreates() == 1; });
    }
    // Lets the held export go; false unless it ends in its message, which
    // is dismissed.
    static bool releaseExport(const AppFakes& fakes) {
        fakes.accessEngine->releaseCreates();
        const bool saved = waitUntil(
            [] { return openDialog() && titleOf(openDialog()) == QStringLiteral("Export saved"); }, 10000);
        if (saved) openDialog()->reject();
        return dialogsClosed() && saved;
    }

private:
    pole::FileCalls calls(const std::function<void(pole::FileCalls&)>& adjust) {
        pole::FileCalls made{.cleared = [] {},
                             .showHome = [this] { ++homes_; },
                             .showTablet = [] {},
                             .showTimesheet = [] {},
                             .syncData = []() -> pole::Detached { co_return; },
                             .isSyncDisabled = [] { return false; },
                             .isSyncConfigured = [] { return false; },
                             .hasSyncServer = [] { return false; }};
        if (adjust) adjust(made);
        return made;
    }

    int homes_ = 0;
    OwnContext own_;
    pole::FileRoom room_;
};

}  // namespace norv::test
