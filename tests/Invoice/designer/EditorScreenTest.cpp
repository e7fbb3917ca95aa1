/*
 * Screen tests of the template editor, driven through a real window with clicks and typed text.
 * The fixture opens a template with a chosen number of fixed fees, and the tests then read the
 * state line, the buttons, the range boxes and the page status. The split view is also tested by
 * itself, on both sides of the width where it changes from side by side to stacked. Page drawing,
 * window sizes and dialogs settle through Qt's event loop, so the tests wait for or process events
 * before they read the screen.
 */
#include "DesignerFixture.h"
#include "ScreenTest.h"

#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/SplitView.h"
#include "TouchLayout.h"
#include "documents/InvoiceFixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace norv::test::designer {
namespace {

using pole::ui::PdfPreviewPane;
using pole::ui::SplitView;

class EditorScreenTest : public DesignerTest {
protected:
    void openWithItems(int count) {
        pole::invoice::rules::Design design;
        design.id = pole::invoice::newId();
        design.label = "Northern district rates";
        design.items = fixedFees(count, "Travel and standby, day ", 4500);
        ASSERT_TRUE(designer->open(design, false));
    }
    // A minimum size set earlier would keep the window from shrinking to 390 wide, so it is lifted
    // first. The window system may apply a new size later, hence the wait.
    void resize(QSize size) {
        window->setMinimumSize(0, 0);
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, waitMs));
    }
    PdfPreviewPane* pane() { return pdfPane(); }
    bool waitForPage(const QString& status) {
        // The pane is looked up on each poll, because a redraw can replace it; while there is none
        // the wait goes on.
        return driving::waitUntil([&] { return pane() && norv::test::paneStatus(pane()) == status; });
    }
};

TEST(SplitViewTest, ArrangementsOnEitherSideOfTheBreakWidth) {
    // 900 is the narrowest width with the halves side by side; at 899 they are stacked. The
    // template-first order gives the pane two thirds, the controls-first order one half, whichever
    // way the halves are laid out.
    const struct {
        bool templateFirst;
        int width;
        bool paneFirst;  // the pane left of (or above) the controls
        bool sideBySide;
        double paneShare;  // of the width (side by side) or height
    } cases[] = {
        {true, 900, true, true, 2.0 / 3}, {true, 899, true, false, 2.0 / 3},
        {false, 900, false, true, 0.5},   {false, 899, false, false, 0.5},
        {true, 1280, true, true, 2.0 / 3}, {false, 390, false, false, 0.5},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + (row.templateFirst ? " template first" : " controls first"));
        auto* controls = new QWidget;
        auto* pane = new QWidget;
        SplitView split(controls, pane, row.templateFirst);
        split.resize(row.width, 900);
        split.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
        QCoreApplication::processEvents();
        QScrollArea* paneHalf = named<QScrollArea>(&split, "Invoice pane");
        QScrollArea* controlsHalf = named<QScrollArea>(&split, "Design controls");
        ASSERT_NE(paneHalf, nullptr);
        ASSERT_NE(controlsHalf, nullptr);
        const QRect paneArea = paneHalf->geometry();
        const QRect controlsArea = controlsHalf->geometry();
        // Side by side means the same top and different left edges; stacked halves share the left
        // edge and differ in their tops.
        EXPECT_EQ(paneArea.top() == controlsArea.top() && paneArea.left() != controlsArea.left(), row.sideBySide);
        if (row.sideBySide) {
            EXPECT_EQ(paneArea.top(), controlsArea.top());
            EXPECT_EQ(paneArea.left() < controlsArea.left(), row.paneFirst);
            // The share is taken of both halves together, so a gap between them does not count.
            // Two thirds passes from about 0.647 to 0.687.
            const double share = double(paneArea.width()) / (paneArea.width() + controlsArea.width());
            EXPECT_NEAR(share, row.paneShare, 0.02);
        } else {
            EXPECT_EQ(paneArea.left(), controlsArea.left());
            EXPECT_EQ(paneArea.width(), row.width);
            EXPECT_EQ(paneArea.top() < controlsArea.top(), row.paneFirst);
            const double share = double(paneArea.height()) / (paneArea.height() + controlsArea.height());
            EXPECT_NEAR(share, row.paneShare, 0.02);
        }
    }
}

// The controls are named, touch-sized and unclipped at both window sizes;
// the template page spans its view's width, its line controls on its lines,
// and the view stays where it was when an edit redraws the screen.
TEST_F(EditorScreenTest, FitsHandheldAndTabletWindows) {
    // Fourteen items fill one page of twelve and leave two for the second, which gives "Page 1 of
    // 2" and 12 x 3 = 36 line controls on the page shown.
    openWithItems(14);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(name);
        resize(size);
        click("Items");
        ASSERT_TRUE(waitForPage("Page 1 of 2"));
        SplitView* view = shownSplit();
        ASSERT_NE(view, nullptr);
        // 764 for the handheld and 720 for the tablet; neither window is low enough for the least
        // height of 420 to apply.
        EXPECT_EQ(view->height(), std::max(size.height() - 80, 420));
        QScrollArea* controls = splitHalf("Design controls");
        QScrollArea* pageHalf = splitHalf("Invoice pane");
        ASSERT_NE(controls, nullptr);
        ASSERT_NE(pageHalf, nullptr);
        EXPECT_EQ(pageHalf->geometry().top() == controls->geometry().top(), size.width() == 1280)
            << "side by side only on the tablet";
        expectTouchLayout(controls->widget(), controls->viewport(), window.get(), name);

        QWidget* overlay = pane()->overlay();
        ASSERT_NE(overlay, nullptr);
        const auto lineControls = overlay->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(lineControls.size(), 36) << "three per item on a full page";
        auto* page = pane()->findChild<QScrollArea*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(overlay->width(), page->viewport()->width());
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "nothing of the page's width is out of view";
        const QRect onPage = overlay->rect();
        for (QPushButton* control : lineControls) {
            EXPECT_TRUE(onPage.contains(control->geometry())) << control->accessibleName().toStdString();
            EXPECT_FALSE(control->accessibleName().isEmpty());
        }
        // Half way down, so that a redraw falling back to the top would be noticed.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        const int scrolled = page->verticalScrollBar()->value();
        click("Items");
        ASSERT_TRUE(waitForPage("Page 1 of 2"));
        // The click may have replaced the page view, so it is looked up again instead of using the
        // earlier pointer.
        auto* again = pane()->findChild<QScrollArea*>();
        ASSERT_NE(again, nullptr);
        EXPECT_NEAR(again->verticalScrollBar()->value(), scrolled, 2) << "the redrawn page is where it was";
        for (const QString& pageName : {QStringLiteral("Previous page"), QStringLiteral("Next page")}) {
            QPushButton* button = pageButton(pageName);
            ASSERT_NE(button, nullptr) << pageName.toStdString();
            EXPECT_GE(button->height(), 48);
        }
        norv::test::screenshot(QString::fromStdString("editor-" + name));
        if (size == QSize(390, 844)) {
            // Narrow: the template above, the controls under it.
            EXPECT_LT(pageHalf->geometry().top(), controls->geometry().top());
        }
    }
}

TEST_F(EditorScreenTest, StateLineSectionsAndCommands) {
    openWithItems(0);
    EXPECT_EQ(stateLine(), "Draft");
    EXPECT_FALSE(enabled("Publish")) << "nothing to publish without items";
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_FALSE(enabled("Redo"));
    EXPECT_TRUE(shownText(window.get(),
                          "Sample invoice: inspection quantities are zero until you calculate a real invoice."));

    click("Range");
    EXPECT_NE(named<QLineEdit>(window.get(), "Job Number (blank = all)"), nullptr);
    EXPECT_EQ(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    click("Items");
    EXPECT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    EXPECT_FALSE(enabled("Undo")) << "switching sections is no edit";
    EXPECT_EQ(stateLine(), "Draft");
    EXPECT_FALSE(designer->holdsClose());

    addItem("Trip charge");
    EXPECT_EQ(stateLine(), "Unsaved");
    EXPECT_TRUE(enabled("Publish"));
    click("Undo");
    // The undo redraws the screen, so the list is looked up anew, and the check stops the test
    // before a null list is used.
    ASSERT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    EXPECT_EQ(named<QListWidget>(window.get(), "Invoice items")->count(), 0);
    EXPECT_TRUE(enabled("Redo"));
    EXPECT_EQ(stateLine(), "Unsaved") << "an undo is an unsaved change too";

    // A formula the sample cannot work out says why, once.
    pole::invoice::rules::Design averaging = fixtureDesign(true);
    averaging.items[0].reducer = "formula";
    averaging.items[0].expression = "avg(height)";
    ASSERT_TRUE(designer->open(averaging, false));
    QCoreApplication::processEvents();
    QStringList warnings;
    QStringList shown;
    for (QLabel* line : window->findChildren<QLabel*>()) {
        // Labels that are not shown could belong to a screen left before, so their text does not
        // count.
        if (!line->isVisible()) continue;
        shown << line->text();
        if (line->text().startsWith("Formula sample unavailable; inspection-driven amounts are zero. "))
            warnings << line->text();
    }
    // Joining the matches checks the wording and the number at once: a second warning would add a
    // "|" and a second copy, and none would give an empty text.
    EXPECT_EQ(warnings.join("|").toStdString(),
              "Formula sample unavailable; inspection-driven amounts are zero. avg(height) has no entered values.")
        << shown.join(" | ").toStdString();
}

TEST_F(EditorScreenTest, RecordRangeIsAppliedAsOneCheckedEdit) {
    openWithItems(1);
    click("Range");
    const auto fill = [this](const QString& caption, const QString& value) {
        QLineEdit* box = named<QLineEdit>(window.get(), caption);
        ASSERT_NE(box, nullptr);
        retype(box, value);
    };
    // From 1 April through 1 March runs backwards, so the whole range is refused.
    fill("Inspection Date from (YYYY-MM-DD, optional)", "2024-04-01");
    fill("Inspection Date through (YYYY-MM-DD, optional)", "2024-03-01");
    click("Apply range");
    ContentDialog* refusal = waitForDialog("Invoice designer");
    ASSERT_NE(refusal, nullptr);
    refusal->reject();
    waitForNoDialog();
    EXPECT_FALSE(enabled("Undo")) << "a refused range records nothing";

    fill("Job Number (blank = all)", "  J-7 ");
    // The through date is still the 2024-03-01 typed before the refusal. Both ends are now the
    // same day, which is accepted, and the spaces around the job number are trimmed.
    fill("Inspection Date from (YYYY-MM-DD, optional)", "2024-03-01");
    click("Apply range");
    EXPECT_NE(named<QLineEdit>(window.get(), "Job Number (blank = all)"), nullptr) << "the range stays shown";
    EXPECT_EQ(undoSteps(), 1u);
    // Shown again from the template.
    click("Items");
    click("Range");
    const auto shown = [this](const QString& caption) {
        QLineEdit* box = named<QLineEdit>(window.get(), caption);
        return box ? box->text() : QStringLiteral("(no box)");
    };
    EXPECT_EQ(shown("Job Number (blank = all)"), "J-7");
    EXPECT_EQ(shown("Inspection Date from (YYYY-MM-DD, optional)"), "2024-03-01");
    EXPECT_EQ(shown("Inspection Date through (YYYY-MM-DD, optional)"), "2024-03-01");
    click("Apply range");
    EXPECT_EQ(undoSteps(), 2u) << "unchanged values are still an edit";
}

// The page buttons are the designer's actions: while it is busy (the final
// invoice waits in its save dialog) they do nothing.
TEST_F(EditorScreenTest, PageButtonsWaitWhileTheDesignerIsBusy) {
    holdFinalInvoice(14);
    ASSERT_TRUE(waitForPage("Page 1 of 2"));
    QTest::mouseClick(pageButton("Next page"), Qt::LeftButton);
    // A page asked for is drawn from the posted events.
    QCoreApplication::processEvents();
    // No new page is expected, so there is nothing to wait for; the rounds give a click that was
    // accepted after all the time to draw.
    QCoreApplication::processEvents();
    EXPECT_EQ(norv::test::paneStatus(pane()), "Page 1 of 2");
    releaseFinalInvoice();
    // The same click works after the release, so the first one was ignored because the designer
    // was busy and not because there was no next page.
    QTest::mouseClick(pageButton("Next page"), Qt::LeftButton);
    EXPECT_TRUE(waitForPage("Page 2 of 2"));
}

}  // namespace
}  // namespace norv::test::designer
