#include "EditorDriver.h"

#include "Invoice/designer/ui/InvoiceDesigner.h"

namespace norv::test::editor {
namespace {

TEST_F(EditorTest, InvoicesShowTheDesignerInPlaceOfTheSections) {
    click(window(), QStringLiteral("Weather"));
    click(window(), QStringLiteral("Invoices"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("NORV Configuration Editor - Invoices"));
    ASSERT_NE(editor->invoiceDesigner(), nullptr);
    EXPECT_NE(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr);
    EXPECT_EQ(named<QPushButton>(window(), QStringLiteral("Customers")), nullptr) << "the navigation is hidden";
    EXPECT_TRUE(fs::exists(data() / "inspections.sqlite3"));
    pole::Database* opened = editor->database();
    ASSERT_NE(opened, nullptr);

    click(window(), QStringLiteral("Return"));
    EXPECT_EQ(editor->invoiceDesigner(), nullptr);
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("NORV Configuration Editor"));
    EXPECT_NE(list(QStringLiteral("Weather")), nullptr) << "the section shown before comes back";
    EXPECT_EQ(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr);

    click(window(), QStringLiteral("Invoices"));
    EXPECT_EQ(editor->database(), opened) << "the database is opened once";
}

TEST_F(EditorTest, PriceEntryShowsTheKeypadThroughThePresenter) {
    click(window(), QStringLiteral("Invoices"));
    ASSERT_NE(editor->invoiceDesigner(), nullptr);
    click(window(), QStringLiteral("New blank"));
    ContentDialog* prompt = waitForDialog(QStringLiteral("Name new template:"));
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(named<QLineEdit>(prompt, QStringLiteral("Template name")), QStringLiteral("Rates"));
    click(prompt, QStringLiteral("ACCEPT"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return named<QPushButton>(window(), QStringLiteral("Add Item")) != nullptr; }, waitMs));
    click(window(), QStringLiteral("Add Item"));
    ContentDialog* item = waitForDialog(QStringLiteral("New invoice item"));
    ASSERT_NE(item, nullptr);
    click(item, QStringLiteral("Amount ($)"));

    ContentDialog* keypad = waitForDialog(QStringLiteral("Amount ($)"));
    ASSERT_NE(keypad, nullptr);
    EXPECT_TRUE(editor->isBusy()) << "the keypad goes through the editor's presenter";
    auto* value = keypad->findChild<QLabel*>(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("0.00"));
    // A number typed and then dismissed reaches nothing.
    QTest::keyClick(keypad, Qt::Key_7);
    ASSERT_EQ(value->text(), QStringLiteral("7"));
    keypad->reject();
    item = waitForDialog(QStringLiteral("New invoice item"));
    ASSERT_NE(item, nullptr);
    QPushButton* price = named<QPushButton>(item, QStringLiteral("Amount ($)"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->accessibleDescription(), QStringLiteral("$0.00")) << "a dismissed keypad gives no value";
    item->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog() == nullptr && !editor->isBusy(); }, waitMs));
    EXPECT_FALSE(editor->isBusy());
}

TEST_F(EditorTest, ClosingAsksTheDesignerAboutUnsavedTemplateEdits) {
    click(window(), QStringLiteral("Invoices"));
    click(window(), QStringLiteral("New blank"));
    ContentDialog* prompt = waitForDialog(QStringLiteral("Name new template:"));
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(named<QLineEdit>(prompt, QStringLiteral("Template name")), QStringLiteral("Rates"));
    click(prompt, QStringLiteral("ACCEPT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(window(), QStringLiteral("Undo")) != nullptr; },
                                waitMs));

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, waitMs));
}

}  // namespace
}  // namespace norv::test::editor
