#pragma once

#include "ConfigEditor/ui/Editor.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "FakeFileChooser.h"
#include "Platform/CurlHttpsTransport.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Driving the editor's window the way a person would, by accessible names.
namespace norv::test::editor {

using pole::ui::ContentDialog;

inline constexpr int waitMs = 10000;

// The visible widget of type W with that accessible name, inside `root`.
template <class W>
W* named(QWidget* root, const QString& name) {
    for (W* widget : root->findChildren<W*>()) {
        if (widget->isVisible() && widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

inline ContentDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ContentDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Clicks the visible button of that name inside `root`; fails the test when there is none.
inline void click(QWidget* root, const QString& name) {
    QPushButton* button = named<QPushButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    // Controls added to a shown window appear once their queued show has run.
    QCoreApplication::processEvents();
}

inline ContentDialog* waitForDialog(const QString& title) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog() && openDialog()->title() == title; }, waitMs))
        << title.toStdString();
    return openDialog();
}

inline void waitForNoDialog() { EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() == nullptr; }, waitMs)); }

// The text of the only label in a message dialog.
inline QString messageOf(ContentDialog* dialog) {
    auto* label = qobject_cast<QLabel*>(dialog->content());
    return label ? label->text() : QString();
}

// The editor started on a private data folder, its file dialogs answered by
// a fake, torn down with its dialogs.
class EditorFixture {
protected:
    explicit EditorFixture(std::shared_ptr<pole::platform::HttpsTransport> transport =
                               std::make_shared<pole::platform::CurlHttpsTransport>())
        : chooser(std::make_shared<norv::test::FakeFileChooser>()) {
        pole::setDataDirectoryOverride(data());
        editor = std::make_unique<pole::Editor>(pole::EditorServices{chooser, std::move(transport)});
        editor->onLaunched();
    }
    ~EditorFixture() {
        while (ContentDialog* dialog = openDialog()) dialog->reject();
        QTest::qWait(0);
        editor.reset();
        pole::setDataDirectoryOverride({});
        pole::config::setConfigurationFolders({}, {});
        pole::diagnostics::configureLogFolder({}, "NORV");
    }

    std::filesystem::path data() const { return env / "data"; }
    QWidget* window() const { return editor->window(); }
    QString status() const { return window()->findChild<QLabel*>(QStringLiteral("status"))->accessibleName(); }
    // Every visible control of `root` is named and at least 48 px high.
    static void expectNamedTargets(QWidget* root) {
        for (QWidget* control : root->findChildren<QWidget*>()) {
            if (!control->isVisible()) continue;
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
                !qobject_cast<QListWidget*>(control)) {
                continue;
            }
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            EXPECT_GE(control->height(), 48) << control->accessibleName().toStdString();
            if (auto* shown = qobject_cast<QListWidget*>(control)) {
                for (int i = 0; i < shown->count(); ++i) EXPECT_GE(shown->visualItemRect(shown->item(i)).height(), 48);
            }
        }
    }

    norv::test::TestEnvironment env;
    // Answers the editor's file dialogs.
    std::shared_ptr<norv::test::FakeFileChooser> chooser;
    std::unique_ptr<pole::Editor> editor;
};

}  // namespace norv::test::editor
