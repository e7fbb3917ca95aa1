#include "ScreenTest.h"
#include "UI/ui/FileChooser.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QTreeView>
#include <QCoro/QCoroTask>

#include <filesystem>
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
    ASSERT_TRUE(waitUntil([&] { return details->model()->rowCount(details->rootIndex()) == 8; }));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(details);
    ASSERT_NE(view, nullptr);
    // Read twice, as a screen reader going over the list again does.
    std::vector<QAccessible::Id> rows;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < view->childCount(); ++i) {
            if (QAccessibleInterface* row = view->child(i)) rows.push_back(QAccessible::uniqueId(row));
        }
    }
    ASSERT_FALSE(rows.empty());
    dialog->reject();
    EXPECT_FALSE(QCoro::waitFor(choice).has_value());
    ASSERT_TRUE(waitUntil([&] { return !owner.findChild<QFileDialog*>(); }));
    for (QAccessible::Id id : rows) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

}  // namespace
