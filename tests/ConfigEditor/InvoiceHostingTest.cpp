/*
 * Checks how the editor window hosts the invoice designer: it takes the place of the navigation
 * and sections, gets a wide enough window, shows its dialogs through the editor's presenter and
 * has a say when the window closes. "Invoices" enters the designer and "Return" leaves it, and the
 * section and window geometry from before must come back. The database opened on the first visit
 * stays open for later ones.
 */
#include "EditorDriver.h"

#include "Records/SchemaMigration.h"

#include <sqlite3.h>

namespace norv::test::editor {
namespace {

TEST_F(EditorTest, InvoicesShowTheDesignerInPlaceOfTheSections) {
    // Opens a section first, so that Return has one to go back to.
    click(window(), QStringLiteral("Weather"));
    click(window(), QStringLiteral("Invoices"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("NORV Configuration Editor - Invoices"));
    ASSERT_NE(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr) << "the designer's library";
    EXPECT_EQ(named<QPushButton>(window(), QStringLiteral("Customers")), nullptr) << "the navigation is hidden";
    const fs::path database = data() / "inspections.sqlite3";
    ASSERT_TRUE(fs::exists(database));
    // The command's output ends in a line break, hence the one added to the expected version.
    EXPECT_EQ(norv::test::sqlite(database, "PRAGMA user_version;"),
              std::to_string(pole::currentSchemaVersion) + "\n")
        << "opened as the records database";

    click(window(), QStringLiteral("Return"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("NORV Configuration Editor"));
    EXPECT_NE(list(QStringLiteral("Weather")), nullptr) << "the section shown before comes back";
    EXPECT_EQ(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr);

    // Opening the file again would wait for another program's write and
    // fail; the editor keeps the connection it opened.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without a change to the data, and holds it
    // until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    click(window(), QStringLiteral("Invoices"));
    // The message text is put together just when the check fails, that is when there is a dialog
    // to read from.
    EXPECT_EQ(openDialog(), nullptr) << "the database is opened once: " << messageOf(openDialog()).toStdString();
    EXPECT_NE(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// The designer needs a wide window, kept on the screen where it fits; back
// from it, the window has the size and place it had, a narrow one too.
TEST_F(EditorTest, TheWindowGoesBackToItsSizeAfterTheDesigner) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    const QRect area = window()->screen()->availableGeometry();
    // One narrow window and one nearly as large as the screen: an area of 1920 x 1040 gives 366 x
    // 980 and 1820 x 940.
    for (const QSize size : {QSize(366, area.height() - 60), QSize(area.width() - 100, area.height() - 100)}) {
        SCOPED_TRACE(size.width());
        window()->resize(size);
        // Off the corner of the area, so a window put back at the corner instead of its old place
        // is noticed.
        window()->move(area.topLeft() + QPoint(12, 12));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->size() == size; }, waitMs));
        // Taken once the new size has arrived; earlier it could record the old geometry.
        const QRect before = window()->frameGeometry();
        click(window(), QStringLiteral("Invoices"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->width() >= 1200; }, waitMs));
        const QRect designer = window()->frameGeometry();
        // On a screen narrower than the designer the window cannot fit, so there its left edge is
        // checked instead.
        if (designer.width() <= area.width()) {
            EXPECT_TRUE(area.contains(designer)) << "the designer's window runs off the screen";
        } else {
            EXPECT_EQ(designer.left(), area.left()) << "its left part, where the designer starts, is shown";
        }
        click(window(), QStringLiteral("Return"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window()->frameGeometry() == before; }, waitMs))
            << window()->frameGeometry().width() << " x " << window()->frameGeometry().height() << " at "
            << window()->frameGeometry().x() << ", " << window()->frameGeometry().y();
    }
}

// Follows a price from the item dialog to the keypad and back: the keypad comes up in front of the
// unfinished item, and dismissing it must lead back there with the price unchanged.
TEST_F(EditorTest, PriceEntryShowsTheKeypadThroughThePresenter) {
    newTemplate(QStringLiteral("Rates"));
    ASSERT_NE(named<QPushButton>(window(), QStringLiteral("Add Item")), nullptr);
    click(window(), QStringLiteral("Add Item"));
    ContentDialog* item = waitForDialog(QStringLiteral("New invoice item"));
    ASSERT_NE(item, nullptr);
    click(item, QStringLiteral("Amount ($)"));

    ContentDialog* keypad = waitForDialog(QStringLiteral("Amount ($)"));
    ASSERT_NE(keypad, nullptr);
    EXPECT_TRUE(presenterBusy()) << "the keypad goes through the editor's presenter";
    auto* value = keypad->findChild<QLabel*>(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("0.00"));
    // A number typed and then dismissed reaches nothing.
    QTest::keyClick(keypad, Qt::Key_7);
    // The first digit replaces the "0.00" instead of being added to it.
    ASSERT_EQ(value->text(), QStringLiteral("7"));
    keypad->reject();
    // The item dialog is looked up again, and the price button in it too, rather than relying on
    // the earlier pointer.
    item = waitForDialog(QStringLiteral("New invoice item"));
    ASSERT_NE(item, nullptr);
    QPushButton* price = named<QPushButton>(item, QStringLiteral("Amount ($)"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->accessibleDescription(), QStringLiteral("$0.00")) << "a dismissed keypad gives no value";
    item->reject();
    // With both dialogs gone the presenter must be free again, or later dialogs could not show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog() == nullptr && !presenterBusy(); }, waitMs));
    EXPECT_FALSE(presenterBusy());
}

// Closing with an unsaved template asks first. Stay keeps the window, Leave closes it, and a
// second close during the question has no effect.
TEST_F(EditorTest, ClosingAsksTheDesignerAboutUnsavedTemplateEdits) {
    newTemplate(QStringLiteral("Rates"));

    window()->close();
    ContentDialog* ask = waitForDialog(QStringLiteral("Leave unsaved changes?"));
    ASSERT_NE(ask, nullptr);
    window()->close();
    EXPECT_EQ(openDialog(), ask) << "closing does nothing while the designer's dialog is open";
    click(ask, QStringLiteral("Stay"));
    waitForNoDialog();
    EXPECT_TRUE(window()->isVisible());

    window()->close();
    click(waitForDialog(QStringLiteral("Leave unsaved changes?")), QStringLiteral("Leave"));
    // The window goes after the answer has been handled, not within the click, so it is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, waitMs));
}

}  // namespace
}  // namespace norv::test::editor
