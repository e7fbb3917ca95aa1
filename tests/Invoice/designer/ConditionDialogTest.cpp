/*
 * Drives the condition dialog as a user would and compares the rule it answers with. open() starts
 * the edit as a coroutine task, keeps it in the fixture and waits for the dialog; the helpers then
 * find visible controls by accessible name and group, and operate them. result() waits for the
 * dialog to close and takes the rule, or nothing, out of the task. Adding or removing a condition
 * or group rebuilds the views, so pointers to groups and controls must be fetched again after such
 * a click.
 */
#include "Invoice/designer/ui/ConditionDialog.h"
#include "Invoice/designer/ui/ConditionViews.h"
#include "ScreenTest.h"
#include "TouchLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using pole::invoice::rules::Condition;
using pole::ui::ConditionDialogRequest;
using pole::ui::ContentDialog;
using pole::ui::makeCondition;
using Result = std::optional<Condition>;

// Accepts null, so a walk up the parents can test each step without a check of its own.
bool isGroupFrame(const QObject* object) {
    return object && object->objectName() == QStringLiteral("conditionGroup");
}

// The group views shown in the dialog, the root first, in reading order.
std::vector<QWidget*> groups(QWidget* dialog) {
    std::vector<QWidget*> found;
    for (QFrame* frame : dialog->findChildren<QFrame*>()) {
        // Frames hidden inside the dialog are skipped, so views that were replaced but not yet
        // deleted do not count as groups.
        if (isGroupFrame(frame) && frame->isVisibleTo(dialog)) found.push_back(frame);
    }
    return found;
}

// The visible controls named `name` whose nearest group view is `group`
// (any group when null), in reading order.
template <typename T>
std::vector<T*> named(QWidget* scope, const QString& name, QWidget* group = nullptr) {
    std::vector<T*> found;
    for (T* control : scope->findChildren<T*>()) {
        // Names are compared whole, so "Remove" does not also find "Remove group".
        if (control->accessibleName() != name || !control->isVisibleTo(scope->window())) continue;
        if (group) {
            // Climbs to the nearest group frame and no further. A control in a nested group
            // therefore belongs to that group alone, although findChildren on the dialog or an
            // outer group returns it too.
            QObject* owner = control->parent();
            while (owner && !isGroupFrame(owner)) owner = owner->parent();
            if (owner != group) continue;
        }
        found.push_back(control);
    }
    return found;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no match it
// gives null, which click, choose and type report as a failure; with several it records the
// failure and gives the first.
template <typename T>
T* only(QWidget* scope, const QString& name, QWidget* group = nullptr) {
    const std::vector<T*> found = named<T>(scope, name, group);
    EXPECT_EQ(found.size(), 1u) << name.toStdString();
    return found.empty() ? nullptr : found.front();
}

// A simulated click on a disabled button does nothing, so the state is asserted first and the
// failure names the button. An ASSERT here leaves only this helper, and the calling test runs on.
void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->accessibleName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    // Views rebuilt by the click are shown by the next turn of the event loop.
    QCoreApplication::processEvents();
}

void choose(QComboBox* list, const QString& label) {
    ASSERT_NE(list, nullptr);
    // findText gives -1 for a label that is not in the list. Passing that on would clear the
    // selection instead of failing the test.
    const int index = list->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    list->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void type(QLineEdit* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    box->clear();
    // Sends key presses rather than setting the text, so the box reacts as it does to a person,
    // including signals such as textEdited that setText does not send.
    QTest::keyClicks(box, text);
}

// The text of the refusal line (the dialog's red line under the tree).
QString refusal(QWidget* dialog) {
    for (QLabel* line : dialog->findChildren<QLabel*>()) {
        // The line is recognised by its colour, so its text can be compared without knowing it
        // beforehand. A change of that red in the dialog must be made here too.
        if (line->palette().color(QPalette::WindowText) == QColor(190, 0, 0) && line->isVisibleTo(dialog)) {
            return line->text();
        }
    }
    return QStringLiteral("(no refusal line)");
}

// Also gathers the labels of nested groups, and of everything when given the whole dialog, so
// callers ask whether a text is contained and do not compare the full list.
QStringList groupTexts(QWidget* group) {
    QStringList texts;
    for (QLabel* label : group->findChildren<QLabel*>()) {
        if (label->isVisibleTo(group->window()) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

// Awaits a task inside the running event loop (a task that already ended
// is fine too) and keeps what it gave.
QCoro::Task<> keep(QCoro::Task<Result> task, Result& out, std::exception_ptr& error, bool& done) {
    // The exception is stored because it would otherwise end up in the waiting task, where finish
    // could not rethrow it to the test. `done` is set last, on both paths, so whoever sees it can
    // read `out` and `error`.
    try {
        out = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

Result finish(QCoro::Task<Result> task) {
    Result out;
    std::exception_ptr error;
    bool done = false;
    // keep writes through references to the three locals above, so they have to outlive it. Should
    // the wait fail, the EXPECT records that and an empty Result is returned, which on its own
    // looks just like a cancelled dialog.
    QCoro::Task<> waiting = keep(std::move(task), out, error, done);
    EXPECT_TRUE(norv::test::waitUntil([&done] { return done; }));
    if (error) std::rethrow_exception(error);
    return out;
}

// Holds the window and the running edit for one test. A test opens a dialog, works on it and then
// calls result() once, since that moves the task out; after that it may open another.
class ConditionDialogTest : public norv::test::ScreenTest {
protected:
    ConditionDialogTest() {
        window_.resize(1280, 800);
        window_.show();
    }

    // Opens the dialog over `rule` in `window` (the fixture's when null)
    // and waits until it shows.
    ContentDialog* open(const Condition& rule, bool exclude = false, QWidget* window = nullptr) {
        ConditionDialogRequest request;
        request.rule = rule;
        request.exclude = exclude;
        request.window = window ? window : &window_;
        // As the designer styles its dialogs: no wider than the window less 24.
        request.style = [this](ContentDialog& dialog) {
            // With the default window this allows 1280 - 24 = 1256 pixels, with the narrow one 390
            // - 24 = 366. The width is read when the dialog is styled, so a test has to resize the
            // window before open().
            dialog.setMaximumWidth(std::max(window_.width() - 24, 200));
        };
        task_ = std::make_unique<QCoro::Task<Result>>(pole::ui::editConditions(std::move(request)));
        return norv::test::waitForDialog();
    }

    Result result() {
        // Waiting for the dialog to go first separates two faults: an unexpected refusal, which
        // leaves it open, fails here and not only as a missing rule.
        EXPECT_TRUE(norv::test::waitUntil([] { return norv::test::openDialog() == nullptr; }));
        return finish(std::move(*task_));
    }

    QWidget window_;
    // Declared after window_ and so destroyed before it: the task goes while the window named in
    // its request still exists.
    std::unique_ptr<QCoro::Task<Result>> task_;
};

TEST_F(ConditionDialogTest, BuildsARuleWithAGroupAndRefusesFaultyValuesUntilCorrected) {
    ContentDialog* dialog = open(Condition("all", {}));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "IF - choose matching records");
    EXPECT_EQ(groups(dialog).size(), 1u);
    EXPECT_TRUE(groupTexts(groups(dialog)[0]).contains("All conditions must match (AND). Empty group: all records match."));
    EXPECT_TRUE(named<QAbstractButton>(dialog, "Remove group").empty()) << "the root group stays";

    QWidget* root = groups(dialog)[0];
    QAbstractButton* add = only<QAbstractButton>(dialog, "+ Condition", root);
    add->setFocus();
    click(add);
    root = groups(dialog)[0];
    // The group's "+ Condition", made anew, keeps the focus.
    QAbstractButton* again = only<QAbstractButton>(dialog, "+ Condition", root);
    // Focus may arrive a few turns of the event loop later, so this waits. It compares with the
    // newly found button, because the one that was clicked belongs to the replaced view.
    EXPECT_TRUE(norv::test::waitUntil([&] { return dialog->focusWidget() == again; }));
    click(only<QAbstractButton>(dialog, "+ Group", root));
    ASSERT_EQ(groups(dialog).size(), 2u);
    QWidget* inner = groups(dialog)[1];

    // The new group answers ANY, and says so at once.
    choose(only<QComboBox>(dialog, "Condition group match", inner), "ANY");
    EXPECT_TRUE(groupTexts(inner).contains("At least one condition must match (OR).")) << groupTexts(inner).join('|').toStdString();
    // Assistive technology reads the changed text, not a fixed name.
    EXPECT_EQ(named<QLabel>(dialog, "At least one condition must match (OR).", inner).size(), 1u);

    // Its condition becomes a number comparison with a faulty value.
    choose(only<QComboBox>(dialog, "Field", inner), "Height");
    // The new condition began as "methods has Visual". Height does not offer "has", so the
    // comparison fell back to "is equal to".
    EXPECT_EQ(only<QComboBox>(dialog, "Comparison", inner)->currentText(), "is equal to");
    choose(only<QComboBox>(dialog, "Comparison", inner), "is at least");
    type(only<QLineEdit>(dialog, "Value", inner), "abc");
    click(norv::test::findButton(dialog, "Apply conditions"));
    EXPECT_EQ(refusal(dialog), "Enter a nonnegative number with at most two decimals.");
    EXPECT_TRUE(dialog->isVisible());
    type(only<QLineEdit>(dialog, "Value", inner), "40");

    // A second condition in the group: a disposition picked from its list.
    click(only<QAbstractButton>(dialog, "+ Condition", inner));
    // The old frame was replaced by the added condition. Choices in the lists above needed no such
    // lookup, as they leave the group's frame in place.
    inner = groups(dialog)[1];
    EXPECT_EQ(only<QLineEdit>(dialog, "Value", inner)->text(), "40") << "kept across the rebuild";
    QComboBox* secondField = named<QComboBox>(dialog, "Field", inner).at(1);
    choose(secondField, "Disposition");
    // Index 0 although this is the second condition: the height condition edits its value in a
    // QLineEdit, so the disposition list is the only QComboBox named "Value" in the group.
    QComboBox* disposition = named<QComboBox>(dialog, "Value", inner).at(0);
    EXPECT_EQ(disposition->currentIndex(), -1);
    EXPECT_EQ(disposition->count(), 3);
    choose(disposition, "REJECT");

    // The root's own condition asks for a blank inspection method.
    root = groups(dialog)[0];
    // Finds a single "Comparison" because the two in the inner group have that group as their
    // nearest frame.
    choose(only<QComboBox>(dialog, "Comparison", root), "is blank");
    bool noteShown = false;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        noteShown = noteShown || (label->text() == "No comparison value needed" && label->isVisibleTo(dialog));
    }
    EXPECT_TRUE(noteShown);
    EXPECT_TRUE(named<QComboBox>(dialog, "Value", root).empty());

    // A text condition left blank is refused; removing it clears the way.
    click(only<QAbstractButton>(dialog, "+ Condition", root));
    root = groups(dialog)[0];
    // The root now holds two conditions of its own with the inner group between them. The group's
    // controls are not counted, so index 1 is the condition just added.
    choose(named<QComboBox>(dialog, "Field", root).at(1), "Pole Number");
    click(norv::test::findButton(dialog, "Apply conditions"));
    EXPECT_EQ(refusal(dialog), "Enter a comparison value.");
    EXPECT_EQ(named<QLabel>(dialog, "Enter a comparison value.").size(), 1u) << "the refusal is read out";
    EXPECT_TRUE(dialog->isVisible());
    click(named<QAbstractButton>(dialog, "Remove", root).at(1));

    click(norv::test::findButton(dialog, "Apply conditions"));
    const Result rule = result();
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(*rule, Condition("all", {makeCondition("methods", "missing", ""),
                                       Condition("any", {makeCondition("height", "at-least", "40"),
                                                         makeCondition("disposition", "equals", "REJECT")})}));
}

TEST_F(ConditionDialogTest, CancelAndAPresenterThatShowsNothingAnswerNothing) {
    ContentDialog* dialog = open(Condition("all", {makeCondition("height", "at-least", "40")}));
    ASSERT_NE(dialog, nullptr);
    // Leaves an edit pending, so that Cancel has something to discard. The answer is empty, not
    // the rule as it was opened.
    click(only<QAbstractButton>(dialog, "+ Condition"));
    click(norv::test::findButton(dialog, "Cancel"));
    EXPECT_FALSE(result().has_value());

    ConditionDialogRequest busy;
    busy.rule = Condition("all", {});
    busy.window = &window_;
    // Stands in for showing the dialog and ends at once with None, so the edit must cope with a
    // dialog that never appeared. It captures nothing, so its coroutine depends on no closure
    // staying alive.
    busy.presenter = [](ContentDialog&) -> QCoro::Task<pole::ui::ContentDialogResult> {
        co_return pole::ui::ContentDialogResult::None;
    };
    EXPECT_FALSE(finish(pole::ui::editConditions(std::move(busy))).has_value());
}

TEST_F(ConditionDialogTest, AWindowClosedUnderTheOpenDialogAnswersNothing) {
    // The window deletes the dialog with itself while the edit awaits it.
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    window->show();
    ASSERT_NE(open(Condition("all", {makeCondition("height", "at-least", "40")}), false, window.get()), nullptr);
    // Deletes the dialog in the middle of the edit. The task must still end, with no answer and
    // without reading the controls that went with the window.
    window.reset();
    EXPECT_FALSE(finish(std::move(*task_)).has_value());
}

TEST_F(ConditionDialogTest, ExcludeRuleAndSingleConditionsComeBackAsTheyCame) {
    // An item's default exclude rule: applied unchanged, the same empty group.
    ContentDialog* dialog = open(Condition("any", {}), true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "EXCEPT WHEN - exclude matching records");
    EXPECT_TRUE(groupTexts(dialog).contains("Records matching these conditions are excluded from this item."));
    EXPECT_EQ(only<QComboBox>(dialog, "Condition group match")->currentText(), "ANY");
    EXPECT_TRUE(groupTexts(groups(dialog)[0]).contains("At least one condition must match (OR). Empty group: no records match."));
    click(norv::test::findButton(dialog, "Apply conditions"));
    // Compares an optional with a plain rule, so an empty answer fails as well. That tells an
    // applied empty group from a cancelled edit.
    EXPECT_EQ(result(), Condition("any", {}));

    // A single yes/no condition shows inside ALL, stores "true" for Yes and
    // comes back alone.
    dialog = open(makeCondition("estimated", "equals", "false"));
    ASSERT_NE(dialog, nullptr);
    // The ALL group is only the wrapper the tree puts around a lone condition. It is gone from the
    // answer below because it still holds just that one condition.
    EXPECT_EQ(only<QComboBox>(dialog, "Condition group match")->currentText(), "ALL");
    QComboBox* value = only<QComboBox>(dialog, "Value");
    EXPECT_EQ(value->currentText(), "No");
    choose(value, "Yes");
    click(norv::test::findButton(dialog, "Apply conditions"));
    EXPECT_EQ(result(), makeCondition("estimated", "equals", "true"));
}

TEST_F(ConditionDialogTest, RulesTheBuilderCannotOpenFailBeforeAnythingShows) {
    struct Case {
        Condition rule;
        std::string message;
    };
    // 128 conditions and their group make 129 nodes, one too many. The unknown field can be built
    // into a Condition without complaint, so the edit itself has to refuse it.
    const std::vector<Case> cases{
        {Condition("all", std::vector<Condition>(128, makeCondition("height", "present", ""))),
         "A rule may have at most 128 conditions and six levels."},
        {Condition("all", {makeCondition("bogus", "equals", "1")}), "Unknown invoice field: bogus"},
    };
    for (const Case& c : cases) {
        ConditionDialogRequest request;
        request.rule = c.rule;
        request.window = &window_;
        // The exception reaches refusalOf by way of finish, which rethrows what the task ended
        // with.
        EXPECT_EQ(norv::test::refusalOf<std::invalid_argument>(
                      [&] { finish(pole::ui::editConditions(std::move(request))); }),
                  c.message);
        EXPECT_EQ(norv::test::openDialog(), nullptr);
    }
}

TEST_F(ConditionDialogTest, ViewsOfferWhatTheRuleHoldsAndStopAtTheLimits) {
    // Groups nested down to depth 5, the deepest holding a legacy condition
    // and a method no list offers.
    Condition deepest("all", {makeCondition("resistance_any", "greater", "5"), makeCondition("methods", "has", "Drone")});
    Condition rule = deepest;
    // Five wraps put the starting group at depth 5, so six groups are shown, at indexes 0 to 5.
    for (int level = 0; level < 5; ++level) rule = Condition("all", {rule});
    ContentDialog* dialog = open(rule);
    ASSERT_NE(dialog, nullptr);
    const std::vector<QWidget*> shown = groups(dialog);
    ASSERT_EQ(shown.size(), 6u);
    QWidget* depth5 = shown.back();
    EXPECT_TRUE(only<QAbstractButton>(dialog, "+ Condition", depth5)->isEnabled());
    // A new group comes with a condition inside, which would lie at depth 7 here. One group
    // further up, at depth 4, that condition lands at 6 and the button stays enabled.
    EXPECT_FALSE(only<QAbstractButton>(dialog, "+ Group", depth5)->isEnabled());
    EXPECT_TRUE(only<QAbstractButton>(dialog, "+ Group", shown[4])->isEnabled());

    const std::vector<QComboBox*> fields = named<QComboBox>(dialog, "Field", depth5);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->currentText(), "Resistance (legacy compatible)");
    EXPECT_EQ(fields[0]->count(), fields[1]->count() + 1) << "the legacy field only where it is used";
    QComboBox* method = named<QComboBox>(dialog, "Value", depth5).at(0);
    // The four known methods and "Drone", which is added because the rule holds it.
    EXPECT_EQ(method->count(), 5);
    EXPECT_EQ(method->currentText(), "Drone");

    // A condition lands at depth 6, where nothing more can be added.
    click(only<QAbstractButton>(dialog, "+ Condition", depth5));
    EXPECT_EQ(named<QAbstractButton>(dialog, "Remove", groups(dialog).back()).size(), 3u);

    // Removing a group takes everything inside it.
    click(only<QAbstractButton>(dialog, "Remove group", groups(dialog)[1]));
    // The removed group lay directly under the root and held the other four, so only the root is
    // left. It was given as a group and so comes back as an empty "all".
    EXPECT_EQ(groups(dialog).size(), 1u);
    click(norv::test::findButton(dialog, "Apply conditions"));
    EXPECT_EQ(result(), Condition("all", {}));
}

// The name serves as test suffix, screenshot name and failure text. GoogleTest accepts only
// letters, digits and underscores in such a suffix, so it must be one plain word, different for
// each size.
struct WindowSize {
    const char* name;
    int width;
    int height;
};

class ConditionDialogLayoutTest : public ConditionDialogTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(ConditionDialogLayoutTest, FitsTheWindowWithTouchSizedControls) {
    const WindowSize size = GetParam();
    window_.resize(size.width, size.height);
    QCoreApplication::processEvents();
    // Mixes list, number and text editors, a comparison without a value and a nested group. The
    // blank "pole" value is deliberate: Apply is refused, so the layout is measured with the
    // refusal line showing.
    const Condition rule(
        "all", {makeCondition("methods", "has", "Sound & Bore"),
                Condition("any", {makeCondition("disposition", "equals", "REJECT"),
                                  makeCondition("height", "at-least", "40"), makeCondition("estimated", "present", "")}),
                makeCondition("pole", "contains", "")});
    ContentDialog* dialog = open(rule);
    ASSERT_NE(dialog, nullptr);
    click(norv::test::findButton(dialog, "Apply conditions"));
    EXPECT_EQ(refusal(dialog), "Enter a comparison value.");
    // The dialog may take a few turns of the event loop to settle at its new size, so the limit is
    // awaited rather than checked once.
    ASSERT_TRUE(norv::test::waitUntil([&] {
        return dialog->width() <= size.width && dialog->height() <= size.height;
    })) << dialog->width() << "x" << dialog->height();

    auto* scroller = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    norv::test::expectTouchLayout(dialog, dialog, dialog, size.name);
    const bool narrow = size.width < 650;
    // Narrow, a condition's comparison goes under its field; wide, beside it.
    for (auto* grid : dialog->findChildren<pole::ui::ConditionLeafGrid*>()) {
        if (!grid->isVisibleTo(dialog)) continue;
        QComboBox* field = nullptr;
        QComboBox* comparison = nullptr;
        for (QComboBox* list : grid->findChildren<QComboBox*>()) {
            if (list->accessibleName() == "Field") field = list;
            if (list->accessibleName() == "Comparison") comparison = list;
        }
        ASSERT_TRUE(field && comparison);
        // Both positions are mapped into the grid, so they compare correctly even if the two lists
        // have different parents. The comparison counts as under the field when its top is at or
        // below the field's bottom edge.
        const int fieldBottom = field->mapTo(grid, QPoint(0, field->height())).y();
        const bool under = comparison->mapTo(grid, QPoint(0, 0)).y() >= fieldBottom;
        EXPECT_EQ(under, narrow) << size.name << " " << grid->width();
    }
    norv::test::screenshot(QStringLiteral("condition-dialog-%1").arg(size.name));
    click(norv::test::findButton(dialog, "Cancel"));
    EXPECT_FALSE(result().has_value());
}

// Conditions added while the dialog shows make it taller, and its buttons
// stay whole below the conditions also when narrow texts wrap.
TEST_P(ConditionDialogLayoutTest, GrowsWithAddedConditionsAndKeepsItsButtonsClear) {
    const WindowSize size = GetParam();
    window_.resize(size.width, size.height);
    QCoreApplication::processEvents();
    ContentDialog* dialog = open(Condition("all", {}));
    ASSERT_NE(dialog, nullptr);
    // The button is looked up again in each round because the click before it rebuilt the view.
    for (int added = 0; added < 2; ++added) click(norv::test::findButton(dialog, "+ Condition"));
    norv::test::expectTouchLayout(dialog, dialog, dialog, size.name);
    auto* scroller = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    // The scroll area and the buttons are measured in the dialog's coordinates, so the rectangles
    // can be compared directly. A button must lie wholly inside the dialog and share no pixel with
    // the area that holds the conditions.
    const QRect conditions(scroller->mapTo(dialog, QPoint(0, 0)), scroller->size());
    for (const char* name : {"Apply conditions", "Cancel"}) {
        QAbstractButton* button = norv::test::findButton(dialog, name);
        ASSERT_NE(button, nullptr);
        const QRect shown(button->mapTo(dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog->rect().contains(shown)) << size.name << ": " << name << " leaves the dialog";
        EXPECT_FALSE(conditions.intersects(shown)) << size.name << ": the conditions cover " << name;
    }
    EXPECT_LE(dialog->height(), size.height);
    click(norv::test::findButton(dialog, "Cancel"));
    EXPECT_FALSE(result().has_value());
}

// The two widths lie on either side of the 650 pixels where the layout test expects the comparison
// to move under its field.
INSTANTIATE_TEST_SUITE_P(Windows, ConditionDialogLayoutTest,
                         ::testing::Values(WindowSize{"wide", 1280, 800}, WindowSize{"narrow", 390, 844}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
