#include "FakeFileChooser.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace pole::ui;
using norv::test::waitUntil;

// A program window: a tool row above a screen of three buttons.
class Program {
public:
    Program() {
        window.resize(390, 600);
        auto* layout = new QVBoxLayout(&window);
        tool = button("Menu", layout);
        screen = new QWidget;
        auto* screenLayout = new QVBoxLayout(screen);
        layout->addWidget(screen);
        back = button("Back", screenLayout);
        image = button("Image 1", screenLayout);
        other = button("Other", screenLayout);
        window.show();
        window.activateWindow();
    }

    QPushButton* button(const QString& name, QVBoxLayout* layout) {
        auto* made = new QPushButton(name);
        made->setAccessibleName(name);
        layout->addWidget(made);
        return made;
    }

    // Where the window's keys go: the focus once it is active.
    QWidget* keyTarget() { return window.focusWidget(); }

    QWidget window;
    QPushButton* tool = nullptr;
    QWidget* screen = nullptr;
    QPushButton* back = nullptr;
    QPointer<QPushButton> image;
    QPushButton* other = nullptr;
};

// What happens behind an open dialog or chooser before it closes.
struct Behind {
    const char* what;
    std::function<void(Program&)> change;
    // The control that has the focus once it has closed.
    std::function<QWidget*(Program&)> expected;
};

std::vector<Behind> changesBehind() {
    return {
        {"nothing", [](Program&) {}, [](Program& p) -> QWidget* { return p.image; }},
        {"the focus moved on behind it", [](Program& p) { p.other->setFocus(); },
         [](Program& p) -> QWidget* { return p.image; }},
        {"the screen was built again with a control of the opener's name",
         [](Program& p) {
             p.image->hide();
             p.image->deleteLater();
             p.button("Image 1", static_cast<QVBoxLayout*>(p.screen->layout()));
         },
         [](Program& p) -> QWidget* {
             for (auto* made : p.screen->findChildren<QPushButton*>())
                 if (made->accessibleName() == "Image 1" && made->isVisible()) return made;
             return nullptr;
         }},
        {"the opener went", [](Program& p) { delete p.image.data(); },
         [](Program& p) -> QWidget* { return p.back; }},
        {"the opener was disabled", [](Program& p) { p.image->setEnabled(false); },
         [](Program& p) -> QWidget* { return p.back; }},
    };
}

using Answer = std::optional<std::filesystem::path>;

// The chooser's answer; nothing when it failed.
QCoro::Task<std::optional<Answer>> answerOf(QCoro::Task<Answer> chosen) {
    try {
        co_return co_await std::move(chosen);
    } catch (const std::runtime_error&) {
        co_return std::nullopt;
    }
}

class FocusReturnTest : public norv::test::ScreenTest {
protected:
    // Waits until the window is active with `control` focused, or says
    // where the focus is.
    static ::testing::AssertionResult focusedOn(Program& program, QWidget* control) {
        if (!control) return ::testing::AssertionFailure() << "no such control";
        program.window.activateWindow();
        waitUntil([&] { return QApplication::focusWidget() == control; });
        if (QApplication::focusWidget() == control) return ::testing::AssertionSuccess();
        QWidget* at = QApplication::focusWidget();
        return ::testing::AssertionFailure()
               << "the focus is on " << (at ? at->accessibleName().toStdString() : std::string("nothing"))
               << ", not " << control->accessibleName().toStdString();
    }
};

// A dialog gives the focus back to the control that opened it, or to one in
// its place on the same screen, however it closes.
TEST_F(FocusReturnTest, AClosedDialogGivesTheFocusBackToItsOpener) {
    for (const Behind& behind : changesBehind()) {
        SCOPED_TRACE(behind.what);
        Program program;
        program.image->setFocus();
        ASSERT_TRUE(focusedOn(program, program.image));
        ContentDialog dialog(&program.window);
        dialog.setTitle("IMAGE");
        dialog.setPrimaryButtonText("FILE");
        dialog.setCloseButtonText("Dismiss");
        auto shown = showContentDialog(dialog);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog.primaryButton(); }));
        behind.change(program);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoro::waitFor(shown);
        EXPECT_TRUE(focusedOn(program, behind.expected(program)));
    }
}

// A dialog opened from a dialog gives the focus back to the control of the
// dialog below it, which gives it back to the window when it closes.
TEST_F(FocusReturnTest, ADialogOpenedFromADialogGivesTheFocusBackInTurn) {
    Program program;
    program.image->setFocus();
    ASSERT_TRUE(focusedOn(program, program.image));
    ContentDialog outer(&program.window);
    outer.setTitle("Outer");
    QPushButton* more = new QPushButton("More");
    more->setAccessibleName("More");
    QWidget* panel = stackPanel(8);
    append(panel, new QLineEdit);
    append(panel, more);
    outer.setContent(panel);
    outer.setCloseButtonText("Dismiss");
    auto outerShown = showContentDialog(outer);
    ASSERT_TRUE(waitUntil([&] { return outer.isActiveWindow(); }));
    more->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == more; }));
    {
        ContentDialog inner(&outer);
        inner.setTitle("Inner");
        inner.setCloseButtonText("Dismiss");
        auto innerShown = showContentDialog(inner);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == inner.closeButton(); }));
        // The dialog below moves its focus while it waits.
        outer.closeButton()->setFocus();
        QTest::keyClick(inner.closeButton(), Qt::Key_Escape);
        QCoro::waitFor(innerShown);
    }
    outer.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == more; }))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
    program.other->setFocus();  // moved behind the dialog
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoro::waitFor(outerShown);
    EXPECT_TRUE(focusedOn(program, program.image));
}

// The chooser gives the focus back to its opener when it closes, accepted
// with nothing after it, cancelled or failed alike.
TEST_F(FocusReturnTest, AClosedChooserGivesTheFocusBackToItsOpener) {
    struct Ending {
        const char* how;
        std::optional<std::filesystem::path> answer;
        bool failing;
    };
    for (const Ending& ending : {Ending{"accepted", std::filesystem::path("/tmp/pole.png"), false},
                                Ending{"cancelled", std::nullopt, false}, Ending{"failed", std::nullopt, true}}) {
        for (const Behind& behind : changesBehind()) {
            SCOPED_TRACE(std::string(ending.how) + ", " + behind.what);
            Program program;
            program.image->setFocus();
            ASSERT_TRUE(focusedOn(program, program.image));
            norv::test::FakeFileChooser chooser;
            chooser.held = true;
            chooser.failing = ending.failing;
            chooser.answers.push_back(ending.answer);
            FileChooser& seam = chooser;
            auto chosen = answerOf(seam.choose(&program.window, FileRequest{}));
            // The file dialog has the keys while it is open.
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
            behind.change(program);
            elsewhere.hide();
            chooser.held = false;
            const std::optional<Answer> answer = QCoro::waitFor(chosen);
            EXPECT_EQ(answer.has_value(), !ending.failing);
            if (answer) {
                EXPECT_EQ(*answer, ending.answer);
            }
            EXPECT_TRUE(focusedOn(program, behind.expected(program)));
        }
    }
}

// The file dialog accepted with Return while the name box's completion list
// is open: the program's window takes the keys again with its opener
// focused, not a window that gets the keys with nothing focused.
TEST_F(FocusReturnTest, AFileDialogAcceptedFromItsCompletionListGivesTheWindowBack) {
    const std::filesystem::path folder = dataFolder() / "pictures";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "pole.png") << "picture";
    std::ofstream(folder / "pole-2.png") << "picture";
    Program program;
    program.image->setFocus();
    ASSERT_TRUE(focusedOn(program, program.image));
    FileRequest request;
    request.title = QStringLiteral("Select image");
    request.folder = folder;
    auto chooser = dialogFileChooser();
    auto chosen = chooser->choose(&program.window, request);
    QPointer<QFileDialog> dialog = norv::test::waitForFileDialog(program.window);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog && dialog->isActiveWindow(); }));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, "pole");
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
        << "the completion list does not open";
    QTest::keyClicks(QApplication::activePopupWidget(), ".png");
    if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Return);
    if (dialog && dialog->isVisible()) QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(QCoro::waitFor(chosen), folder / "pole.png");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(focusedOn(program, program.image));
}

// A control hidden while its window waits for a dialog or a chooser keeps
// no hold on the window's keys: Space reaches no hidden button.
TEST_F(FocusReturnTest, AHiddenControlKeepsNoKeyboardFocus) {
    Program program;
    program.image->setFocus();
    ASSERT_TRUE(focusedOn(program, program.image));
    QSignalSpy pressed(program.image.data(), &QPushButton::clicked);
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
    program.image->hide();
    EXPECT_NE(program.window.focusWidget(), program.image.data());
    QTest::keyClick(program.window.windowHandle(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 0);
}

}  // namespace
