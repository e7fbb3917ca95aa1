#include "App/ui/TabletWorkspace.h"
#include "HomeFixture.h"
#include "Tablet/ui/FormCanvas.h"

#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QScrollArea>

#include <cstdlib>
#include <string>

namespace {

using norv::test::HomeTest;
using norv::test::waitUntil;

// The form of a full page and one more record, at tablet size.
class FormTest : public HomeTest {
protected:
    FormTest() {
        app.context().mode = pole::Mode::Tablet;
        app.context().settings.mode = "Tablet";
        app.context().window->resize(1280, 800);
        for (int i = 0; i < 21; ++i) records.push_back(saved("M-1", true));
        app.showTablet();
        settle();
    }
    pole::ui::FormCanvas* canvas() const {
        return app.context().screens.content()->findChild<pole::ui::FormCanvas*>();
    }
    QString statusLine() const {
        auto* label = app.context().screens.content()->findChild<QLabel*>("tabletStatus");
        return label ? label->text() : QString();
    }
    static QString cellName(const std::string& key, const std::string& text, std::int64_t id) {
        return QString::fromStdString(key + " " + text + " record " + std::to_string(id));
    }
    // The pixels a widget's own painting puts on the form: the canvas grabbed
    // with the widget shown and hidden, compared.
    QRect paintedArea(QWidget* widget) {
        const QImage with = canvas()->grab().toImage();
        widget->hide();
        const QImage without = canvas()->grab().toImage();
        widget->show();
        QRect changed;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        return changed;
    }
    std::vector<pole::Inspection> records;
};

TEST_F(FormTest, PagesTurnWithTheArrowsAndTheStatusLineGuides) {
    QAbstractButton* previous = named("Previous page");
    QAbstractButton* next = named("Next page");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(previous->isEnabled()) << "first page";
    EXPECT_TRUE(next->isEnabled());
    EXPECT_NE(named(cellName("new", "NEXT POLE", 0)), nullptr) << "a full page begins the next pole in the margin";
    EXPECT_EQ(named(cellName("new", "+", 0)), nullptr);
    EXPECT_NE(named(cellName("pole", records[0].pole_number, records[0].id)), nullptr);
    EXPECT_EQ(named(cellName("pole", records[20].pole_number, records[20].id)), nullptr) << "on the next page";
    EXPECT_EQ(statusLine(), "Select a row to edit, or the next empty pole number to begin.");

    next->click();
    settle();
    EXPECT_TRUE(named("Previous page")->isEnabled());
    EXPECT_FALSE(named("Next page")->isEnabled()) << "last page";
    EXPECT_NE(named(cellName("pole", records[20].pole_number, records[20].id)), nullptr);
    EXPECT_NE(named(cellName("new", "+", 0)), nullptr) << "the first empty row of a page that is not full";
    bool pageLabel = false;
    for (auto* label : canvas()->findChildren<QLabel*>())
        pageLabel |= label->text() == "2 / 2" && label->accessibleDescription() == "2 / 2";
    EXPECT_TRUE(pageLabel);
}

TEST_F(FormTest, CellsCarryTheirNameAndTipInTheAccessibleTree) {
    const pole::Inspection& first = records.front();
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"pole", first.pole_number}, {"location", "Elm St"}, {"vintage", "1975"}, {"species", "SP"},
             {"original", "40"}, {"Sound & Bore", "X"}, {"Visual", ""}, {"notes", ""}}) {
        SCOPED_TRACE(key);
        QAbstractButton* cell = named(cellName(key, text, first.id));
        ASSERT_NE(cell, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(cell);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), cellName(key, text, first.id));
        EXPECT_EQ(cell->toolTip(), QString::fromStdString(text.empty() ? key : key + " : " + text));
    }
}

TEST_F(FormTest, TextAndMarksAreDrawnInsideTheirBoxes) {
    pole::ui::FormCanvas* form = canvas();
    ASSERT_NE(form, nullptr);
    const pole::Inspection& first = records.front();
    const double rowTop = 168.9631;
    const double rowHeight = 18.1488;
    struct Box {
        std::string key, text;
        double left, right;
    };
    for (const Box& box : std::vector<Box>{{"pole", first.pole_number, 113.2031, 148.6406},
                                           {"location", "Elm St", 148.6406, 293.8359},
                                           {"Sound & Bore", "X", 609.3281, 622.6172}}) {
        SCOPED_TRACE(box.key);
        QAbstractButton* cell = named(cellName(box.key, box.text, first.id));
        ASSERT_NE(cell, nullptr);
        const QRect expected = form->toScreen({box.left, rowTop, box.right - box.left, rowHeight}).toAlignedRect();
        EXPECT_EQ(cell->geometry(), expected) << "in its column of the first row";
        const QRect painted = paintedArea(cell);
        ASSERT_FALSE(painted.isEmpty()) << "the text shows";
        EXPECT_TRUE(expected.contains(painted)) << "and stays inside its box";
    }
}

TEST_F(FormTest, ControlBarTakesAFingerAtTabletSize) {
    for (const char* name : {"Previous page", "Next page"}) EXPECT_GE(named(name)->height(), 48) << name;
    named(cellName("pole", records[0].pole_number, records[0].id))->click();
    ASSERT_TRUE(norv::test::pressDialogButton("YES"));
    ASSERT_TRUE(waitUntil([&] { return named("SAVE RECORD") != nullptr; }));
    settle();
    for (const char* name : {"Cancel Edit", "SAVE RECORD", "Estimated?"}) {
        QWidget* control = named<QWidget>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_GE(control->height(), 48) << name;
        EXPECT_TRUE(canvas()->rect().contains(control->geometry())) << name << " is reachable on the form";
    }
    EXPECT_FALSE(named<QWidget>("Cancel Edit")->geometry().intersects(named<QWidget>("SAVE RECORD")->geometry()));
}

}  // namespace

namespace {

// Both layouts at the tablet's and a desktop's size: the form as wide as the
// window lets it be, its whole control bar on screen.
TEST_F(FormTest, FormFillsTheWindowInBothLayoutsAndSizes) {
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const char* layout : {"Legacy", "WRZN"}) {
            SCOPED_TRACE(std::string(layout) + " " + std::to_string(size.width()));
            app.context().settings.reportLayout = layout;
            app.context().window->resize(size);
            settle();
            features().tabletWorkspace->render();
            settle();
            // As wide as the panel, unless the height below the ribbon allows less.
            const auto expected = [this] {
                const int available = app.context().screens.content()->width();
                const int byHeight =
                    static_cast<int>((app.context().screens.scroller()->viewport()->height() - 6) * 1008.0 / 592.0);
                return std::min(available, byHeight);
            };
            EXPECT_TRUE(waitUntil([&] { return canvas() && std::abs(canvas()->width() - expected()) <= 2; }))
                << (canvas() ? canvas()->width() : 0) << " for " << expected();
            EXPECT_TRUE(waitUntil([&] {
                QWidget* next = named<QWidget>("Next page");
                return next && app.context().window->rect().contains(
                                   QRect(next->mapTo(app.context().window.get(), QPoint()), next->size()));
            })) << "the page arrows are reachable";
            norv::test::screenshot(QStringLiteral("tablet-form-%1-%2").arg(QLatin1String(layout)).arg(size.width()));
        }
    }
}

}  // namespace
