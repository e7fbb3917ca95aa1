/*
 * Checks how the designer's controls look and behave in a real window: touch sizes at two window
 * widths, dialog widths, button colours, button rows, focus frames and what a click does. The
 * first test drives the whole designer through the fixture's helpers; the others build buttons and
 * dialogs directly from a DesignerControls that shares the fixture's window, host and presenter.
 * Looks are judged from style sheets or from pixels of a grabbed image, so a widget must have its
 * parent, size and focus before it is grabbed.
 */
#include "DesignerFixture.h"

#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "ScreenTest.h"
#include "TouchLayout.h"

#include <QColor>
#include <QGridLayout>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <cstdlib>
#include <vector>

#include <algorithm>

namespace norv::test::designer {
namespace {

using Color = pole::ui::DesignerControls::Color;

// The designer's controls over the test's window and presenter, alive while
// `owner` is.
class ControlsTest : public DesignerTest {
protected:
    ControlsTest()
        : controls(std::make_unique<pole::ui::DesignerControls>(
              host, window.get(), [this](ContentDialog& dialog) { return present(dialog); },
              [weak = std::weak_ptr<int>(owner)]() -> std::shared_ptr<const void> { return weak.lock(); },
              [] { return false; })) {}

    // Must stay declared before `controls`: members are initialised in this order, and the
    // constructor takes its weak pointer from `owner`. The lambda holds it only weakly, so
    // resetting `owner` makes the lock answer null.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::unique_ptr<pole::ui::DesignerControls> controls;
};

TEST_F(DesignerTest, ScreensFitHandheldAndTabletWidths) {
    // The fixture's constructor opened the library before this template existed, so the list can
    // offer it only after library() runs again in the loop.
    storeTemplate("A rather long template name for utility inspections in the northern district", "Inspection fee");
    auto* viewport = window->findChild<QScrollArea*>()->viewport();
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        window->setMinimumSize(0, 0);
        window->resize(size);
        // The window system may apply a resize later; measuring before it has arrived would check
        // the old layout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, waitMs));
        // Also leads back from the editor, which the previous size left open.
        designer->library();
        select(0);
        expectTouchLayout(host, viewport, window.get(), "library " + std::to_string(size.width()));
        norv::test::screenshot(QStringLiteral("library-%1x%2").arg(size.width()).arg(size.height()));
        QListWidget* list = templates();
        EXPECT_GE(list->visualItemRect(list->item(0)).height(), 48);
        click("Open");
        // The template beside the controls scrolls on its own.
        QScrollArea* controls = splitHalf("Design controls");
        ASSERT_NE(controls, nullptr);
        expectTouchLayout(controls->widget(), controls->viewport(), window.get(),
                          "editor " + std::to_string(size.width()));
    }
}

TEST_F(ControlsTest, DialogsAreSizedToTheWindow) {
    // The expected widths fit a margin with limits. A 1000 wide window gives 1000 - 24 = 976 for
    // the dialog and 1000 - 64 = 936 for its content. At 200 the same sums give 176 and 136, below
    // the expected 200 and 240; at 2000 the content stops at 1120 instead of 1936.
    const struct {
        int window;
        int dialog;
        int content;
    } cases[] = {{200, 200, 240}, {1000, 976, 936}, {2000, 1976, 1120}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.window);
        window->setMinimumWidth(0);
        window->resize(row.window, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == row.window; }, waitMs));
        const pole::ui::ScopedDialog dialog = controls->styleDialog("Sized");
        EXPECT_EQ(norv::test::titleOf(dialog.get()), "Sized");
        EXPECT_EQ(dialog->maximumWidth(), row.dialog);
        auto* content = new QWidget;
        pole::ui::DesignerControls::setDialogContent(*dialog, content);
        EXPECT_EQ(content->maximumWidth(), row.content);
    }
}

TEST_F(ControlsTest, ActionButtonsTakeTheirColourAndRowsShareTheWidth) {
    QWidget* panel = pole::ui::stackPanel(0);
    int clicks = 0;
    // A null `fill` stands for no style sheet at all. The last row casts 7, which is none of the
    // named colours used here, and expects the same fill as red.
    const struct {
        Color color;
        const char* fill;
    } cases[] = {{Color::Plain, nullptr},
                 {Color::Blue, "#0067C0"},
                 {Color::Green, "#147337"},
                 {Color::Red, "#BE0000"},
                 {static_cast<Color>(7), "#BE0000"}};
    std::vector<QPushButton*> buttons;
    for (const auto& row : cases) {
        QPushButton* button = controls->action("Go", [&clicks] { ++clicks; }, row.color);
        EXPECT_EQ(button->accessibleName(), "Go");
        EXPECT_GE(button->minimumHeight(), 48);
        if (row.fill) {
            EXPECT_TRUE(button->styleSheet().contains(QString::fromLatin1(row.fill))) << row.fill;
        } else {
            EXPECT_TRUE(button->styleSheet().isEmpty()) << "a plain button keeps the default look";
        }
        buttons.push_back(button);
    }
    pole::ui::DesignerControls::buttonRow(panel, buttons);
    pole::ui::DesignerControls::buttonRow(panel, {});
    ASSERT_EQ(panel->layout()->count(), 2) << "an empty row is still appended";
    auto* grid = qobject_cast<QGridLayout*>(panel->layout()->itemAt(0)->widget()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 6);
    // Five is the number of rows in `cases`, so a new colour there needs this bound raised too.
    // Equal stretch in each column is what shares out the width.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(grid->itemAtPosition(0, i)->widget(), buttons[static_cast<std::size_t>(i)]);
        EXPECT_EQ(grid->columnStretch(i), 1);
    }

    buttons[0]->click();
    EXPECT_EQ(clicks, 1);
    // The handler's exception must not leave click(); its text is expected in a dialog shown
    // through the fixture's presenter.
    QPushButton* failing = controls->action("Fail", [] { throw std::runtime_error("Maximum 100 invoice items."); },
                                            Color::Blue);
    failing->click();
    ContentDialog* dialog = waitForDialog("Invoice designer");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(shownText(dialog, "Maximum 100 invoice items."), nullptr);

    // After the designer is gone a click reaches nothing.
    dialog->reject();
    waitForNoDialog();
    // The buttons belong to `panel` by now and so outlive the controls. The click below still
    // fires, but must find the owner gone and leave the count at 1.
    owner.reset();
    controls.reset();
    buttons[0]->click();
    EXPECT_EQ(clicks, 1);
    // The panel has no parent to delete it; the buttons in its row go with it.
    delete panel;
}

// A disabled coloured button keeps a caption that stands out from its faded
// fill on the window's light background.
TEST_F(ControlsTest, DisabledColouredButtonsKeepALegibleCaption) {
    for (const Color color : {Color::Blue, Color::Green, Color::Red}) {
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        backdrop.setPalette(palette);
        backdrop.resize(300, 48);
        QPushButton* button = controls->action("CREATE INVOICE", [] {}, color);
        // The button becomes a child of the local backdrop, which deletes it at the end of each
        // pass.
        button->setParent(&backdrop);
        button->setEnabled(false);
        button->setGeometry(0, 0, 300, 48);
        const QImage image = backdrop.grab().toImage();
        // A point near the left edge at half height serves as the plain fill that every pixel is
        // compared with.
        const int fill = QColor(image.pixel(6, image.height() / 2)).lightness();
        int contrasting = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Lightness runs from 0 to 255 and the difference counts both ways: over a fill of
                // 180, a pixel counts at 90 or darker, while white, only 75 away, does not.
                if (std::abs(QColor(image.pixel(x, y)).lightness() - fill) >= 90) ++contrasting;
            }
        }
        EXPECT_GE(contrasting, 40) << "the caption hardly differs from the fill of colour " << static_cast<int>(color);
    }
}

// The focus frame on a coloured button, and on a dialog's primary button,
// is black, whatever the colour of the caption.
TEST_F(ControlsTest, FocusedColouredButtonsAreFramedInBlack) {
    // A widget has keyboard focus only in the active window, so hasFocus() would fail without
    // this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Reads the two outermost pixels at the middle of the left edge and one at the middle of the
    // top edge, so a frame one pixel thick on the left fails. The lambda returns a value, which
    // rules out ASSERT macros in it.
    const auto frameOf = [](QPushButton* button) {
        button->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(button->hasFocus());
        const QImage image = button->grab().toImage();
        return std::vector<QColor>{QColor(image.pixel(0, image.height() / 2)), QColor(image.pixel(1, image.height() / 2)),
                                   QColor(image.pixel(image.width() / 2, 0))};
    };
    for (const Color color : {Color::Blue, Color::Green, Color::Red}) {
        SCOPED_TRACE(static_cast<int>(color));
        QPushButton* button = controls->action("Go", [] {}, color);
        button->setParent(host);
        host->layout()->addWidget(button);
        // A child added to a window already on screen stays hidden until shown, and a hidden
        // button can't take the focus.
        button->show();
        for (const QColor& pixel : frameOf(button)) EXPECT_EQ(pixel.name().toStdString(), "#000000");
        delete button;
    }
    pole::ui::ScopedDialog dialog = controls->styleDialog("Framed");
    dialog->setPrimaryButtonText("ACCEPT");
    dialog->setCloseButtonText("CANCEL");
    // open() returns at once, unlike exec(), so the test can go on to focus the button and grab
    // it.
    dialog->open();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, waitMs));
    for (const QColor& pixel : frameOf(dialog->primaryButton()))
        EXPECT_EQ(pixel.name().toStdString(), "#000000") << "the dialog's primary button";
    dialog->reject();
}

}  // namespace
}  // namespace norv::test::designer
