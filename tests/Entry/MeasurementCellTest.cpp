/*
 * Covers the measurement cells, the inspection method selector and the REJECT and DANGER toggles,
 * first as rules on a record and then as widgets. In the widget tests a menu choice or toggle
 * press changes the record through a fake editor, which announces the changed key; the fixture's
 * subscription passes that key to the field views, and the controls redraw from the record. Value
 * buttons take another path: they hand key and caption to a host callback and write nothing. Host
 * settings are filled in before a row is built.
 */
#include "FakeRecordEditor.h"
#include "Entry/FieldViews.h"
#include "ButtonImage.h"
#include "Entry/MeasurementCell.h"
#include "Entry/ui/MeasurementCell.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "PoleFormProbes.h"
#include "ScreenTest.h"
#include "UI/ui/Widgets.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <set>
#include <string>
#include <vector>

namespace {

using norv::test::ScreenTest;
using norv::test::shownInvalid;
using pole::Inspection;

TEST(MeasurementRules, OnlyCircumferenceIsJudged) {
    struct Case {
        const char* key;
        const char* value;
        bool valid;
    };
    // The circumference must be a whole number from 14 to 120, both ends included, with no
    // trimming: " 40" fails, and so does "4O", which ends in a letter. The other keys pass
    // whatever they hold, even "abc".
    const Case cases[] = {
        {"original", "14", true},   {"original", "120", true},  {"original", "40", true},
        {"original", "13", false},  {"original", "121", false}, {"original", "14.5", false},
        {"original", "", false},    {"original", " 40", false}, {"original", "4O", false},
        {"effective", "", true},    {"effective", "abc", true}, {"decay_this", "999", true},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields[c.key] = c.value;
        EXPECT_EQ(pole::measurementCaptionValid(record, c.key), c.valid) << c.key << " '" << c.value << "'";
    }
}

TEST(MeasurementRules, InspectionMethodsSingleOrMultiple) {
    struct Click {
        const char* method;
        // Matters in multiple mode, where it adds or removes the method. The single mode rows pass
        // false and the method is chosen all the same.
        bool checked;
    };
    struct Case {
        bool multiple;
        std::set<std::string> before;
        std::vector<Click> clicks;
        std::set<std::string> after;
        std::string text;
    };
    // Two methods already stored survive in single mode until the first click, which replaces them
    // both. The text lists methods in the sorted order of the set, so "Visual" then "Excavate"
    // reads "Excavate, Visual".
    const Case cases[] = {
        {false, {}, {}, {}, "Select inspection methods"},
        {false, {}, {{"Visual", false}}, {"Visual"}, "Visual"},
        {false, {}, {{"Visual", false}, {"Excavate", false}}, {"Excavate"}, "Excavate"},
        {false, {"Visual", "Excavate"}, {}, {"Visual", "Excavate"}, "Excavate, Visual"},
        {false, {"Visual", "Excavate"}, {{"Sound & Bore", false}}, {"Sound & Bore"}, "Sound & Bore"},
        {true, {}, {{"Visual", true}, {"Excavate", true}}, {"Excavate", "Visual"}, "Excavate, Visual"},
        {true, {}, {{"Visual", true}, {"Excavate", true}, {"Visual", false}, {"Excavate", false}}, {},
         "Select inspection methods"},
        {true, {"Partial Excavate"}, {{"Sound & Bore", true}}, {"Partial Excavate", "Sound & Bore"},
         "Partial Excavate, Sound & Bore"},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.inspection_methods = c.before;
        for (const auto& click : c.clicks) pole::chooseInspectionMethod(record, click.method, c.multiple, click.checked);
        EXPECT_EQ(record.inspection_methods, c.after) << c.text;
        EXPECT_EQ(pole::inspectionMethodText(record), c.text);
    }
    // The list of names has an order of its own, unlike the sorted set used for the text above.
    EXPECT_EQ(pole::inspectionMethodNames(),
              (std::vector<std::string>{"Visual", "Sound & Bore", "Partial Excavate", "Excavate"}));
}

TEST(MeasurementRules, DispositionHasThreeStates) {
    struct Case {
        const char* before;
        const char* pressed;
        const char* after;
    };
    // A press clears the disposition when the stored word matches exactly. Any other text is
    // replaced by the pressed word, so "Reject" with REJECT pressed becomes "REJECT" instead of
    // being switched off.
    const Case cases[] = {
        {"", "REJECT", "REJECT"},      {"REJECT", "REJECT", ""},   {"DANGER", "REJECT", "REJECT"},
        {"Reject", "REJECT", "REJECT"}, {"GOOD", "REJECT", "REJECT"}, {"", "DANGER", "DANGER"},
        {"DANGER", "DANGER", ""},      {"REJECT", "DANGER", "DANGER"}, {"danger", "DANGER", "DANGER"},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields["disposition"] = c.before;
        // Checked before the press, so this describes the stored word. Wrapping it in std::string
        // compares the characters rather than two pointers.
        EXPECT_EQ(pole::dispositionActive(record, pole::rejectWord), std::string(c.before) == "REJECT");
        EXPECT_EQ(pole::dispositionActive(record, pole::dangerWord), std::string(c.before) == "DANGER");
        pole::pressDisposition(record, c.pressed);
        EXPECT_EQ(pole::inspectionFieldText(record, "disposition"), c.after) << c.before << " + " << c.pressed;
    }
}

// Cells and the method row of a record in a 390 px wide panel.
class MeasurementCellTest : public ScreenTest {
protected:
    MeasurementCellTest() {
        window.resize(390, 400);
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        panel->resize(390, 400);
        // The host gets the addresses of the fixture's own editor and views, so controls built
        // with it work on the same record the tests inspect.
        host.editor = &editor;
        host.views = &views;
        host.helpIcon = norv::test::sourceDir() / "assets" / "help-tooltip.svg";
        host.calculator = [this] { ++calculatorPresses; };
        // Notes the request instead of opening an editor, so a test can check which key and
        // caption were handed over.
        host.editField = [this](const std::string& key, const QString& caption) { edits.push_back({key, caption}); };
    }

    void show() {
        window.show();
        // Runs the pending layout events, so that sizes read after show() are those of the laid
        // out controls.
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* named(const QString& name) const {
        return norv::test::namedIn<T>(panel, name);
    }
    QLabel* labelWithText(const QString& text) const { return norv::test::labelIn(panel, text); }
    // The colour the button is painted with, away from its text.
    static QColor painted(QWidget* button) { return button->grab().toImage().pixelColor(5, 5); }
    // Clicks the selector's menu item like a tap on it.
    void pick(const QString& method) {
        auto* selector = named<QPushButton>("Inspection method");
        ASSERT_NE(selector, nullptr);
        // Menu text treats "&" as a shortcut mark, so a name like "Sound & Bore" is compared in
        // the form literalText() gives it, not as plain text.
        for (QAction* action : selector->menu()->actions()) {
            if (action->text() == pole::ui::literalText(method)) {
                action->trigger();
                return;
            }
        }
        // Ends pick() but not the test that called it, so the checks that follow still run.
        FAIL() << "no method " << method.toStdString();
    }

    struct Edit {
        std::string key;
        QString caption;
    };

    QWidget window;
    QWidget* panel = nullptr;
    // The order of these members matters: the editor is built from the record, and the
    // subscription further down uses both editor and views. Destruction runs in reverse, so the
    // subscription ends before what it refers to is gone.
    Inspection record;
    norv::test::FakeRecordEditor editor{record};
    pole::FieldViews views;
    // The controls show what the editor tells, as a screen has them do.
    pole::Subscription shown = editor.subscribe([this](const std::string& key) { views.refresh(key); });
    pole::ui::MeasurementHost host;
    // An alias for the editor's own counter, so it needs no updating here.
    int& changes = editor.changes;
    int calculatorPresses = 0;
    std::vector<Edit> edits;
};

TEST_F(MeasurementCellTest, CircumferenceCaptionColour) {
    for (const char* value : {"13", "121", "14.5", "", "14", "120"}) {
        // Created without a parent, so the loop has to delete it. A new row for each value also
        // ensures that the label found is the caption of that value.
        QWidget* row = pole::ui::stackPanel();
        record.fields["original"] = value;
        pole::ui::measurementCell(row, host, "original", QStringLiteral("Circumference"));
        QLabel* caption = row->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        const bool valid = std::string(value) == "14" || std::string(value) == "120";
        EXPECT_EQ(shownInvalid(caption), !valid) << value;
        delete row;
    }
}

TEST_F(MeasurementCellTest, ValueButtonHandsTheEditOver) {
    record.fields["effective"] = "42";
    QWidget* row = pole::ui::stackPanel(0, Qt::Horizontal, panel);
    QPushButton* effective = pole::ui::measurementCell(row, host, "effective", QStringLiteral("Eff Circ"));
    QPushButton* decay = pole::ui::measurementCell(row, host, "decay_this", QStringLiteral("Decay This Cycle"));
    pole::ui::append(panel, row);
    show();
    EXPECT_EQ(effective->text(), "42");
    // The name is the caption, a space and the value, so an empty value leaves the trailing space
    // seen in "Decay This Cycle ".
    EXPECT_EQ(effective->accessibleName(), "Eff Circ 42");
    EXPECT_EQ(decay->text(), "");
    EXPECT_EQ(decay->accessibleName(), "Decay This Cycle ");
    EXPECT_GE(effective->height(), 48);
    QTest::mouseClick(decay, Qt::LeftButton);
    // Fatal, because the next lines index into the list. A single entry also shows that the
    // neighbouring cell stayed silent.
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].key, "decay_this");
    EXPECT_EQ(edits[0].caption, "Decay This Cycle");
    EXPECT_EQ(changes, 0) << "the cell writes nothing itself";
}

TEST_F(MeasurementCellTest, CalculatorHelpOnlyBesideEffCirc) {
    struct Case {
        const char* key;
        bool enabled;
        bool help;
    };
    for (const Case& c : {Case{"effective", true, true}, Case{"effective", false, false}, Case{"original", true, false},
                          Case{"decay_this", true, false}, Case{"decay_last", true, false}}) {
        // Removes the cell of the round before, whose help button the lookup by name could
        // otherwise find.
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        // Set before the cell is built, as the presence of the button is checked without any later
        // refresh.
        host.calculatorEnabled = c.enabled;
        QWidget* row = pole::ui::stackPanel(0, Qt::Horizontal, panel);
        pole::ui::measurementCell(row, host, c.key, QStringLiteral("Caption"));
        pole::ui::append(panel, row);
        show();
        auto* help = named<QPushButton>("Eff Circ calculator");
        EXPECT_EQ(help != nullptr, c.help) << c.key << " " << c.enabled;
        // Just the first case gets past this point, which is why one calculator press is the right
        // count at the end.
        if (!help) continue;
        EXPECT_EQ(help->toolTip(), "Additional information");
        EXPECT_EQ(help->width(), help->height());
        EXPECT_GE(help->height(), 48);
        EXPECT_TRUE(labelWithText("   ") != nullptr) << "three spaces between caption and button";
        auto* graphic = qobject_cast<pole::ui::GraphicButton*>(help);
        ASSERT_NE(graphic, nullptr);
        // The picture's height is judged by comparing paintings: it must match one drawn at
        // caption height and differ from one drawn 4 px taller. The second check shows that the
        // comparison can tell sizes apart.
        const int caption = labelWithText("Caption")->height();
        EXPECT_TRUE(norv::test::paintsAt(*graphic, host.helpIcon, caption)) << "the picture is as tall as the caption";
        EXPECT_FALSE(norv::test::paintsAt(*graphic, host.helpIcon, caption + 4)) << "a taller picture looks otherwise";
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(calculatorPresses, 1);
    }
}

TEST_F(MeasurementCellTest, MethodSelectorSingleChoice) {
    pole::ui::inspectionMethodRow(panel, host);
    show();
    auto* selector = named<pole::ui::WrappedButton>("Inspection method");
    auto* reject = named<QPushButton>("REJECT");
    auto* danger = named<QPushButton>("DANGER");
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(reject, nullptr);
    ASSERT_NE(danger, nullptr);
    EXPECT_EQ(selector->wrappedText(), "Select inspection methods");
    EXPECT_TRUE(shownInvalid(labelWithText("Inspection method")));
    // The toggles exist from the start and are merely hidden while no method is chosen, which
    // leaves the whole row to the selector.
    EXPECT_FALSE(reject->isVisible());
    EXPECT_FALSE(danger->isVisible());
    EXPECT_EQ(selector->width(), panel->width()) << "without a method the selector fills the row";
    EXPECT_GE(selector->height(), 48);
    // One method at a time: the items are exclusive, and the chosen one is checked.
    for (QAction* action : selector->menu()->actions()) EXPECT_FALSE(action->isChecked());
    // The missing choice is also spoken: ", required" follows the text until a method is chosen.
    EXPECT_EQ(selector->accessibleDescription(), "Select inspection methods, required");

    pick("Visual");
    // Showing the toggles changes the layout through posted events; without running them the width
    // compared below could still be the full row.
    QCoreApplication::processEvents();
    EXPECT_EQ(record.inspection_methods, (std::set<std::string>{"Visual"}));
    EXPECT_EQ(selector->wrappedText(), "Visual");
    EXPECT_EQ(selector->accessibleDescription(), "Visual");
    QStringList checked;
    for (QAction* action : selector->menu()->actions())
        if (action->isChecked()) checked << action->text();
    EXPECT_EQ(checked, QStringList{"Visual"});
    EXPECT_FALSE(shownInvalid(labelWithText("Inspection method")));
    EXPECT_TRUE(reject->isVisible());
    EXPECT_TRUE(danger->isVisible());
    // With a panel 390 px wide the selector has to be narrower than 260 px, which leaves room for
    // both toggles.
    EXPECT_LT(selector->width(), panel->width() * 2 / 3);
    EXPECT_GE(reject->height(), 48);

    pick("Excavate");
    // The second choice replaces the first rather than joining it, and each of the two picks
    // counts as one change.
    EXPECT_EQ(record.inspection_methods, (std::set<std::string>{"Excavate"}));
    EXPECT_EQ(changes, 2);
}

TEST_F(MeasurementCellTest, MethodSelectorMultipleChoice) {
    host.multipleMethods = true;
    // Filled in before the row is built, so the menu must open with this method already checked.
    record.inspection_methods = {"Sound & Bore"};
    pole::ui::inspectionMethodRow(panel, host);
    show();
    auto* selector = named<pole::ui::WrappedButton>("Inspection method");
    ASSERT_NE(selector, nullptr);
    QStringList checked;
    // The name is read through the accessibility interface because action->text() holds the form
    // with the shortcut mark escaped. The action's index serves as the child index.
    for (QAction* action : selector->menu()->actions())
        if (action->isChecked()) checked << QAccessible::queryAccessibleInterface(selector->menu())
                                                ->child(static_cast<int>(selector->menu()->actions().indexOf(action)))
                                                ->text(QAccessible::Name);
    // Read as written, not with the "&" taken for a shortcut mark.
    EXPECT_EQ(checked, QStringList{"Sound & Bore"});

    // Picking a checked method takes it away again. With this one, Visual and Excavate added and
    // then both removed, five picks give the five changes expected at the end.
    pick("Sound & Bore");
    EXPECT_TRUE(record.inspection_methods.empty());
    pick("Visual");
    pick("Excavate");
    EXPECT_EQ(selector->wrappedText(), "Excavate, Visual");
    pick("Visual");
    pick("Excavate");
    EXPECT_TRUE(record.inspection_methods.empty());
    EXPECT_EQ(selector->wrappedText(), "Select inspection methods");
    EXPECT_FALSE(named<QPushButton>("REJECT")->isVisible());
    EXPECT_EQ(changes, 5);
}

// The method list opens at least as wide as its field, with room for the
// longest name beside the check column, with and without a method chosen.
TEST_F(MeasurementCellTest, MethodListIsAsWideAsItsFieldAndItsNames) {
    for (const bool chosen : {false, true}) {
        record.inspection_methods.clear();
        if (chosen) record.inspection_methods = {"Visual"};
        pole::ui::inspectionMethodRow(panel, host);
        show();
        pole::ui::WrappedButton* selector = nullptr;
        // The accessible name and visibility together single out the selector of the current
        // round.
        for (auto* found : panel->findChildren<pole::ui::WrappedButton*>())
            if (found->accessibleName() == "Inspection method" && found->isVisible()) selector = found;
        ASSERT_NE(selector, nullptr);
        QMenu* menu = selector->menu();
        // popup() returns at once, where exec() would block the test until the menu closed; the
        // wait below covers the time until it is visible.
        menu->popup(selector->mapToGlobal(QPoint(0, selector->height())));
        ASSERT_TRUE(norv::test::waitUntil([menu] { return menu->isVisible(); }));
        EXPECT_GE(menu->width(), selector->width()) << (chosen ? "chosen" : "none chosen");
        for (QAction* action : menu->actions()) {
            const int text = menu->fontMetrics().horizontalAdvance(action->text());
            // The 48 px on top of the measured text stand for the check column and the padding
            // around the name.
            EXPECT_GE(menu->actionGeometry(action).width(), text + 48) << action->text().toStdString();
        }
        menu->hide();
        // Direct children only: deleting a widget deletes its descendants too, so a recursive list
        // would contain pointers to widgets already gone.
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    }
}

TEST_F(MeasurementCellTest, DispositionToggles) {
    // Both toggles use this one red when active and this grey when not, so colour alone tells the
    // state and not which word is set.
    const QColor red(0xBE, 0x00, 0x00);
    const QColor grey(0xD3, 0xD7, 0xDC);
    record.inspection_methods = {"Visual"};
    record.fields["disposition"] = "REJECT";
    pole::ui::inspectionMethodRow(panel, host);
    show();
    auto* reject = named<QPushButton>("REJECT");
    auto* danger = named<QPushButton>("DANGER");
    ASSERT_NE(reject, nullptr);
    ASSERT_NE(danger, nullptr);
    EXPECT_EQ(painted(reject), red);
    EXPECT_EQ(painted(danger), grey);

    struct Step {
        QPushButton* pressed;
        const char* disposition;
        QColor reject;
        QColor danger;
    };
    // Starts with REJECT active. Pressing DANGER switches over in one step, since a single field
    // holds the word; pressing the active toggle again empties that field. Both colours are
    // checked after each press, so a toggle that failed to redraw would show.
    for (const Step& step : {Step{danger, "DANGER", grey, red}, Step{danger, "", grey, grey},
                             Step{reject, "REJECT", red, grey}, Step{reject, "", grey, grey}}) {
        QTest::mouseClick(step.pressed, Qt::LeftButton);
        EXPECT_EQ(pole::inspectionFieldText(record, "disposition"), step.disposition);
        EXPECT_EQ(painted(reject), step.reject) << step.disposition;
        EXPECT_EQ(painted(danger), step.danger) << step.disposition;
    }
    EXPECT_EQ(changes, 4);

    // Hover keeps the state colour.
    QTest::mouseClick(reject, Qt::LeftButton);
    QTest::mouseMove(reject);
    // Set by hand so that the button counts as hovered wherever the test platform believes the
    // pointer is.
    reject->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(painted(reject), red);
}

TEST_F(MeasurementCellTest, HiddenTogglesKeepTheDisposition) {
    host.multipleMethods = true;
    record.inspection_methods = {"Visual"};
    record.fields["disposition"] = "Reject";
    pole::ui::inspectionMethodRow(panel, host);
    show();
    EXPECT_EQ(painted(named<QPushButton>("REJECT")), QColor(0xD3, 0xD7, 0xDC)) << "other case is not active";
    // Visual was the one method chosen, so picking it again leaves none and hides the toggles. The
    // stored word must survive that, in its original case, and still be there when Excavate brings
    // them back.
    pick("Visual");
    EXPECT_FALSE(named<QPushButton>("REJECT")->isVisible());
    EXPECT_EQ(pole::inspectionFieldText(record, "disposition"), "Reject");
    pick("Excavate");
    EXPECT_TRUE(named<QPushButton>("REJECT")->isVisible());
    EXPECT_EQ(pole::inspectionFieldText(record, "disposition"), "Reject");
}

}  // namespace
