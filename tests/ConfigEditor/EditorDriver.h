#pragma once

#include "ConfigEditor/ui/Editor.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "DialogDriver.h"
#include "FakeFileChooser.h"
#include "Platform/CurlHttpsTransport.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"

#include <QCoro/QCoroTask>
#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// Driving the editor's window the way a person would, by accessible names.
namespace norv::test::editor {

namespace fs = std::filesystem;
using pole::ui::ContentDialog;

using driving::click;
using driving::messageOf;
using driving::named;
using driving::openDialog;
using driving::shownText;
using driving::waitForDialog;
using driving::waitForNoDialog;
using driving::waitMs;

// A drag carrying `text` entering, moving over and dropped on `target`, as
// the window system delivers it; true when the target took each as a copy.
inline bool dropText(QWidget* target, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return enter.isAccepted() && enter.dropAction() == Qt::CopyAction && move.isAccepted() && drop.isAccepted() &&
           drop.dropAction() == Qt::CopyAction;
}

// The text of the drag that a press on `source` and a move past the drag
// distance start, as the pointer's events reach it; empty when it starts
// none. A drop receives this text.
inline QString draggedText(QWidget* source) {
    const QList<QDrag*> earlier = source->findChildren<QDrag*>();
    QString text;
    const auto read = [&] {
        for (QDrag* drag : source->findChildren<QDrag*>())
            if (!earlier.contains(drag) && drag->mimeData()) text = drag->mimeData()->text();
    };
    // On a window system the drag runs a loop of its own until the button
    // is released or Escape pressed: it is read there and cancelled.
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        read();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(source, &escape);
    });
    cancel.start(0);
    const QPointF from = source->rect().center();
    const QPointF to = from + QPointF(QApplication::startDragDistance() + 4, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, source->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(source, &press);
    QMouseEvent move(QEvent::MouseMove, to, source->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source, &move);
    read();  // where the drag has already ended
    QMouseEvent release(QEvent::MouseButtonRelease, to, source->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(source, &release);
    return text;
}

// The editor's main window among the top-level widgets, shown or not; null
// while no editor has one.
inline pole::EditorWindow* editorWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<pole::EditorWindow*>(widget)) return window;
    }
    return nullptr;
}

// The editor started on a private data folder, its file dialogs answered by
// a fake, torn down with its dialogs.
class EditorFixture {
protected:
    explicit EditorFixture(std::shared_ptr<pole::platform::HttpsTransport> transport =
                               std::make_shared<pole::platform::CurlHttpsTransport>(pole::platform::CurlHttpsTrust{}))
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
    QWidget* window() const { return editorWindow(); }
    // The editor's scratch folder: the one folder "editor-{GUID}" of the
    // data folder's "configuration".
    fs::path scratchFolder() const {
        static const std::regex scratchName(R"(editor-\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})");
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(data() / "configuration")) {
            if (std::regex_match(entry.path().filename().string(), scratchName)) found.push_back(entry.path());
        }
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found.front();
    }
    // True while the editor is busy: its presenter then answers None at once
    // and shows nothing. An idle one shows the probe, which is dismissed.
    bool presenterBusy() {
        ContentDialog probe(window());
        probe.setTitle(QStringLiteral("Probe"));
        probe.setCloseButtonText(QStringLiteral("Dismiss"));
        QCoro::Task<pole::ui::ContentDialogResult> shown = editor->showDialog(probe);
        const bool refused = shown.isReady() && !probe.isVisible();
        if (!shown.isReady()) probe.reject();
        QCoro::waitFor(std::move(shown));
        return refused;
    }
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

// The editor's lists and entry dialogs, driven by caption.
class EditorTest : public ::testing::Test, protected EditorFixture {
protected:
    fs::path configuration() const { return data() / "configuration"; }
    QListWidget* list(const QString& title) const { return named<QListWidget>(window(), title); }
    std::vector<std::string> rows(const QString& title) const {
        std::vector<std::string> texts;
        if (QListWidget* shown = list(title))
            for (int i = 0; i < shown->count(); ++i) texts.push_back(shown->item(i)->text().toStdString());
        return texts;
    }
    // Waits for the list to be rebuilt after a dialog has closed.
    void expectRows(const QString& title, const std::vector<std::string>& expected) const {
        (void)QTest::qWaitFor([&] { return rows(title) == expected; }, waitMs);
        EXPECT_EQ(rows(title), expected);
    }
    void select(const QString& title, int row) {
        QListWidget* shown = list(title);
        ASSERT_NE(shown, nullptr);
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->visualItemRect(shown->item(row)).center());
    }
    // Types into a dialog's boxes, found by caption.
    static void fill(ContentDialog* dialog, const std::vector<std::pair<QString, QString>>& values) {
        ASSERT_NE(dialog, nullptr);
        for (const auto& [caption, value] : values) {
            QLineEdit* box = named<QLineEdit>(dialog, caption);
            ASSERT_NE(box, nullptr) << caption.toStdString();
            box->clear();
            QTest::keyClicks(box, value);
        }
    }
    // Opens the invoice designer on a new template of that name, with the
    // template's unsaved edits.
    void newTemplate(const QString& name) {
        click(window(), QStringLiteral("Invoices"));
        click(window(), QStringLiteral("New blank"));
        ContentDialog* prompt = waitForDialog(QStringLiteral("Name new template:"));
        ASSERT_NE(prompt, nullptr);
        QTest::keyClicks(named<QLineEdit>(prompt, QStringLiteral("Template name")), name);
        click(prompt, QStringLiteral("ACCEPT"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(window(), QStringLiteral("Undo")) != nullptr; },
                                    waitMs));
    }
    // Fills the entry dialog's boxes by caption and accepts it.
    void fillAndAccept(ContentDialog* dialog, const std::vector<std::pair<QString, QString>>& values) {
        fill(dialog, values);
        if (dialog) click(dialog, QStringLiteral("Accept"));
    }
};

}  // namespace norv::test::editor
