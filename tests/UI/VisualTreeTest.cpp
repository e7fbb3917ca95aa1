/*
 * Builds small widget trees by hand and checks what the tree walkers make of them: containsTextBox
 * answers whether a tree offers text entry, collectEnabledStates lists its controls with their
 * enabled switches, and restoreEnabledStates puts a list back. Only the root of a tree is held by
 * a unique_ptr; the rest are raw pointers. The restore works from the list taken earlier, so
 * collecting must come first.
 */
#include "ScreenTest.h"
#include "UI/ui/VisualTree.h"
#include "UI/ui/Widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>

#include <memory>

namespace {

using namespace pole::ui;

TEST(VisualTree, FindsTextBoxesAtAnyDepth) {
    auto panel = std::unique_ptr<QWidget>(stackPanel(4));
    auto* border = new QFrame;
    auto* inner = stackPanel(0, Qt::Vertical, border);
    append(inner, new QLineEdit);
    append(panel.get(), new QLabel("caption"));
    append(panel.get(), border);
    EXPECT_TRUE(containsTextBox(panel.get()));

    auto scroller = std::make_unique<QScrollArea>();
    auto* scrolled = stackPanel(4);
    append(scrolled, new QPushButton("OK"));
    append(scrolled, new QPlainTextEdit);
    // QScrollArea puts its widget under its viewport, so the text box here lies below two layers
    // that no layout of the test holds.
    scroller->setWidget(scrolled);
    EXPECT_TRUE(containsTextBox(scroller.get()));

    auto secret = std::unique_ptr<QWidget>(stackPanel(4));
    auto* pin = new QLineEdit;
    // The password echo mode alone makes this line edit not count; the one above, in the default
    // mode, does.
    pin->setEchoMode(QLineEdit::Password);
    append(secret.get(), pin);
    append(secret.get(), new QTextBrowser);  // read-only text is not a text box
    append(secret.get(), new QPushButton("Sign in"));
    EXPECT_FALSE(containsTextBox(secret.get()));
    EXPECT_FALSE(containsTextBox(nullptr));
}

TEST(VisualTree, EnabledStatesAreListedInTreeOrderAndRestored) {
    auto panel = std::unique_ptr<QWidget>(stackPanel(4));
    auto* save = new QPushButton("Save");
    auto* skip = new QPushButton("Skip");
    skip->setEnabled(false);
    append(panel.get(), save);
    append(panel.get(), skip);
    auto* group = stackPanel(4);
    auto* inner = new QPushButton("Inner");
    auto* innerOff = new QLineEdit;
    innerOff->setEnabled(false);
    append(group, inner);
    append(group, innerOff);
    append(panel.get(), group);
    auto* scroller = new QScrollArea;
    auto* scrolled = new QPushButton("Scrolled");
    scroller->setWidget(scrolled);
    append(panel.get(), scroller);
    group->setEnabled(false);  // children of a disabled parent keep their own switch

    std::vector<EnabledState> states;
    collectEnabledStates(panel.get(), states);
    std::vector<std::pair<QWidget*, bool>> seen;
    for (const auto& [control, enabled] : states) seen.emplace_back(control.data(), enabled);
    // The stack panels are not listed. The entry for inner is true although isEnabled() answers
    // false for it while group is off.
    const std::vector<std::pair<QWidget*, bool>> expected = {
        {save, true}, {skip, false}, {inner, true}, {innerOff, false}, {scroller, true}, {scrolled, true}};
    EXPECT_EQ(seen, expected);

    for (const auto& [control, enabled] : states) control->setEnabled(false);
    // The list has no entry for group, so the restore would leave it off and inner would still
    // read as disabled.
    group->setEnabled(true);
    restoreEnabledStates(states);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(skip->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_FALSE(innerOff->isEnabled());
    EXPECT_TRUE(scrolled->isEnabled());

    // A control gone before the restore is skipped; the ones after it are
    // still restored.
    delete inner;
    // The survivors are set to the opposite of their recorded states, so the checks below fail
    // unless the restore acts.
    save->setEnabled(false);
    scrolled->setEnabled(false);
    innerOff->setEnabled(true);
    restoreEnabledStates(states);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(innerOff->isEnabled());
    EXPECT_TRUE(scrolled->isEnabled());
}

}  // namespace
