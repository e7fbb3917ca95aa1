/*
 * These tests drive the drawing viewer that opens from the main construction dialog. SetUp fills a
 * folder with single-colour images, openViewer starts a workflow and clicks through to the viewer,
 * and ViewerView collects the widgets to check. Because each image has one colour, the centre
 * pixel of the picture tells which drawing is displayed. Tests end by leaving the dialogs and
 * waiting for the workflow's result, then compare it or the recorded saves where the outcome
 * matters. Most use the real background loader and wait for the picture; one uses gates to fix the
 * order in which loads finish.
 */
#include "ConstructionTestSupport.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace norv::test;
using pole::ConstructionEntry;

const QString viewerTitle = QStringLiteral("Construction Drawings");
const QString helpName = QStringLiteral("Construction additional information");
const QColor red(200, 0, 0), green(0, 160, 0), blue(0, 0, 200), grey(90, 90, 90);

// The picture and lines of the open viewer.
struct ViewerView {
    // The pointers belong to the dialog and hold for as long as it exists; a reopened viewer needs
    // a new find(). A widget that was not found stays null, which complete() reports.
    pole::ui::ContentDialog* dialog = nullptr;
    QAbstractButton* picture = nullptr;
    QAbstractButton* previous = nullptr;
    QAbstractButton* next = nullptr;
    QLabel* caption = nullptr;
    QLabel* message = nullptr;

    static ViewerView find() {
        ViewerView view;
        view.dialog = dialogTitled(viewerTitle);
        if (!view.dialog) return view;
        for (QAbstractButton* button : view.dialog->findChildren<QAbstractButton*>()) {
            const QString name = button->accessibleName();
            if (name == "Previous drawing") view.previous = button;
            if (name == "Next drawing") view.next = button;
            // The picture's accessible name changes with its state, "Select construction A1" for a
            // loaded A1 for instance, so both forms are accepted.
            if (name.startsWith("Select construction") || name == "Construction drawing") view.picture = button;
        }
        view.caption = labelIn(view.dialog, "caption");
        view.message = labelIn(view.dialog, "message");
        return view;
    }
    bool complete() const { return dialog && picture && previous && next && caption && message; }
};

class ConstructionViewerTest : public ConstructionTest {
protected:
    // The names probe the listing: A2.PNG has an upper-case extension, a10 a lower-case family
    // letter, and a10 must follow A2 by number although plain text order would differ. A1.jpg and
    // the directory A5.png must not turn up as pages. The A1.jpg is grey, so showing it in place
    // of the red A1.png would be noticed.
    void SetUp() override {
        std::filesystem::create_directories(constructions());
        writeDrawing(constructions() / "A1.png", red);
        writeDrawing(constructions() / "A2.PNG", green);
        writeDrawing(constructions() / "a10.png", blue);
        writeDrawing(constructions() / "B1.png", grey);
        writeDrawing(constructions() / "A1.jpg", grey);
        std::filesystem::create_directory(constructions() / "A5.png");
    }

    // Starts the workflow and opens the viewer from the main dialog.
    ViewerView openViewer(std::shared_ptr<std::optional<bool>>& result, ConstructionEntry entry = {}) {
        // The workflow is also kept in the fixture, and a second call replaces it. The entry is
        // moved from, so it must not be used after this.
        flow = workflow(std::move(entry));
        result = start(flow);
        if (!click(mainTitle, helpName)) ADD_FAILURE() << "no help button";
        return ViewerView::find();
    }

    std::shared_ptr<pole::ui::ConstructionWorkflow> flow;
};

TEST_F(ConstructionViewerTest, PagesThroughAFamilyAndSavesThePickedDrawing) {
    std::shared_ptr<std::optional<bool>> result;
    // Starts with B2 already chosen, so that the final save shows whether the pick is added to the
    // selection or replaces it.
    ViewerView view = openViewer(result, {{"B2"}, "", false});
    ASSERT_TRUE(view.complete());
    EXPECT_EQ(view.message->text(), "Select A, B, or C to view the installed drawings.");
    EXPECT_FALSE(view.picture->isEnabled());
    EXPECT_FALSE(view.previous->isEnabled());
    EXPECT_FALSE(view.next->isEnabled());
    EXPECT_EQ(view.picture->height(), 360);  // 844 high window: 844 - 340, at most 360

    struct Step {
        const char* press;
        const char* caption;
        QColor colour;
        bool previous, next;
    };
    // Family A has three pages in the order A1, A2, a10, so the previous button is off on the
    // first and the next button off on the last. B has a single page with both off. Going back to
    // A starts at A1 again and not at the page last seen.
    const Step steps[] = {
        {"A", "A1", red, false, true},
        {"Next drawing", "A2", green, true, true},
        {"Next drawing", "a10", blue, true, false},
        {"Previous drawing", "A2", green, true, true},
        {"B", "B1", grey, false, false},
        {"A", "A1", red, false, true},
        {"Next drawing", "A2", green, true, true},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(click(viewerTitle, step.press)) << step.press;
        // Caption and message must be right straight after the click, while the image itself
        // arrives later from the background; hence the wait before looking at the colour.
        EXPECT_EQ(view.caption->text(), step.caption);
        EXPECT_EQ(view.message->text(), "");
        ASSERT_TRUE(waitUntil([&] { return view.picture->isEnabled(); })) << step.caption;
        EXPECT_EQ(centreColour(view.picture), step.colour) << step.caption;
        EXPECT_EQ(view.picture->accessibleName(), QStringLiteral("Select construction ") + step.caption);
        EXPECT_EQ(view.previous->isEnabled(), step.previous) << step.caption;
        EXPECT_EQ(view.next->isEnabled(), step.next) << step.caption;
    }

    // No file belongs to family C. The page of A2 must be emptied and its buttons switched off, so
    // that the earlier drawing cannot be picked by mistake.
    ASSERT_TRUE(click(viewerTitle, "C"));
    EXPECT_EQ(view.caption->text(), "");
    EXPECT_EQ(view.message->text(), "No drawings installed for this family.");
    EXPECT_FALSE(view.picture->isEnabled());
    EXPECT_FALSE(view.previous->isEnabled());
    EXPECT_FALSE(view.next->isEnabled());

    ASSERT_TRUE(click(viewerTitle, "A"));
    // The pages are turned without waiting for A1 and A2 to load. The enabled picture waited for
    // below must belong to a10, which the click by its full name confirms.
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    ASSERT_TRUE(waitUntil([&] { return view.picture->isEnabled(); }));
    // The picked drawing is added and saved at once, in the file's letter case.
    ASSERT_TRUE(click(viewerTitle, "Select construction a10"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    // The pick is appended to the B2 the workflow started with, giving B2, a10, and the save
    // happens without a press of "Accept".
    EXPECT_EQ(saved, (std::vector<ConstructionEntry>{{{"B2", "a10"}, "", false}}));
}

TEST_F(ConstructionViewerTest, StaleAndClosedLoadsChangeNothing) {
    GatedLoader gates;
    // Must be set before openViewer, since workflow() hands the loader over when it builds the
    // workflow.
    loader = gates.loader();
    std::shared_ptr<std::optional<bool>> result;
    ViewerView view = openViewer(result);
    ASSERT_TRUE(view.complete());

    ASSERT_TRUE(click(viewerTitle, "A"));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    EXPECT_EQ(view.caption->text(), "A2");
    // The load of A2 is still held at its gate. Until an image arrives the picture must stay
    // disabled, even though the caption has moved on already.
    EXPECT_FALSE(view.picture->isEnabled());
    EXPECT_EQ(gates.begun("A1.png"), 1);
    EXPECT_EQ(gates.begun("A2.PNG"), 1);

    // The later page's load finishes first; the earlier one, finishing
    // last, is dropped.
    gates.complete("A2.PNG", green);
    // No wait is needed here: complete() resumes the load inline on this thread, and the viewer
    // has taken the image by the time it returns.
    EXPECT_TRUE(view.picture->isEnabled());
    EXPECT_EQ(centreColour(view.picture), green);
    gates.complete("A1.png", red);
    EXPECT_EQ(centreColour(view.picture), green);
    EXPECT_EQ(view.caption->text(), "A2");
    EXPECT_TRUE(view.picture->isEnabled());

    // A failed load is reported, and the picture cannot be chosen.
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    // An invalid colour makes the gated load throw; the viewer shows the exception's text after
    // its own prefix.
    gates.complete("a10.png", QColor());
    EXPECT_EQ(view.message->text(), "Drawing unavailable: Gate closed without an image.");
    EXPECT_FALSE(view.picture->isEnabled());

    // A load still running when the viewer closes touches nothing.
    ASSERT_TRUE(click(viewerTitle, "Previous drawing"));
    // Going back to A2 begins a second load, so the image from the first visit is not reused. That
    // leaves one load pending for the close that follows.
    EXPECT_EQ(gates.begun("A2.PNG"), 2);
    ASSERT_TRUE(click(viewerTitle, "Cancel"));
    pole::ui::ContentDialog* main = dialogTitled(mainTitle);
    ASSERT_TRUE(main);
    gates.complete("A2.PNG", green);
    // The load finishes after its viewer has closed. It must neither bring up a dialog nor leave a
    // message in the main one.
    EXPECT_EQ(openDialog(), main);
    EXPECT_FALSE(labelIn(main, "message")->isVisible());
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    EXPECT_TRUE(saved.empty());
}

// A code list is comma-separated: a drawing whose name holds a comma is
// shown as not choosable, and nothing of it is stored.
TEST_F(ConstructionViewerTest, ADrawingNameWithACommaCannotBeChosen) {
    // With a10 gone, the pages of family A are A1, A2 and "A3,4", so two presses of "Next drawing"
    // reach the name with the comma.
    std::filesystem::remove(constructions() / "a10.png");
    writeDrawing(constructions() / "A3,4.png", blue);
    std::shared_ptr<std::optional<bool>> result;
    ViewerView view = openViewer(result);
    ASSERT_TRUE(view.complete());
    ASSERT_TRUE(click(viewerTitle, "A"));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    EXPECT_EQ(view.caption->text(), "A3,4");
    EXPECT_EQ(view.message->text(), "This drawing cannot be chosen: its file name holds a comma, which a "
                                    "construction code cannot. Rename the file without the comma.");
    EXPECT_FALSE(view.picture->isEnabled());
    // Sent straight to the widget, because click() looks for an enabled button and would give up
    // here. The viewer must remain the open dialog.
    QTest::mouseClick(view.picture, Qt::LeftButton);
    EXPECT_EQ(openDialog(), view.dialog);

    QTest::keyClick(view.dialog, Qt::Key_Escape);
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConstructionViewerTest, UnreadableDrawingAndFailedListing) {
    // Named like an image but holding plain text, this file is listed as the third page, between
    // A2 and a10, and fails when it is read.
    norv::test::writeFile(constructions() / "A3.png", "not a picture");
    std::shared_ptr<std::optional<bool>> result;
    ViewerView view = openViewer(result);
    ASSERT_TRUE(view.complete());

    ASSERT_TRUE(click(viewerTitle, "A"));
    ASSERT_TRUE(waitUntil([&] { return view.picture->isEnabled(); }));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    ASSERT_TRUE(click(viewerTitle, "Next drawing"));
    EXPECT_EQ(view.caption->text(), "A3");
    ASSERT_TRUE(waitUntil([&] { return view.message->text().startsWith("Drawing unavailable: "); }));
    // The reason comes from outside the test, so its wording is left open; it just must not be
    // empty.
    EXPECT_GT(view.message->text().size(), QString("Drawing unavailable: ").size());
    EXPECT_FALSE(view.picture->isEnabled());

    // A failed page must not block the others: going back to A2 loads it again and makes it
    // choosable.
    ASSERT_TRUE(click(viewerTitle, "Previous drawing"));
    ASSERT_TRUE(waitUntil([&] { return view.picture->isEnabled(); }));
    EXPECT_EQ(centreColour(view.picture), green);

    // The folder turns into a file: the listing fails, the page stays, and
    // its picture can no longer be chosen.
    std::filesystem::rename(constructions(), programFolder() / "moved");
    norv::test::writeFile(constructions(), "not a folder");
    ASSERT_TRUE(click(viewerTitle, "B"));
    // The message must name the path that could not be listed; the rest of its wording is left
    // open.
    EXPECT_TRUE(view.message->text().contains("constructions")) << view.message->text().toStdString();
    EXPECT_EQ(view.caption->text(), "A2");
    EXPECT_EQ(centreColour(view.picture), green);
    // The button still looks enabled, so it takes a real click to show that the choice is refused
    // and the viewer stays open.
    ASSERT_TRUE(view.picture->isEnabled());
    QTest::mouseClick(view.picture, Qt::LeftButton);
    EXPECT_EQ(openDialog(), view.dialog);

    QTest::keyClick(view.dialog, Qt::Key_Escape);
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConstructionViewerTest, PictureHeightFollowsTheWindow) {
    struct Case {
        int windowHeight;
        int pictureHeight;
    };
    // The height is the window's height minus 340, held between 120 and 360. 600 gives 260; 400
    // would give 60 and is raised to 120; 800 would give 460 and is cut to 360. 460 lands exactly
    // on the lower limit, and 699 gives 359, one below the upper one.
    for (const Case c : {Case{600, 260}, Case{400, 120}, Case{800, 360}, Case{460, 120}, Case{699, 359}}) {
        window.resize(390, c.windowHeight);
        // A resize can take effect late on some window systems, and the viewer must not open
        // before the window has its new height.
        ASSERT_TRUE(waitUntil([&] { return window.height() == c.windowHeight; }));
        std::shared_ptr<std::optional<bool>> result;
        ViewerView view = openViewer(result);
        ASSERT_TRUE(view.complete());
        EXPECT_EQ(view.picture->height(), c.pictureHeight) << c.windowHeight;
        ASSERT_TRUE(click(viewerTitle, "Cancel"));
        ASSERT_TRUE(click(mainTitle, "Cancel"));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    }
}

TEST_F(ConstructionViewerTest, AdvancedOpensTheReferenceDocument) {
    const std::filesystem::path document = constructions() / pole::ui::constructionReferenceName;
    struct Case {
        const char* name;
        bool present, launches;
        QString message;
    };
    // With the document missing, the opener would succeed but must not be called. In the second
    // case it is called and refuses; in the third it succeeds and no message is shown.
    const Case cases[] = {
        {"missing", false, true, "Construction PDF unavailable: No such file or directory"},
        {"no viewer", true, false, "No default PDF viewer could open the construction reference."},
        {"opened", true, true, ""},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote. Removing a file that does not exist is not an error
        // for std::filesystem::remove.
        std::filesystem::remove(document);
        if (c.present) norv::test::writeFile(document, "%PDF-1.4\n");
        // Replaced before openViewer, which passes the current opener to the new workflow. A fresh
        // one also starts with an empty list of opened paths.
        opener = std::make_shared<FakeDocumentOpener>(c.launches);
        std::shared_ptr<std::optional<bool>> result;
        ViewerView view = openViewer(result);
        ASSERT_TRUE(view.complete()) << c.name;
        ASSERT_TRUE(click(viewerTitle, "Advanced")) << c.name;

        // The main dialog comes back, now and later, with the failure.
        for (int showing = 0; showing < 2; ++showing) {
            pole::ui::ContentDialog* main = dialogTitled(mainTitle);
            ASSERT_TRUE(main) << c.name;
            QLabel* message = labelIn(main, "message");
            EXPECT_EQ(message->text(), c.message) << c.name;
            EXPECT_EQ(message->isVisible(), !c.message.isEmpty()) << c.name;
            // A trip to the keypad and back brings the main dialog up a second time, and the
            // second pass expects the same message there. A refused save differs: its message is
            // gone after such a trip.
            if (showing == 0) {
                ASSERT_TRUE(click(mainTitle, "A"));
                ASSERT_TRUE(click("A Construction", "Cancel"));
            }
        }
        EXPECT_EQ(opener->opened, c.present ? std::vector<std::filesystem::path>{document}
                                            : std::vector<std::filesystem::path>{})
            << c.name;
        ASSERT_TRUE(click(mainTitle, "Cancel"));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    }
}

TEST_F(ConstructionViewerTest, EscapeAndFailedSaveReturnToTheMainDialog) {
    saveSucceeds = false;
    std::shared_ptr<std::optional<bool>> result;
    ViewerView view = openViewer(result);
    ASSERT_TRUE(view.complete());
    // Escape closes the viewer without choosing, so the main dialog returns and nothing reaches
    // the save callback.
    QTest::keyClick(view.dialog, Qt::Key_Escape);
    ASSERT_TRUE(dialogTitled(mainTitle));
    EXPECT_TRUE(saved.empty());

    ASSERT_TRUE(click(mainTitle, helpName));
    // The viewer was opened anew, so the widgets found in the first one must not be used any more.
    view = ViewerView::find();
    ASSERT_TRUE(view.complete());
    ASSERT_TRUE(click(viewerTitle, "B"));
    ASSERT_TRUE(waitUntil([&] { return view.picture->isEnabled(); }));
    ASSERT_TRUE(click(viewerTitle, "Select construction B1"));

    pole::ui::ContentDialog* main = dialogTitled(mainTitle);
    ASSERT_TRUE(main);
    EXPECT_EQ(labelIn(main, "message")->text(),
              "Unable to save construction selection. Check the application status and try again.");
    // The refused pick stays in the selection, so the user can try "Accept" without choosing it
    // again.
    EXPECT_EQ(labelIn(main, "selection")->text(), "B1");
    EXPECT_EQ(saved, (std::vector<ConstructionEntry>{{{"B1"}, "", false}}));
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // Leaving with "Cancel" gives false although a save was tried, because that save did not
    // succeed.
    EXPECT_FALSE(**result);
}

}  // namespace
