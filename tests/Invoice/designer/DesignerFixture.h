#pragma once

#include "Configuration/Folders.h"
#include "DialogDriver.h"
#include "FakeFileChooser.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/InvoiceDesigner.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "PaneStatus.h"
#include "Invoice/designer/ui/SplitView.h"
#include "Records/Database.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <QComboBox>
#include <QDateEdit>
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
#include <optional>
#include <string>
#include <vector>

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

// `count` fixed fees: ids "fee0".., described `description` and the day.
inline std::vector<pole::invoice::rules::Charge> fixedFees(int count, const std::string& description,
                                                          std::int64_t cents) {
    std::vector<pole::invoice::rules::Charge> fees;
    for (int i = 0; i < count; ++i) {
        pole::invoice::rules::Charge fee;
        fee.id = "fee" + std::to_string(i);
        fee.description = description + std::to_string(i + 1);
        fee.kind = "fixed";
        fee.cents = cents;
        fees.push_back(fee);
    }
    return fees;
}

// The fake file dialogs; once held, the next dialog stays open (as a real
// one would while the user looks) until released, then answers as the fake.
class HeldFileChooser : public FakeFileChooser {
protected:
    QCoro::Task<std::optional<fs::path>> show(QWidget* owner, pole::ui::FileRequest request) override {
        if (held_) {
            waiting_ = true;
            QFuture<void> released = held_->future();
            co_await released;
            waiting_ = false;
        }
        co_return co_await FakeFileChooser::show(owner, std::move(request));
    }

public:
    void hold() {
        held_ = std::make_unique<QPromise<void>>();
        held_->start();
    }
    void release() {
        if (!held_) return;
        held_->finish();
        held_.reset();
    }
    bool waiting() const { return waiting_; }

private:
    std::unique_ptr<QPromise<void>> held_;
    bool waiting_ = false;
};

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
        chooser->release();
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
    // Gives the edited template one fixed fee through "Add Item" and the
    // item dialog.
    void addItem(const std::string& description) {
        click(QStringLiteral("Add Item"));
        ContentDialog* dialog = waitForDialog(QStringLiteral("New invoice item"));
        ASSERT_NE(dialog, nullptr);
        auto* kind = named<QComboBox>(dialog, QStringLiteral("Charge type"));
        ASSERT_NE(kind, nullptr);
        const int fee = kind->findText(QStringLiteral("One-time fee or surcharge"));
        ASSERT_GE(fee, 0);
        kind->setCurrentIndex(fee);
        QCoreApplication::processEvents();
        dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QLineEdit* box = named<QLineEdit>(dialog, QStringLiteral("Line item description"));
        ASSERT_NE(box, nullptr);
        retype(box, QString::fromStdString(description));
        QPointer<ContentDialog> shown = dialog;
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        auto* refused = shown ? shown->findChild<QLabel*>(QStringLiteral("itemEditorError")) : nullptr;
        ASSERT_TRUE(!shown || !shown->isVisible()) << (refused ? refused->text().toStdString() : "");
        waitForNoDialog();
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
    // Fills the invoice options dialog (the customer at that place, March 4,
    // 2024, the number) and asks for the preview.
    void chooseInvoiceOptions(int customer, const QString& number) {
        ContentDialog* options = waitForDialog(QStringLiteral("Invoice options"));
        ASSERT_NE(options, nullptr);
        auto* customers = named<QComboBox>(options, QStringLiteral("Customer"));
        ASSERT_NE(customers, nullptr);
        customers->setCurrentIndex(customer);
        auto* date = named<QDateEdit>(options, QStringLiteral("Invoice Date"));
        ASSERT_NE(date, nullptr);
        date->setDate(QDate(2024, 3, 4));
        QLineEdit* box = named<QLineEdit>(options, QStringLiteral("Invoice Number"));
        ASSERT_NE(box, nullptr);
        retype(box, number);
        ASSERT_TRUE(options->primaryButton()->isEnabled());
        QTest::mouseClick(options->primaryButton(), Qt::LeftButton);
    }
    // Makes the designer busy as a person would: the final invoice of a
    // published template with `fees` fixed fees waits in its save dialog.
    // Leaves the preview shown.
    void holdFinalInvoice(int fees) {
        writeCustomers();
        pole::invoice::rules::Design billed;
        billed.id = pole::invoice::newId();
        billed.label = "Held billing";
        billed.published = true;
        billed.items = fixedFees(fees, "Standby day ", 1000);
        ASSERT_TRUE(designer->open(billed, true));
        chooseInvoiceOptions(0, QStringLiteral("INV-9"));
        ASSERT_TRUE(driving::waitUntil([this] { return shownText(window.get(), "Invoice preview") != nullptr; }));
        ASSERT_FALSE(designer->holdsClose());
        chooser->hold();
        click(QStringLiteral("Generate PDF"));
        ASSERT_TRUE(driving::waitUntil([this] { return chooser->waiting(); }));
        ASSERT_TRUE(designer->holdsClose()) << "the run holds the designer";
    }
    // Cancels the held save dialog and waits until the run has let go.
    void releaseFinalInvoice() {
        chooser->release();
        ASSERT_TRUE(driving::waitUntil([this] { return !chooser->waiting() && !designer->holdsClose(); }));
        QCoreApplication::processEvents();
    }
    // The steps "Undo" takes back, counted by undoing them all and redoing
    // them again.
    std::size_t undoSteps() {
        std::size_t steps = 0;
        while (enabled(QStringLiteral("Undo")) && steps <= pole::invoice::undoLimit) {
            click(QStringLiteral("Undo"));
            ++steps;
        }
        for (std::size_t i = 0; i < steps; ++i) click(QStringLiteral("Redo"));
        return steps;
    }
    // The split view of the screen shown (a replaced one may linger hidden).
    pole::ui::SplitView* shownSplit() {
        QCoreApplication::processEvents();
        for (auto* split : window->findChildren<pole::ui::SplitView*>()) {
            if (split->isVisible()) return split;
        }
        return nullptr;
    }
    // A scrolled half of the screen shown: "Design controls" or "Invoice pane".
    QScrollArea* splitHalf(const QString& name) {
        pole::ui::SplitView* split = shownSplit();
        return split ? named<QScrollArea>(split, name) : nullptr;
    }
    // The PDF pane of the screen shown.
    pole::ui::PdfPreviewPane* pdfPane() {
        pole::ui::SplitView* split = shownSplit();
        return split ? split->findChild<pole::ui::PdfPreviewPane*>() : nullptr;
    }
    // The page button of that name on the PDF pane shown.
    QPushButton* pageButton(const QString& name) {
        pole::ui::PdfPreviewPane* pane = pdfPane();
        return pane ? named<QPushButton>(pane, name) : nullptr;
    }
    // The preview PDFs written into the data folder.
    std::vector<fs::path> previewFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(env.path())) {
            if (entry.path().filename().string().starts_with("invoice-preview-")) files.push_back(entry.path());
        }
        return files;
    }
    // The stored templates, as the designer stores them.
    pole::InvoiceStore& templateStore() {
        if (!store) store = std::make_unique<pole::InvoiceStore>(*database);
        return *store;
    }
    // Publishes the edited template under `name` with "Publish" and answers
    // it as the database now holds it.
    pole::invoice::rules::Design publish(const QString& name) {
        click(QStringLiteral("Publish"));
        if (HasFatalFailure()) return {};
        accept(QStringLiteral("Publish invoice design"), name);
        std::optional<pole::invoice::rules::Design> stored = templateStore().loadInvoiceDesign(name.toStdString());
        EXPECT_TRUE(stored) << "no template " << name.toStdString() << " stored";
        return stored.value_or(pole::invoice::rules::Design());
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
    std::shared_ptr<HeldFileChooser> chooser = std::make_shared<HeldFileChooser>();
    std::shared_ptr<pole::ui::InvoiceDesigner> designer;
    bool presenting = false;
    int backCalls = 0;
};

}  // namespace norv::test::designer
