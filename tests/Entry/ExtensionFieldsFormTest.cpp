/*
 * Drives the form for a record's custom fields and measurements through its real Qt widgets. A
 * test builds the form under a stack panel from a field layout and a record, looks controls up
 * mostly by accessible name, operates them, and compares what collect() returns with the expected
 * record. The fixture's make() has to come first, because the lookups and collect() rely on the
 * form it creates. Refused input surfaces as a std::runtime_error from collect(), compared by its
 * exact text.
 */
#include "Entry/ui/ExtensionFieldsForm.h"
#include "RecordFields.h"
#include "TestSupport.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using norv::test::fieldOf;
using norv::test::refusalOf;
using pole::config::CustomControl;
using pole::config::CustomField;

CustomField formField(std::uint64_t position, std::uint64_t type, std::uint64_t slot, std::string label,
                  std::vector<std::string> options = {}) {
    CustomField f;
    f.position = position;
    f.controlType = type;
    f.slot = slot;
    f.label = std::move(label);
    f.options = std::move(options);
    return f;
}

// Ten fields of every control type, in position order.
std::vector<CustomField> everyType() {
    // Slots repeat because they count within a kind of value, not across the layout: Button and
    // Checkbox share ext_bool (0, 1, 2), Radio, Dropdown and Text share ext_text (0 to 3), Integer
    // uses ext_int and Decimal ext_float. Two fields of one kind must not get the same slot, or
    // they would write the same element.
    std::vector<CustomField> layout{
        formField(0, CustomControl::Button, 0, "Wire"),
        formField(1, CustomControl::Radio, 0, "Colour", {"Red", "Blue"}),
        formField(2, CustomControl::Dropdown, 1, "Crew", {"North", "South"}),
        formField(3, CustomControl::Text, 2, "Tag"),
        formField(4, CustomControl::Integer, 0, "Count"),
        formField(5, CustomControl::Checkbox, 1, "Bird"),
        formField(6, CustomControl::Decimal, 0, "Depth"),
        formField(7, CustomControl::Checkbox, 2, "Nest"),
        formField(8, CustomControl::Integer, 1, "Spare"),
        formField(9, CustomControl::Text, 3, "Remark"),
    };
    // Index 3 is Tag. The mark shows up in its caption, "Tag (required)", while its accessible
    // name stays "Tag", so lookups by name are unaffected.
    layout[3].required = true;
    return layout;
}

struct ExtensionFieldsFormTest : ::testing::Test {
    // Declared before form so that it is destroyed after it: the form is handed a plain pointer to
    // this panel.
    std::unique_ptr<QWidget> content{pole::ui::stackPanel(12)};
    std::unique_ptr<pole::ui::ExtensionFieldsForm> form;

    void make(std::vector<CustomField> layout, const pole::Inspection& record,
              pole::ui::ExtensionFieldsForm::Measurements shown = {}) {
        // Meant to run once per test: content is not emptied here, so a second form would be built
        // into a panel that already holds rows.
        form = std::make_unique<pole::ui::ExtensionFieldsForm>(content.get(), shown, std::move(layout), record);
    }
    template <typename T = QWidget>
    T* named(const QString& name) const {
        for (T* widget : content->findChildren<T*>())
            if (widget->accessibleName() == name) return widget;
        // Recorded as a non-fatal failure because gtest's fatal macros need a function returning
        // void. The caller goes on with a null pointer unless it asserts on the result.
        ADD_FAILURE() << "nothing named " << name.toStdString();
        return nullptr;
    }
    // Grid rows of the custom fields: the last five rows of the content.
    QWidget* gridRow(int row) const {
        QLayout* layout = content->layout();
        // Counted from the end, so rows placed above the custom fields do not shift the result:
        // with 5 items row 0 is item 0, with 8 it is item 3.
        return layout->itemAt(layout->count() - 5 + row)->widget();
    }
};

TEST_F(ExtensionFieldsFormTest, FieldsSitAtTheirGridPositions) {
    make(everyType(), {});
    ASSERT_EQ(content->layout()->count(), 5);  // no measurements shown
    // Row is position / 2 and column is position % 2: Tag at position 3 lands in row 1, column 1.
    const char* expected[5][2] = {{"Wire", "Colour"}, {"Crew", "Tag (required)"}, {"Count", "Bird"},
                                  {"Depth", "Nest"},  {"Spare", "Remark"}};
    for (int row = 0; row < 5; ++row) {
        auto* grid = qobject_cast<QGridLayout*>(gridRow(row)->layout());
        ASSERT_NE(grid, nullptr);
        for (int column = 0; column < 2; ++column) {
            QWidget* cell = grid->itemAtPosition(0, column)->widget();
            auto* caption = cell->layout()->itemAt(0)->widget();
            ASSERT_NE(qobject_cast<QLabel*>(caption), nullptr);
            EXPECT_EQ(static_cast<QLabel*>(caption)->text(), expected[row][column]);
            EXPECT_GE(cell->minimumHeight(), 50);
        }
    }
}

TEST_F(ExtensionFieldsFormTest, EveryTypeShowsAndStoresItsValue) {
    pole::Inspection record;
    record.ext_bool[0] = true;        // Wire: Yes
    record.ext_text[0] = "Blue";      // Colour
    record.ext_text[1] = "West";      // Crew: not an option
    record.ext_text[2] = "T-9";       // Tag
    record.ext_int[0] = -4;           // Count
    record.ext_bool[1] = false;       // Bird: unchecked
    record.ext_float[0] = 0.1;        // Depth
    record.ext_bool[2] = std::nullopt;  // Nest: indeterminate
    make(everyType(), record);

    EXPECT_EQ(named<QAbstractButton>("Wire")->text(), "Yes");
    EXPECT_TRUE(named<QRadioButton>("Blue")->isChecked());
    EXPECT_EQ(named<QComboBox>("Crew")->currentText(), "Not set");
    EXPECT_EQ(named<QLineEdit>("Tag")->text(), "T-9");
    EXPECT_EQ(named<QLineEdit>("Count")->text(), "-4");
    EXPECT_EQ(named<QCheckBox>("Bird")->checkState(), Qt::Unchecked);
    // 0.1 has no exact binary form, so the box must show the short text that reads back to the
    // same double; the whole-record comparison below depends on that round trip.
    EXPECT_EQ(named<QLineEdit>("Depth")->text(), "0.1");
    EXPECT_EQ(named<QCheckBox>("Nest")->checkState(), Qt::PartiallyChecked);

    // Untouched, everything reads back as it was (the crew value not among
    // the options becomes not set).
    pole::Inspection same = record;
    same.ext_text[1] = std::nullopt;
    EXPECT_EQ(form->collect(), same);

    named<QAbstractButton>("Wire")->click();  // Yes -> No
    named<QAbstractButton>("Clear Colour")->click();
    // Index 0 is "Not set", which pushes the options down by one: North is 1 and South is 2.
    named<QComboBox>("Crew")->setCurrentIndex(2);
    named<QLineEdit>("Tag")->clear();  // required: passes here
    named<QLineEdit>("Count")->setText("12");
    named<QCheckBox>("Bird")->setCheckState(Qt::Checked);
    named<QLineEdit>("Depth")->setText("2.5e1");
    named<QCheckBox>("Nest")->setCheckState(Qt::Unchecked);
    named<QLineEdit>("Remark")->setText("ok");
    const pole::Inspection collected = form->collect();
    EXPECT_EQ(collected.ext_bool[0], false);
    EXPECT_EQ(named<QAbstractButton>("Wire")->text(), "No");
    EXPECT_EQ(collected.ext_text[0], std::nullopt);
    EXPECT_EQ(collected.ext_text[1], "South");
    EXPECT_EQ(collected.ext_text[2], std::nullopt);
    EXPECT_EQ(collected.ext_int[0], 12);
    EXPECT_EQ(collected.ext_bool[1], true);
    EXPECT_EQ(collected.ext_float[0], 25.0);
    EXPECT_EQ(collected.ext_bool[2], false);
    EXPECT_EQ(collected.ext_text[3], "ok");
    // Spare was left empty, and an empty integer box means no value rather than 0.
    EXPECT_EQ(collected.ext_int[1], std::nullopt);
}

TEST_F(ExtensionFieldsFormTest, CheckboxClicksGoCheckedNotSetUnchecked) {
    pole::Inspection record;
    record.ext_bool[1] = false;
    make(everyType(), record);
    auto* bird = named<QCheckBox>("Bird");
    std::vector<std::optional<bool>> stored;
    // Starting from unchecked, three clicks make one full round. Qt's own tristate box would go
    // from unchecked to partially checked first, so this order has to come from the form.
    for (int click = 0; click < 3; ++click) {
        bird->click();
        stored.push_back(form->collect().ext_bool[1]);
    }
    EXPECT_EQ(stored, (std::vector<std::optional<bool>>{true, std::nullopt, false}));
}

// A tap at the far end or the top edge of a 48 px row, away from the
// circle, the box and the text, still reaches the control.
TEST_F(ExtensionFieldsFormTest, RadioAndCheckboxRowsTakeATapAnywhere) {
    make(everyType(), {});
    content->resize(390, 900);
    content->show();
    // Lets the layout settle, since the click points below are computed from the widgets' actual
    // width and height.
    QCoreApplication::processEvents();
    auto* red = named<QRadioButton>("Red");
    auto* bird = named<QCheckBox>("Bird");
    ASSERT_TRUE(red && bird);
    QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(red->width() - 2, 2));
    EXPECT_TRUE(red->isChecked());
    QTest::mouseClick(bird, Qt::LeftButton, {}, QPoint(bird->width() - 2, bird->height() - 2));
    EXPECT_EQ(bird->checkState(), Qt::Unchecked) << "from not set";
    EXPECT_EQ(form->collect().ext_text[0], "Red");
    EXPECT_EQ(form->collect().ext_bool[1], false);
}

TEST_F(ExtensionFieldsFormTest, ButtonCyclesBackToNotSet) {
    make(everyType(), {});
    auto* wire = named<QAbstractButton>("Wire");
    QStringList captions{wire->text()};
    for (int press = 0; press < 3; ++press) {
        wire->click();
        captions << wire->text();
    }
    EXPECT_EQ(captions, (QStringList{"Not set", "Yes", "No", "Not set"}));
    EXPECT_EQ(form->collect().ext_bool[0], std::nullopt);
}

TEST_F(ExtensionFieldsFormTest, MeasurementsAreCheckedBeforeCustomValues) {
    pole::Inspection record;
    record.fields = {{"reading1", "12"}, {"ground_rods", "2"}};
    make(everyType(), record, {true, true, true});
    EXPECT_EQ(named<QLineEdit>("Resistance (ohms)")->text(), "12");
    EXPECT_EQ(named<QComboBox>("Ground rods installed")->currentText(), "2");

    // Three boxes are wrong at once, and collect() reports one at a time: EDM, then Clearance,
    // then the custom Count. Correcting one uncovers the next, which proves the order. Spaces
    // matter differently too: " 150 " is trimmed for a measurement, while " 3" is refused for a
    // custom integer.
    named<QLineEdit>("Count")->setText(" 3");
    named<QLineEdit>("EDM (0\u201320000)")->setText("20001");
    named<QLineEdit>("Clearance")->setText("99.01");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { form->collect(); }), "EDM must be a whole number from 0 to 20000.");
    named<QLineEdit>("EDM (0\u201320000)")->setText(" 150 ");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { form->collect(); }), "Enter a measurement in the allowed range.");
    named<QLineEdit>("Clearance")->setText("99");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { form->collect(); }), "Enter a valid number.");
    named<QLineEdit>("Count")->setText("3");

    for (auto* box : content->findChildren<QCheckBox*>())
        if (box->text() == "Ground wire repair") box->click();
    named<QComboBox>("Ground rods installed")->setCurrentIndex(0);  // the empty item
    // A blank reading drops its key from the record, whereas the empty ground rods item chosen
    // above stays as a key with empty text.
    named<QLineEdit>("Resistance (ohms)")->setText("  ");
    const pole::Inspection collected = form->collect();
    EXPECT_EQ(fieldOf(collected.fields, "EDM"), "150");
    EXPECT_EQ(fieldOf(collected.fields, "clearance"), "99");
    EXPECT_EQ(fieldOf(collected.fields, "reading1"), std::nullopt);
    EXPECT_EQ(fieldOf(collected.fields, "ground_wire"), "1");
    EXPECT_EQ(fieldOf(collected.fields, "ground_rods"), "");
}

TEST_F(ExtensionFieldsFormTest, WithoutLayoutFiveEmptyRows) {
    make({}, {});
    ASSERT_EQ(content->layout()->count(), 5);
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(gridRow(row)->findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(form->collect(), pole::Inspection{});
}

}  // namespace
