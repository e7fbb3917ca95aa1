#include "Configuration/Folders.h"
#include "ScreenTest.h"
#include "UI/KeypadEntry.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/TouchStyle.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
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
        pole::KeypadEntry entry;
        entry.title = QStringLiteral("Height");
        entry.decimals = 2;
        entry.validator = [](const std::string&) { return pole::KeypadVerdict::Acceptable; };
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

// Each kind of file dialog fits the window, frame and all, in the handheld
// window (also where the screen is too short for all of it) and the tablet
// one, and its buttons take a finger.
TEST_F(TouchSizesTest, TheFileDialogFitsTheWindow) {
    using Kind = pole::ui::FileRequest::Kind;
    struct Case {
        Kind kind;
        const char* title;
        const char* typeName;
        QStringList patterns;
        const char* proposedName;
    };
    const Case cases[] = {
        {Kind::Save, "Save report", "PDF document", {"*.pdf"}, "report.pdf"},
        {Kind::Open, "Select image", "JPG and PNG images", {"*.jpg", "*.jpeg", "*.png", "*.JPG", "*.JPEG", "*.PNG"}, ""},
        {Kind::Open, "Install NORV.cfg", "NORV configuration", {"*.cfg"}, ""},
        {Kind::Folder, "Choose the folder for NORV.cfg", "", {}, ""},
    };
    for (const QSize window : {QSize(390, 844), QSize(390, 740), QSize(1280, 800)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 in %2x%3").arg(c.title).arg(window.width()).arg(window.height()).toStdString());
            QWidget owner;
            owner.resize(window);
            owner.show();
            pole::ui::FileRequest request;
            request.kind = c.kind;
            request.title = QString::fromUtf8(c.title);
            request.typeName = QString::fromUtf8(c.typeName);
            request.patterns = c.patterns;
            request.folder = dataFolder();
            request.proposedName = QString::fromUtf8(c.proposedName);
            auto chooser = pole::ui::dialogFileChooser();
            auto choice = chooser->choose(&owner, request);
            QFileDialog* dialog = norv::test::waitForFileDialog(owner);
            ASSERT_NE(dialog, nullptr);
            // Under a window manager, once it has framed and placed the dialog.
            const auto inside = [&] { return owner.geometry().contains(dialog->frameGeometry()); };
            EXPECT_TRUE(waitUntil(inside)) << dialog->frameGeometry().left() << "," << dialog->frameGeometry().top() << " "
                                           << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height()
                                           << " at least " << dialog->minimumSizeHint().width() << "x"
                                           << dialog->minimumSizeHint().height();
            EXPECT_TRUE(waitUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
            norv::test::screenshot(QStringLiteral("chooser-%1-%2x%3")
                                       .arg(QString::fromUtf8(c.title).section(u' ', 0, 1))
                                       .arg(window.width())
                                       .arg(window.height()));
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                if (!button->isVisible()) continue;
                const QRect shown(button->mapTo(dialog, QPoint(0, 0)), button->size());
                EXPECT_TRUE(dialog->rect().contains(shown)) << button->text().toStdString() << " out of the dialog";
                if (qobject_cast<QPushButton*>(button)) {
                    EXPECT_GE(button->height(), 48) << button->text().toStdString();
                }
            }
            dialog->reject();
            EXPECT_FALSE(QCoro::waitFor(choice).has_value());
        }
    }
}

// A check box or radio button a finger high toggles from a tap anywhere on
// it (far from its box and text): the row kinds always, under the style
// sheets of the program's pages too, and the plain kinds under the
// application's style, where assistive technology also reports that whole
// area as the control.
TEST_F(TouchSizesTest, CheckBoxesTakeATapOnTheirWholeRow) {
    for (const bool sheet : {false, true}) {
        QWidget window;
        if (sheet) window.setStyleSheet(QStringLiteral("QWidget { background-color: #f0f6fc; }"));
        auto* layout = new QVBoxLayout(&window);
        std::vector<QAbstractButton*> boxes = {new pole::ui::RowCheckBox(QStringLiteral("IT")),
                                               new pole::ui::RowRadioButton(QStringLiteral("w/ PARTIAL"))};
        if (!sheet) {
            boxes.push_back(new QCheckBox(QStringLiteral("Include sync server")));
            boxes.push_back(new QRadioButton(QStringLiteral("Legacy")));
        }
        for (QAbstractButton* box : boxes) {
            box->setMinimumHeight(48);
            layout->addWidget(box);
        }
        window.resize(390, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QAbstractButton* box : boxes) {
            const std::string name = box->text().toStdString() + (sheet ? " with a style sheet" : "");
            if (!sheet) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                ASSERT_NE(accessible, nullptr) << name;
                EXPECT_GE(accessible->rect().height(), 48) << name;
                EXPECT_GE(accessible->rect().width(), box->width() - 1) << name;
            }
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() - 4));
            EXPECT_TRUE(box->isChecked()) << name;
        }
    }
}

}  // namespace
