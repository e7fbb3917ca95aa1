/*
 * Drives the real file dialog that dialogFileChooser() opens, and checks what it answers and what
 * it leaves behind. Each test starts choose(), keeps its pending task, finds the dialog under the
 * owner window and works it as a user would. The task gives its answer once the dialog has closed,
 * so the dialog is rejected before waitFor() blocks on that answer, which is then empty. The files
 * are made under the fixture's data folder before the dialog opens on it.
 */
#include "ScreenTest.h"
#include "UI/ui/FileChooser.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QCoro/QCoroTask>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using norv::test::waitUntil;

class FileChooserTest : public norv::test::ScreenTest {};

// Every row an assistive client reads from the dialog's views, the hidden
// detail list included, is gone with the dialog: none is left holding an
// index of the dialog's file model.
TEST_F(FileChooserTest, NoRowReadFromTheDialogOutlivesIt) {
    const std::filesystem::path folder = dataFolder() / "listed";
    std::filesystem::create_directories(folder);
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    for (int i = 0; i < 8; ++i) QFile(QString::fromStdString((folder / ("file-" + std::to_string(i) + ".cfg")).string()))
                                    .open(QIODevice::WriteOnly);
    QWidget owner;
    owner.resize(390, 844);
    owner.show();
    pole::ui::FileRequest request;
    request.title = QStringLiteral("Install NORV.cfg");
    request.patterns = {QStringLiteral("*.cfg")};
    request.folder = folder;
    auto chooser = pole::ui::dialogFileChooser();
    auto choice = chooser->choose(&owner, request);
    QFileDialog* dialog = norv::test::waitForFileDialog(owner);
    ASSERT_NE(dialog, nullptr);
    auto* details = dialog->findChild<QTreeView*>();
    ASSERT_NE(details, nullptr);
    // The file model reads the folder in the background, so this waits until all eight rows are
    // there; reading earlier could find no rows to check.
    ASSERT_TRUE(waitUntil([&] { return details->model()->rowCount(details->rootIndex()) == 8; }));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(details);
    ASSERT_NE(view, nullptr);
    // Read twice, as a screen reader going over the list again does.
    std::vector<QAccessible::Id> rows;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < view->childCount(); ++i) {
            // Ids are kept, not pointers: an interface deleted with the dialog would leave a
            // dangling pointer, while its id can still be looked up and gives null.
            if (QAccessibleInterface* row = view->child(i)) rows.push_back(QAccessible::uniqueId(row));
        }
    }
    ASSERT_FALSE(rows.empty());
    dialog->reject();
    EXPECT_FALSE(QCoro::waitFor(choice).has_value());
    // The answer can arrive before the dialog object is deleted, so the deletion is awaited before
    // the ids are looked up.
    ASSERT_TRUE(waitUntil([&] { return !owner.findChild<QFileDialog*>(); }));
    for (QAccessible::Id id : rows) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

}  // namespace

// An open dialog answers only with a file: a named pipe or a link to one is
// refused in plain words, a link that leads nowhere cannot be opened, and
// the dialog stays open; a folder is opened as before.
TEST_F(FileChooserTest, AnOpenDialogAnswersOnlyWithAFile) {
    const std::filesystem::path folder = dataFolder() / "odd";
    std::filesystem::create_directories(folder / "inner");
    ASSERT_EQ(mkfifo((folder / "pipe.cfg").c_str(), 0600), 0);
    // gone.cfg is never created, so this link leads nowhere.
    std::filesystem::create_symlink(folder / "gone.cfg", folder / "dangling.cfg");
    std::filesystem::create_symlink(folder / "pipe.cfg", folder / "to-pipe.cfg");
    struct Case {
        const char* name;
        bool refused;
    };
    for (const Case c : {Case{"pipe.cfg", true}, Case{"to-pipe.cfg", true}, Case{"dangling.cfg", false},
                         Case{"inner", false}}) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.resize(390, 844);
        owner.show();
        pole::ui::FileRequest request;
        request.title = QStringLiteral("Install NORV.cfg");
        request.typeName = QStringLiteral("NORV configuration");
        request.patterns = {QStringLiteral("*.cfg")};
        request.folder = folder;
        auto chooser = pole::ui::dialogFileChooser();
        auto choice = chooser->choose(&owner, request);
        // Becomes null if the dialog is deleted, so the later checks fail instead of touching
        // freed memory.
        QPointer<QFileDialog> dialog = norv::test::waitForFileDialog(owner);
        ASSERT_TRUE(dialog);
        dialog->selectFile(QString::fromStdString((folder / c.name).string()));
        QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        open->click();
        QMessageBox* message = nullptr;
        if (c.refused) {
            EXPECT_TRUE(waitUntil([&] {
                message = dialog ? dialog->findChild<QMessageBox*>() : nullptr;
                return message && message->isVisible();
            }));
            if (message) {
                EXPECT_EQ(message->text().toStdString(), std::string(c.name) + " is not a file. Choose a file.");
                message->accept();
            }
        } else if (std::filesystem::is_directory(folder / c.name)) {
            // Only inner gets here: is_directory() follows dangling.cfg to nothing and returns
            // false, so for that case only the checks below apply.
            EXPECT_TRUE(waitUntil([&] { return dialog->directory().dirName() == QLatin1String(c.name); }));
        }
        if (!c.refused) {
            EXPECT_EQ(dialog ? dialog->findChild<QMessageBox*>() : nullptr, nullptr);
        }
        EXPECT_TRUE(dialog && dialog->isVisible());
        if (dialog) dialog->reject();
        const auto chosen = QCoro::waitFor(choice);
        // The streamed text is evaluated only when the check fails, which is when chosen holds a
        // path to print.
        EXPECT_FALSE(chosen.has_value()) << chosen->string();
    }
}
