#pragma once

#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Records/Database.h"
#include "ScreenTest.h"
#include "TestSupport.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "TouchLayout.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norv::test {

// A window of the given size holding a content panel in a scroller, as the
// application's page does, an inspection database and a timesheet context
// whose today is Wednesday 2025-03-05.
class TimesheetScreenTest : public ScreenTest {
protected:
    // Dialogs left open close, and their pages finish, while the database
    // is still open.
    ~TimesheetScreenTest() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<pole::ui::ContentDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    void openWindow(QSize size) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        scroller = new QScrollArea;
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content panel over a stretch, as the application's page holds it.
        QWidget* page = pole::ui::stackPanel(0);
        page->layout()->setContentsMargins(12, 12, 12, 12);
        panel = pole::ui::stackPanel(12);
        pole::ui::append(page, panel);
        qobject_cast<QBoxLayout*>(page->layout())->addStretch(1);
        scroller->setWidget(page);
        layout->addWidget(scroller);
        window->show();
        database = std::make_unique<pole::Database>(dataFolder() / "inspections.sqlite3", "Ann Lee", "", false);
    }

    pole::ui::TimesheetContext context(std::string inspector = "Ann Lee") {
        pole::ui::TimesheetContext made;
        made.window = window.get();
        made.database = database.get();
        made.presenter = [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); };
        made.returnHome = [this] { ++homes; };
        made.setTitle = [this](const QString& title) { titles << title; };
        made.onGenerate = [this](pole::timesheet::Sheet sheet) { generated.push_back(std::move(sheet)); };
        made.today = [this] { return today; };
        made.status = [this](const QString& text) { statuses << text; };
        made.iconPath = pole::assetsDirectory() / "trash_icon.svg";
        made.inspector = std::move(inspector);
        made.jobNumber = "J-4471";
        made.customer = "Prairie Electric";
        return made;
    }

    // What the store holds, as sqlite3 prints it.
    std::string sql(const std::string& query) const {
        const auto result = runCommand("sqlite3 " + shellQuote((dataFolder() / "inspections.sqlite3").string()) + " " +
                                       shellQuote(query));
        EXPECT_EQ(result.exitCode, 0) << query;
        return result.output;
    }

    template <typename W = QAbstractButton>
    W* control(const QString& name) {
        waitUntil([&] { return find<W>(name) != nullptr; });
        return find<W>(name);
    }

    template <typename W = QAbstractButton>
    W* find(const QString& name) {
        for (W* widget : panel->findChildren<W*>())
            if (widget->accessibleName() == name && widget->isVisibleTo(window.get())) return widget;
        return nullptr;
    }

    void click(const QString& name) {
        QAbstractButton* button = control(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The open dialog titled `title`, once it is shown.
    pole::ui::ContentDialog* dialogTitled(const QString& title) {
        pole::ui::ContentDialog* found = nullptr;
        waitUntil([&] {
            for (auto* dialog : QApplication::topLevelWidgets()) {
                auto* content = qobject_cast<pole::ui::ContentDialog*>(dialog);
                if (!content) {
                    for (auto* child : dialog->findChildren<pole::ui::ContentDialog*>())
                        if (child->isVisible() && norv::test::titleOf(child) == title) found = child;
                    continue;
                }
                if (content->isVisible() && norv::test::titleOf(content) == title) found = content;
            }
            return found != nullptr;
        });
        EXPECT_NE(found, nullptr) << title.toStdString();
        return found;
    }

    void press(pole::ui::ContentDialog* dialog, const QString& name) {
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        QAbstractButton* button = findButton(dialog, name);
        ASSERT_NE(button, nullptr) << norv::test::titleOf(dialog).toStdString() << ": " << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void answer(const QString& title, const QString& button) { press(dialogTitled(title), button); }

    // The keypad opened by a day button: types the keys and accepts.
    void keypad(std::initializer_list<const char*> keys) {
        pole::ui::ContentDialog* dialog = dialogTitled(QStringLiteral("Hours"));
        for (const char* key : keys) press(dialog, QString::fromLatin1(key));
        press(dialog, QStringLiteral("Accept"));
        waitUntil([dialog] { return !dialog->isVisible(); });
    }

    // The accessible name of the control with the keyboard focus, once it
    // is `expected` (or when the wait is over). The offscreen platform
    // leaves no window active after a dialog closes: the window is made
    // active again first, as a window manager does.
    std::string focusedOnceIt(const QString& expected) {
        activate();
        const auto name = [] {
            QWidget* focused = QApplication::focusWidget();
            return focused ? focused->accessibleName() : QStringLiteral("<nothing>");
        };
        waitUntil([&] { return name() == expected; });
        return name().toStdString();
    }

    void activate() {
        if (openDialog()) return;
        window->activateWindow();
        waitUntil([&] { return window->isActiveWindow(); });
    }

    // Gives the page's control the focus and sends it the key.
    void keyOn(const QString& name, Qt::Key key) {
        activate();
        QWidget* target = control<QWidget>(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, key);
    }

    bool dialogClosed() {
        return waitUntil([] { return openDialog() == nullptr; });
    }

    void expectLayout(const std::string& screen) {
        expectTouchLayout(panel, scroller->viewport(), window.get(), screen);
    }

    void expectDialogInside(const QString& title) {
        pole::ui::ContentDialog* dialog = dialogTitled(title);
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->width(), window->width()) << title.toStdString();
    }

    std::int32_t today = pole::parseWeekEndingDate("2025-03-05");
    // The window and its dialogs go first: a dialog closed by that lets its
    // page finish with the database still open.
    std::unique_ptr<pole::Database> database;
    std::unique_ptr<QWidget> window;
    QScrollArea* scroller = nullptr;
    QWidget* panel = nullptr;
    int homes = 0;
    QStringList titles;
    QStringList statuses;
    std::vector<pole::timesheet::Sheet> generated;
};

}  // namespace norv::test
