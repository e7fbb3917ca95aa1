#pragma once

#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "FormTouch.h"
#include "HomeFixture.h"
#include "Records/ReferenceStore.h"
#include "Tablet/ui/ChoiceList.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/FormView.h"
#include "Tablet/ui/InlineEditor.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QPainter>
#include <QTest>

#include <memory>
#include <string>

// QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace norv::test {

// The tablet form 1280 wide in the application's window, as high as the
// tablet layout's proportion makes it, with its dialog presenter, database,
// settings and outside services, the brand catalogues installed and GPS on
// a serial receiver at COM100.
class TabletEditorTest : public HomeTest {
protected:
    TabletEditorTest()
        : HomeTest({}, [](pole::DeviceSettings& s) {
              s.mode = "Tablet";
              s.customer = "Brookfield Power";
              s.gpsEnabled = true;
              s.gpsAdvancedMode = true;
              s.gpsComPort = "COM100";
              s.gpsBaudRate = 4800;
              // Every tool of the form shows.
              s.groundingEnabled = true;
              s.clearancesEnabled = true;
          }) {
        resizeWindow(QSize(1280, 800));
        EXPECT_EQ(norv::test::mainWindow()->width(), 1280) << "the screen has room for the tablet's window";
        records = norv::test::openRecords();
        pole::ReferenceStore(*records)
            .importBrandCatalogs(
                {pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species"),
                 pole::config::readBrandCatalog(pole::assetsDirectory() / "TreatBrands.xml", "preservative")});
        // The start-up shows the tablet screen.
        EXPECT_TRUE(waitUntil([] { return norv::test::showing<pole::TabletScreen>(); }));
        settle();
        // The form of this test takes the tablet screen's panel.
        QWidget* content = norv::test::contentPanel();
        pole::ui::clearPanel(content);
        host = pole::ui::stackPanel(0);
        pole::ui::append(content, host);
        QWidget* panel = host;
        formSettings = norv::test::settingsInForce();
        form = std::make_unique<pole::ui::NativeTabletWorkspace>(pole::ui::WorkspaceContext{
            [panel] { return panel; }, norv::test::mainWindow(), *records, formSettings, pole::assetsDirectory(),
            pole::dataDirectory(), dialogs.presenter(), [](std::string) {}, [this] { return dialogs.open(); },
            {fakes.documentOpener, fakes.services().gpsReceivers, {}, {}}});
        form->render();
        settle();
    }
    ~TabletEditorTest() override {
        for (int i = 0; i < 5 && openDialog(); ++i) {
            openDialog()->reject();
            waitUntil([] { return openDialog() == nullptr; }, 3000);
        }
        waitUntil([this] { return !dialogs.open(); }, 3000);
        form.reset();
    }

    // The open record as the form holds it, the typing of its open cell
    // included; an empty one while none is open or selected.
    pole::Inspection record() const { return form->currentRecord().value_or(pole::Inspection{}); }
    std::int64_t openId() const { return record().id; }

    // The open record's shown cell of a key, found by its accessible name
    // (key, text, record id) whatever text it shows now.
    QAbstractButton* shownCell(const std::string& key) {
        const QString start = QString::fromStdString(key + " ");
        const QString end = QStringLiteral(" record %1").arg(openId());
        for (QAbstractButton* button : host->findChildren<QAbstractButton*>()) {
            const QString name = button->accessibleName();
            if (name.startsWith(start) && name.endsWith(end) && button->isVisible()) return button;
        }
        return nullptr;
    }
    QAbstractButton* cellOf(const std::string& key) {
        QAbstractButton* found = nullptr;
        waitUntil([&] { return (found = shownCell(key)) != nullptr; });
        return found;
    }
    // The accessible name of the tool or help button that hands `key` to
    // the form's tap handler; empty for the keys of cells.
    static QString toolName(const std::string& key) {
        if (key.rfind("help:", 0) == 0) return QString::fromStdString(key.substr(5) + " additional information");
        if (key == "comments" || key == "calculator") return QString::fromStdString(key + " additional information");
        if (key == "images" || key == "gps" || key == "copy" || key == "clearance" || key == "resistance")
            return QString::fromStdString(key);
        return {};
    }
    // A tap on the form control of a key: the open record's cell, or the
    // tool or help button. A control that is missing or hidden fails.
    void tapKey(const std::string& key) {
        const QString tool = toolName(key);
        QAbstractButton* target = tool.isEmpty() ? cellOf(key) : control(tool);
        if (!target) {
            ADD_FAILURE() << "no control on the form for " << key;
            return;
        }
        touch(target);
    }
    // A key the form draws no control for, handed straight to the tap
    // handler: only for keys whose point is that they are refused.
    void sendUnknownKey(const std::string& key) {
        ASSERT_EQ(shownCell(key), nullptr) << key;
        ASSERT_TRUE(toolName(key).isEmpty()) << key;
        form->tap(openId(), key);
        QCoreApplication::processEvents();
    }
    // The shown choice list of the form: a list popped up from a cell.
    pole::ui::ChoiceList* choiceMenu() {
        pole::ui::ChoiceList* found = nullptr;
        waitUntil([&] {
            for (pole::ui::ChoiceList* list : host->window()->findChildren<pole::ui::ChoiceList*>())
                if (list->isVisible()) found = list;
            return found != nullptr;
        });
        return found;
    }
    // The entries of the shown choice list, in order.
    QList<QAbstractButton*> menuEntries() {
        pole::ui::ChoiceList* list = choiceMenu();
        return list ? list->findChildren<QAbstractButton*>() : QList<QAbstractButton*>{};
    }
    // Their names as assistive technology reads them.
    QStringList menuItems() {
        QStringList names;
        for (QAbstractButton* entry : menuEntries()) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entry);
            names << (item ? item->text(QAccessible::Name) : QString());
        }
        return names;
    }
    // Taps the entry of the shown choice list with that accessible name (an
    // empty name: the first entry), once the list has scrolled it into view.
    void choose(const QString& name) {
        QPointer<pole::ui::ChoiceList> list = choiceMenu();
        ASSERT_NE(list.data(), nullptr) << "no choice list for " << name.toStdString();
        for (QAbstractButton* entry : menuEntries()) {
            if (!name.isEmpty() && entry->accessibleName() != name) continue;
            ASSERT_TRUE(entry->isEnabled()) << name.toStdString();
            if (auto* area = qobject_cast<QScrollArea*>(entry->parentWidget()->parentWidget()->parentWidget()))
                area->ensureWidgetVisible(entry, 0, 0);
            const QPoint at = list->mapFromGlobal(entry->mapToGlobal(entry->rect().center()));
            ASSERT_TRUE(list->rect().contains(at)) << name.toStdString() << " is outside its list";
            QTest::mouseClick(entry, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(waitUntil([&] { return !list || !list->isVisible(); })) << "the list closes";
            return;
        }
        FAIL() << "no item " << name.toStdString() << " in " << menuItems().join('|').toStdString();
    }
    // The visible form control with that accessible name, once shown.
    QAbstractButton* control(const QString& name) {
        QAbstractButton* found = nullptr;
        waitUntil([&] {
            for (QAbstractButton* button : host->findChildren<QAbstractButton*>())
                if (button->accessibleName() == name && button->isVisible()) found = button;
            return found != nullptr;
        });
        return found;
    }
    bool tap(const QString& name) {
        QAbstractButton* button = control(name);
        if (!button) return false;
        touch(button);
        return true;
    }
    // A new record, its pole number cell open.
    std::int64_t newRecord() {
        EXPECT_TRUE(tap("new + record 0"));
        EXPECT_TRUE(waitUntil([this] { return openEditor() != nullptr; }));
        return openId();
    }
    // The inline text box while a cell is open.
    QLineEdit* openEditor() {
        // The form's one text box, shown over the cell it types into.
        for (QLineEdit* box : host->findChildren<QLineEdit*>())
            if (box->isVisible()) return box;
        return nullptr;
    }
    QString dialogTitle() {
        pole::ui::ContentDialog* dialog = waitForDialog();
        return dialog ? norv::test::titleOf(dialog) : QString();
    }
    // Presses the open dialog's button and waits until that dialog is gone.
    bool press(const QString& name) {
        QPointer<pole::ui::ContentDialog> pressed = waitForDialog();
        if (!pressed) return false;
        QAbstractButton* button = findButton(pressed, name);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return waitUntil([&] { return !pressed || !pressed->isVisible(); }, 5000);
    }
    // Waits until no dialog is open, nor one the application presents.
    bool settled() {
        return waitUntil([this] { return !openDialog() && !dialogs.open(); }, 5000);
    }
    // Types `text` over the open record's cell of `key` and commits it.
    void typeOver(const std::string& key, const QString& text) {
        tapKey(key);
        QLineEdit* box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = openEditor()) != nullptr; })) << key;
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return openEditor() == nullptr; })) << key;
    }
    // Opens the calculator and enters a 1.5 in shell rot, the dialog left
    // open before its Commit.
    void enterShellRot() {
        tapKey("calculator");
        pole::ui::ContentDialog* calculator = waitForDialog();
        ASSERT_NE(calculator, nullptr);
        for (const char* name : {"Add Area", "SHELL ROT", "DEPTH", "1", ".", "5", "ACCEPT", "ACCEPT"}) {
            QAbstractButton* button = findButton(calculator, QString::fromUtf8(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QString statusLine() {
        auto* status = host->findChild<QLabel*>(QStringLiteral("tabletStatus"));
        return status ? status->text() : QString();
    }
    // Columns of a record as the sqlite3 program reads them, joined by "|".
    std::string stored(std::int64_t id, const std::string& columns) {
        std::string text = query("SELECT " + columns + " FROM inspections WHERE id=" + std::to_string(id));
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    template <typename T = QAbstractButton>
    T* named(const QString& name) const {
        for (T* widget : host->findChildren<T*>())
            if (widget->accessibleName() == name) return widget;
        return nullptr;
    }
    // A picture of the window for a person, with NORV_SCREENSHOT_DIR set.
    void look(const QString& name) {
        const char* folder = std::getenv("NORV_SCREENSHOT_DIR");
        if (!folder) return;
        QWidget* window = norv::test::mainWindow();
        QPixmap picture = window->grab();
        if (QWidget* dialog = openDialog()) {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
            painter.drawPixmap(dialog->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), dialog->grab());
        }
        picture.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    }

    QPointer<QWidget> host;
    // The records, settings and presenter the form was made with.
    std::unique_ptr<pole::Database> records;
    pole::DeviceSettings formSettings;
    norv::test::SinglePresenter dialogs;
    std::unique_ptr<pole::ui::NativeTabletWorkspace> form;
};

}  // namespace norv::test
