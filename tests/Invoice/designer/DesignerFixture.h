#pragma once

#include "Configuration/Folders.h"
#include "DialogDriver.h"
#include "FakeFileChooser.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/InvoiceDesigner.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/SplitView.h"
#include "Records/Database.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// The designer in a window of its own, on a fresh database and a program
// folder with the shipped background, driven through accessible names.
namespace norv::test::designer {

namespace fs = std::filesystem;
using pole::ui::ContentDialog;

using driving::named;
using driving::openDialog;
using driving::shownText;
using driving::waitForDialog;
using driving::waitMs;

// Every text the dialog shows; none for no dialog.
inline QStringList dialogTexts(ContentDialog* dialog) {
    QStringList texts;
    if (!dialog) return texts;
    for (QLabel* line : dialog->findChildren<QLabel*>()) texts << line->text();
    return texts;
}

class DesignerTest : public ::testing::Test {
protected:
    DesignerTest() {
        fs::create_directories(program / "invoices");
        fs::copy_file(pole::assetsDirectory() / "invoices" / "invoice-background.png",
                      program / "invoices" / "invoice-background.png");
        database = std::make_unique<pole::Database>(databaseFile(), "Tester", "", true);
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto* scroller = new QScrollArea(window.get());
        scroller->setWidgetResizable(true);
        host = pole::ui::stackPanel(10);
        host->layout()->setContentsMargins(12, 12, 12, 12);
        scroller->setWidget(host);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroller);
        designer = std::make_shared<pole::ui::InvoiceDesigner>(context(pole::ui::DesignerPriceEntry()));
        window->show();
        designer->library();
        QCoreApplication::processEvents();
    }
    ~DesignerTest() override {
        while (ContentDialog* dialog = openDialog()) dialog->reject();
        QTest::qWait(0);
        designer.reset();
        window.reset();
    }

    // What the editor lends the designer, with a fake file chooser and the
    // price keypad given.
    pole::ui::DesignerContext context(pole::ui::DesignerPriceEntry enterPrice) {
        pole::ui::DesignerContext lent;
        lent.host = host;
        lent.ownerWindow = window.get();
        lent.database = database.get();
        lent.programFolder = program.path();
        lent.dataFolder = env.path();
        lent.settingsPath = env / "settings.xml";
        lent.showDialog = [this](ContentDialog& dialog) { return present(dialog); };
        lent.back = [this] { ++backCalls; };
        lent.fileChooser = chooser;
        lent.enterPrice = std::move(enterPrice);
        return lent;
    }

    // One dialog at a time, as the editor's presenter.
    QCoro::Task<pole::ui::ContentDialogResult> present(ContentDialog& dialog) {
        if (presenting) co_return pole::ui::ContentDialogResult::None;
        presenting = true;
        const auto result = co_await pole::ui::showContentDialog(dialog);
        presenting = false;
        co_return result;
    }

    // Waits until no dialog is open and the coroutine that showed it has
    // gone on.
    void waitForNoDialog() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return openDialog() == nullptr && !presenting; }, waitMs));
        QCoreApplication::processEvents();
    }

    fs::path databaseFile() const { return env / "inspections.sqlite3"; }
    std::string sql(const std::string& query) const { return sqlite(databaseFile(), query); }

    void click(const QString& name) {
        QCoreApplication::processEvents();
        QPushButton* button = named<QPushButton>(window.get(), name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        driving::click(window.get(), name);
    }
    bool enabled(const QString& name) {
        QCoreApplication::processEvents();
        QPushButton* button = named<QPushButton>(window.get(), name);
        return button && button->isEnabled();
    }
    QListWidget* templates() {
        QCoreApplication::processEvents();
        return named<QListWidget>(window.get(), QStringLiteral("Invoice templates")); }
    void select(int row) {
        QListWidget* list = templates();
        ASSERT_NE(list, nullptr);
        ASSERT_LT(row, list->count());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // The name box of the open name prompt.
    QLineEdit* nameBox(ContentDialog* dialog) {
        return dialog ? named<QLineEdit>(dialog, QStringLiteral("Template name")) : nullptr;
    }
    QString refusal(ContentDialog* dialog) {
        auto* line = dialog->findChild<QLabel*>(QStringLiteral("templateNameMessage"));
        return line ? line->accessibleName() : QStringLiteral("(no message line)");
    }
    void retype(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Names the template in the open prompt and accepts.
    void accept(const QString& title, const QString& name) {
        ContentDialog* dialog = waitForDialog(title);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* box = nameBox(dialog);
        ASSERT_NE(box, nullptr);
        retype(box, name);
        ASSERT_TRUE(dialog->primaryButton()->isEnabled()) << refusal(dialog).toStdString();
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        waitForNoDialog();
    }
    // Opens and saves a template of that name with one fixed item "fee";
    // answers it as stored.
    pole::invoice::rules::Design storeTemplate(const std::string& label, const std::string& description) {
        pole::invoice::rules::Design stored;
        stored.id = pole::invoice::newId();
        stored.label = label;
        pole::invoice::rules::Charge item;
        item.id = "fee";
        item.description = description;
        item.kind = "fixed";
        stored.items.push_back(item);
        pole::invoice::DesignerState opened(program.path());
        opened.open(stored);
        templateStore().saveInvoiceDesign(opened.design(), opened.background());
        return stored;
    }
    // Gives the edited template one item, as the item editor would.
    void addItem(const std::string& description) {
        designer->state().edit([&](pole::invoice::rules::Design& design) {
            pole::invoice::rules::Charge item;
            item.id = pole::invoice::newId();
            item.description = description;
            item.kind = "fixed";
            item.cents = 2500;
            design.items.push_back(item);
        });
        designer->editor();
    }
    // The program folder's customers: one with a complete address, one
    // without a ZIP code.
    void writeCustomers() {
        writeFile(program / "Customers.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Customers version=\"1\">\n"
                  "  <Customer addressLine1=\"1 Main St\" city=\"Wrenholt\" name=\"Fenby Power &amp; Light\" "
                  "state=\"NE\" zipCode=\"68801\"/>\n"
                  "  <Customer addressLine1=\"2 Side St\" city=\"Wrenholt\" name=\"No Zip Co-op\" state=\"NE\" "
                  "zipCode=\"\"/>\n</Customers>\n");
    }
    // The split view of the screen shown (a replaced one may linger hidden).
    pole::ui::SplitView* shownSplit() {
        QCoreApplication::processEvents();
        for (auto* split : window->findChildren<pole::ui::SplitView*>()) {
            if (split->isVisible()) return split;
        }
        return nullptr;
    }
    // The PDF pane of the screen shown.
    pole::ui::PdfPreviewPane* pdfPane() {
        pole::ui::SplitView* split = shownSplit();
        return split ? split->findChild<pole::ui::PdfPreviewPane*>() : nullptr;
    }
    // The stored templates, as the designer stores them.
    pole::InvoiceStore& templateStore() {
        if (!store) store = std::make_unique<pole::InvoiceStore>(*database);
        return *store;
    }
    QString stateLine() {
        QCoreApplication::processEvents();
        for (const char* state : {"Unsaved", "Published", "Draft"}) {
            if (shownText(window.get(), QString::fromLatin1(state))) return QString::fromLatin1(state);
        }
        return {};
    }

    TestEnvironment env;
    TempDir program;
    std::unique_ptr<pole::Database> database;
    std::unique_ptr<QWidget> window;
    QWidget* host = nullptr;
    std::unique_ptr<pole::InvoiceStore> store;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<pole::ui::InvoiceDesigner> designer;
    bool presenting = false;
    int backCalls = 0;
};

}  // namespace norv::test::designer
