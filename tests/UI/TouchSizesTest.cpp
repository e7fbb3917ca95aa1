#include "ScreenTest.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/TouchStyle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QCoro/QCoroTask>

#include <memory>

namespace {

using norv::test::waitUntil;

class TouchSizesTest : public norv::test::ScreenTest {};

// Menu items, the items of a choice list's drop-down and list rows are tall
// enough for a finger; separators stay thin.
TEST_F(TouchSizesTest, MenuAndListItemsTakeAFinger) {
    pole::ui::TouchStyle style;
    QMenu menu;
    menu.setStyle(&style);
    QAction* method = menu.addAction(QStringLiteral("Visual"));
    QAction* separator = menu.addSeparator();
    menu.addAction(QStringLiteral("Sound && Bore"));
    EXPECT_GE(menu.actionGeometry(method).height(), 48);
    EXPECT_LT(menu.actionGeometry(separator).height(), 48);

    QComboBox list;
    list.setStyle(&style);
    list.addItems({QStringLiteral("20"), QStringLiteral("25")});
    list.resize(300, 48);
    list.show();
    list.showPopup();
    ASSERT_TRUE(waitUntil([&] { return list.view()->isVisible(); }));
    EXPECT_GE(list.view()->visualRect(list.model()->index(0, 0)).height(), 48);
    list.hidePopup();

    QListWidget rows;
    rows.setStyle(&style);
    rows.addItem(QStringLiteral("COM4"));
    rows.show();
    EXPECT_GE(rows.visualItemRect(rows.item(0)).height(), 48);
}

// The file dialog fits a handheld window and its buttons take a finger.
TEST_F(TouchSizesTest, TheFileDialogFitsTheWindow) {
    QWidget owner;
    owner.resize(390, 844);
    owner.show();
    pole::ui::FileRequest request;
    request.kind = pole::ui::FileRequest::Kind::Save;
    request.title = QStringLiteral("Save report");
    request.folder = dataFolder();
    request.proposedName = QStringLiteral("report.pdf");
    auto chooser = pole::ui::dialogFileChooser();
    auto choice = chooser->choose(&owner, request);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = owner.findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    QCoreApplication::processEvents();
    const QRect window = owner.geometry();
    const QRect box = dialog->frameGeometry();
    EXPECT_GE(box.left(), window.left());
    EXPECT_LE(box.right(), window.right()) << box.left() << "+" << box.width() << " in " << window.left() << "+"
                                           << window.width() << ", at least " << dialog->minimumSizeHint().width();
    EXPECT_GE(box.top(), window.top());
    EXPECT_LE(box.bottom(), window.bottom());
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !qobject_cast<QPushButton*>(button)) continue;
        EXPECT_GE(button->height(), 48) << button->text().toStdString();
    }
    dialog->reject();
    EXPECT_FALSE(QCoro::waitFor(choice).has_value());
}

}  // namespace
