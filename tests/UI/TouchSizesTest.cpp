#include "Configuration/Folders.h"
#include "ScreenTest.h"
#include "UI/KeypadEntry.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/TouchStyle.h"
#include "UI/ui/Widgets.h"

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

// A wide picture button as narrow as the handheld screens make it still
// shows a bar a finger can take, inside the button.
TEST_F(TouchSizesTest, WidePictureButtonsStayAFingerHigh) {
    const auto icons = pole::assetsDirectory() / "icons" / "handheld" / "optimized";
    struct Case {
        const char* image;
        int width;
        double maximumSize;
        bool enabled;
    };
    const Case cases[] = {
        {"copy last_001.png", 80, 80, true},  // COPY PREV and BACK of the pole screen
        {"back_001.png", 106, 96, true},      // BACK of FILE and SETTINGS
        {"camera.png", 102, 80, true},        // IMAGES of NOTES
        {"from file.png", 83, 80, true},      // the image source dialog
        {"cancel button.png", 83, 80, false},
        {"simple-continue.png", 300, 80, true},  // wide enough as it is
    };
    for (const Case& c : cases) {
        pole::ui::GraphicButton button(icons / c.image, QString::fromUtf8(c.image), c.maximumSize);
        button.setStyleSheet(QStringLiteral("background: white;"));
        button.setEnabled(c.enabled);
        button.resize(c.width, std::max(button.sizeHint().height(), 48));
        const QRect painted = norv::test::paintedBox(&button);
        EXPECT_GE(painted.height(), 48) << c.image << " at " << c.width;
        EXPECT_TRUE(button.rect().contains(painted)) << c.image << " at " << c.width;
        EXPECT_GT(painted.width(), painted.height()) << c.image << " at " << c.width;
    }
}

// Every key of the numeric keypad is a finger high, in a handheld window
// and in a short wide one.
TEST_F(TouchSizesTest, KeypadKeysTakeAFinger) {
    for (const QSize size : {QSize(390, 844), QSize(1280, 800), QSize(390, 600)}) {
        QWidget owner;
        owner.resize(size);
        owner.show();
        pole::ui::KeypadEntry entry;
        entry.title = QStringLiteral("Height");
        entry.decimals = 2;
        entry.validator = [](const std::string&) { return pole::ui::KeypadVerdict::Acceptable; };
        auto value = pole::ui::showNumericDialog(
            std::move(entry), &owner, [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); },
            [](const QString&) {});
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents();
        int keys = 0;
        for (QAbstractButton* key : dialog->findChildren<QAbstractButton*>()) {
            if (!key->isVisible()) continue;
            ++keys;
            EXPECT_GE(key->height(), 48) << key->accessibleName().toStdString() << " in " << size.width() << "x"
                                         << size.height();
        }
        EXPECT_GE(keys, 12);
        dialog->reject();
        QCoro::waitFor(value);
    }
}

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
