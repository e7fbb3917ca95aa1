#include "Records/Inspection.h"
#include "Records/NumericEntry.h"
#include "ScreenTest.h"
#include "UI/ui/NumericDialog.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <stdexcept>
#include <system_error>

namespace {

using namespace pole::ui;
using norv::test::findButton;
using norv::test::ScreenTest;
using norv::test::waitForDialog;
using norv::test::waitUntil;

pole::NumericEntry entryFor(const std::string& key, const std::string& value = "") {
    pole::Inspection record;
    if (!value.empty()) record.fields[key] = value;
    return pole::NumericEntry(record, key);
}

// The exception a finished task ended with (QCoro::waitFor never returns
// for a task that throws).
std::exception_ptr failureOf(QCoro::Task<std::optional<QString>>& task) {
    std::exception_ptr failure;
    auto probe = [](QCoro::Task<std::optional<QString>>& awaited, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await awaited;
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(probe(task, failure));
    return failure;
}

class KeypadTest : public ScreenTest {
protected:
    KeypadTest() {
        owner.resize(390, 844);
        owner.show();
    }

    QCoro::Task<std::optional<QString>> open(const std::string& key, const std::string& value = "") {
        auto task = showNumericDialog(entryFor(key, value), key, QStringLiteral("Enter value"), &owner,
                                      [](ContentDialog& dialog) { return showContentDialog(dialog); },
                                      [this](const QString& text) { notices << text; }, nullptr);
        dialog = waitForDialog();
        EXPECT_NE(dialog, nullptr);
        return task;
    }

    void press(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            QAbstractButton* button = findButton(dialog, QString::fromUtf8(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // The read-out's text; its accessible name carries the same value.
    QString readOut() const {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->objectName() != "value") continue;
            EXPECT_EQ(label->accessibleName(), label->text().isEmpty() ? "Value" : "Value: " + label->text());
            return label->text();
        }
        return "<none>";
    }
    bool acceptShown() const { return findButton(dialog, "Accept") != nullptr; }

    // Accessible names of the panel's children and of the keypad's last row.
    QStringList panelOrder() const {
        QStringList names;
        for (int i = 0; i < dialog->content()->layout()->count(); ++i) {
            QWidget* child = dialog->content()->layout()->itemAt(i)->widget();
            if (auto* label = qobject_cast<QLabel*>(child))
                names << (label->objectName() == "value" ? QStringLiteral("Value") : label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
            else if (qobject_cast<QGridLayout*>(child->layout())) names << "keypad";
            else names << child->accessibleName();
        }
        return names;
    }
    QStringList lastKeypadRow() const {
        QWidget* grid = nullptr;
        for (QWidget* child : dialog->content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QGridLayout*>(child->layout())) grid = child;
        }
        QStringList names;
        if (!grid) return names;
        auto* layout = static_cast<QGridLayout*>(grid->layout());
        for (int column = 0; column < 3; ++column) names << layout->itemAtPosition(3, column)->widget()->accessibleName();
        return names;
    }

    QWidget owner;
    ContentDialog* dialog = nullptr;
    QStringList notices;
};

TEST_F(KeypadTest, AcceptsAValidValue) {
    auto task = open("original");
    EXPECT_EQ(dialog->title(), "Enter value");
    EXPECT_FALSE(acceptShown()) << "a required field starts empty";
    press({"1", "2"});
    EXPECT_EQ(readOut(), "12");
    EXPECT_FALSE(acceptShown()) << "below the minimum of 14";
    press({"0"});
    ASSERT_TRUE(acceptShown());
    press({"Accept"});
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("120"));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(KeypadTest, DigitsBeyondTheFieldsLimitAreDropped) {
    struct Case {
        const char* key;
        const char* start;
        std::initializer_list<const char*> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"original", "", {"1", "1", "1", "1"}, "111"},
        {"vintage", "", {"9", "5", "1"}, "1995"},
        {"reading1", "", {"1", "2", "3", "4", ".", "4", "5", "6"}, "123.45"},
        {"invoice_price", "", {"1", "0", "0", "0", "0", "0", "0", "0"}, "1000000"},
        {"timesheet_hours", "", {"1", "2", ".", "2", "5", "0"}, "12.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto task = open(c.key, c.start);
        press(c.keys);
        EXPECT_EQ(readOut(), c.expected);
        EXPECT_TRUE(acceptShown());
        press({"Accept"});
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(c.expected));
    }
}

TEST_F(KeypadTest, ValueOutOfRangeWarnsAndClears) {
    auto task = open("original");
    press({"1", "2", "1"});
    EXPECT_EQ(readOut(), "121");
    EXPECT_FALSE(acceptShown());
    QAbstractButton* dismiss = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dismiss = findButton(dialog, "Dismiss")) != nullptr; }));
    EXPECT_TRUE(dismiss->window()->findChild<QLabel*>() &&
                dismiss->window()->findChild<QLabel*>()->text() == "Value out of range");
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(readOut(), "");
    press({"1", "4"});
    EXPECT_EQ(readOut(), "14");
    press({"Accept"});
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("14"));
}

TEST_F(KeypadTest, BackGivesNoValue) {
    auto task = open("original", "50");
    EXPECT_EQ(readOut(), "50");
    EXPECT_TRUE(acceptShown());
    press({"Back"});
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(KeypadTest, LayoutsOfHoursDecimalAndWholeFields) {
    {
        auto task = open("timesheet_hours", "8");
        EXPECT_EQ(panelOrder(), QStringList({"0-24 hours; quarter hours: .25, .5, .75", "Value", "keypad", "Clear", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", ".", "Back"}));
        press({"Clear"});
        EXPECT_EQ(readOut(), "");
        press({"Back"});
        QCoro::waitFor(task);
    }
    {
        auto task = open("clearance");
        EXPECT_EQ(panelOrder(), QStringList({"Value", "keypad", ".", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", "Clear", "Back"}));
        press({".", "5"});
        EXPECT_EQ(readOut(), "0.5");
        press({"Back"});
        QCoro::waitFor(task);
    }
    {
        auto task = open("original");
        EXPECT_EQ(panelOrder(), QStringList({"Value", "keypad", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", "Clear", "Back"}));
        press({"Back"});
        QCoro::waitFor(task);
    }
}

TEST_F(KeypadTest, PresenterThatDeclinesOrFails) {
    auto declined = showNumericDialog(entryFor("original", "50"), "original", "T", &owner,
                                      [](ContentDialog&) -> QCoro::Task<ContentDialogResult> { co_return ContentDialogResult::None; },
                                      [this](const QString& text) { notices << text; }, nullptr);
    EXPECT_EQ(QCoro::waitFor(declined), std::nullopt);
    EXPECT_TRUE(notices.isEmpty());

    auto platform = showNumericDialog(
        entryFor("original"), "original", "T", &owner,
        [](ContentDialog&) -> QCoro::Task<ContentDialogResult> {
            throw std::system_error(std::make_error_code(std::errc::io_error), "show");
            co_return ContentDialogResult::None;
        },
        [this](const QString& text) { notices << text; }, nullptr);
    EXPECT_EQ(QCoro::waitFor(platform), std::nullopt);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().startsWith("Numeric keypad unavailable: show")) << notices.front().toStdString();

    auto other = showNumericDialog(
        entryFor("original"), "original", "T", &owner,
        [](ContentDialog&) -> QCoro::Task<ContentDialogResult> {
            throw std::runtime_error("broken");
            co_return ContentDialogResult::None;
        },
        [this](const QString& text) { notices << text; }, nullptr);
    const std::exception_ptr failure = failureOf(other);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_EQ(notices.size(), 1);
}

}  // namespace
