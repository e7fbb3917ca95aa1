#pragma once

#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "HomeFixture.h"
#include "Records/ReferenceStore.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <memory>
#include <string>

// QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace norv::test {

// The tablet form at 1280 x 800 in the application's window, with its
// dialog presenter, database, settings and outside services, the brand
// catalogues installed and GPS on a serial receiver at COM100.
class TabletEditorTest : public HomeTest {
protected:
    TabletEditorTest() {
        pole::ScreenContext& c = app.context();
        c.mode = pole::Mode::Tablet;
        c.settings.mode = "Tablet";
        c.settings.customer = "Brookfield Power";
        c.settings.gpsEnabled = true;
        c.settings.gpsAdvancedMode = true;
        c.settings.gpsComPort = "COM100";
        c.settings.gpsBaudRate = 4800;
        c.window->resize(1280, 800);
        pole::ReferenceStore(*c.database)
            .importBrandCatalogs(
                {pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species"),
                 pole::config::readBrandCatalog(pole::assetsDirectory() / "TreatBrands.xml", "preservative")});
        app.showTablet();
        settle();
        // The form of this test takes the tablet screen's panel.
        QWidget* content = c.screens.content();
        pole::ui::clearPanel(content);
        host = pole::ui::stackPanel(0);
        pole::ui::append(content, host);
        QWidget* panel = host;
        form = std::make_unique<pole::ui::NativeTabletWorkspace>(pole::ui::WorkspaceContext{
            [panel] { return panel; }, c.window.get(), *c.database, c.settings, pole::assetsDirectory(), dataFolder(),
            c.presenter(), [](std::string) {}, [&c] { return c.busy || c.dialogOpen; }});
        state().documentOpener = c.services.documentOpener;
        state().serialPorts = c.services.serialPorts;
        state().locationSource = c.services.locationSource;
        form->render();
        settle();
    }
    ~TabletEditorTest() override {
        for (int i = 0; i < 5 && openDialog(); ++i) {
            openDialog()->reject();
            waitUntil([] { return openDialog() == nullptr; }, 3000);
        }
        waitUntil([this] { return !app.context().dialogOpen; }, 3000);
        form.reset();
    }

    pole::ui::NativeTabletWorkspace::State& state() { return form->state(); }
    std::int64_t openId() { return state().record.id; }

    // The open record's cell of a key.
    QAbstractButton* cellOf(const std::string& key) {
        for (const pole::ui::CellEntry& cell : state().cells)
            if (cell.key == key && cell.recordId == openId() && cell.button) return cell.button;
        return nullptr;
    }
    // A tap on the key's cell; a key the form draws no element for on
    // this screen reaches the same tap handler the element would call.
    void tapKey(const std::string& key) {
        QAbstractButton* cell = cellOf(key);
        if (cell) waitUntil([&] { return cell->isVisible(); });
        if (cell) {
            QTest::mouseClick(cell, Qt::LeftButton);
        } else {
            state().selectRow(openId(), key);
        }
        QCoreApplication::processEvents();
    }
    // The visible form control with that accessible name, once shown.
    QAbstractButton* control(const QString& name) {
        QAbstractButton* found = nullptr;
        waitUntil([&] {
            found = named(name);
            return found && found->isVisible();
        });
        return found;
    }
    bool tap(const QString& name) {
        QAbstractButton* button = control(name);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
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
        QLineEdit* box = state().editor;
        return box && box->isVisible() && !state().activeKey.empty() ? box : nullptr;
    }
    QString dialogTitle() {
        pole::ui::ContentDialog* dialog = waitForDialog();
        return dialog ? dialog->title() : QString();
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
    // Waits until no dialog is open and the tap that opened it has ended.
    bool settled() {
        return waitUntil([this] { return !openDialog() && !app.context().dialogOpen && !state().opening; }, 5000);
    }
    QString statusLine() { return state().statusText ? state().statusText->text() : QString(); }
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
        QWidget* window = app.context().window.get();
        QPixmap picture = window->grab();
        if (QWidget* dialog = openDialog()) {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
            painter.drawPixmap(dialog->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), dialog->grab());
        }
        picture.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    }

    QPointer<QWidget> host;
    std::unique_ptr<pole::ui::NativeTabletWorkspace> form;
};

}  // namespace norv::test
