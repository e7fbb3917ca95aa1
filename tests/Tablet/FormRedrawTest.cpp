#include "HomeFixture.h"
#include "OwnTablet.h"
#include "TabletPage.h"
#include "Tablet/ui/FormCanvas.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using norv::test::editingRecord;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitUntil;
using pole::ui::FormCanvas;

// What a person and assistive technology find on the form: each shown
// element in stacking order, and the focusable ones in Tab order.
struct Page {
    std::vector<QWidget*> widgets;
    std::vector<std::string> elements;
    std::vector<std::string> tabOrder;
    std::size_t focusable = 0;
    // Tab runs through the form's elements without leaving it between them.
    bool tabStaysOnTheForm = true;
};

// What a widget paints where it is opaque, as a digest: the focus tint is
// translucent throughout, so a focused widget reads as an unfocused one.
QString opaquePixels(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 255) continue;
            const std::array<int, 3> pixel{x, y, static_cast<int>(line[x])};
            digest.addData(QByteArrayView(reinterpret_cast<const char*>(pixel.data()), sizeof pixel));
        }
    }
    return QString::fromLatin1(digest.result().toHex());
}

// The colour a cell writes its text in, read from its pixels with a digit
// put in for the while (an empty cell paints nothing).
std::string ink(pole::ui::FormCell* cell) {
    const QString text = cell->text();
    cell->setText(QStringLiteral("8"));
    const QImage image = cell->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    cell->setText(text);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0 && pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60)
                return "ink red";
        }
    }
    return "ink black";
}

std::string describe(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    const QRect box = widget->geometry();
    QStringList parts{QString::fromLatin1(widget->metaObject()->className()),
                      node ? node->text(QAccessible::Name) : QString(),
                      node ? node->text(QAccessible::Description) : QString(),
                      widget->toolTip(),
                      QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()),
                      widget->isEnabled() ? "enabled" : "disabled",
                      QString::number(widget->font().pixelSize()),
                      widget->font().bold() ? "bold" : "regular",
                      QString::number(widget->contextMenuPolicy())};
    if (auto* cell = qobject_cast<pole::ui::FormCell*>(widget)) {
        parts << cell->text() << QString::fromStdString(ink(cell));
    } else if (qobject_cast<pole::ui::FormIcon*>(widget) || qobject_cast<pole::ui::FormPicture*>(widget)) {
        parts << opaquePixels(widget);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        parts << label->text() << label->palette().color(QPalette::WindowText).name();
    } else if (qobject_cast<pole::ui::FormPatch*>(widget)) {
        parts << widget->palette().color(QPalette::Window).name();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) parts << (button->isChecked() ? "ticked" : "clear");
    for (QAction* action : widget->actions()) parts << action->text();
    return parts.join(QLatin1Char('|')).toStdString();
}

// Pages drawn in place after each change, compared with the page a new
// form shows for the same state.
class FormRedrawTest : public norv::test::OwnTabletTest {
protected:
    FormRedrawTest() {
        // Two full pages and five rows, each pole with a number of its own.
        const auto store = norv::test::openRecords();
        for (int i = 0; i < 45; ++i) {
            pole::Inspection record = norv::test::savedRecord("M-1", true);
            record.pole_number = "P-" + std::to_string(i);
            store->completeInspection(record);
            records.push_back(store->loadInspection(record.id));
        }
        showTablet();
    }
    // The tablet screen on a new form for the page as it stands.
    void showTablet() {
        tablet.showTablet();
        settle();
    }
    static void settle() { norv::test::settle(); }
    template <typename T = QAbstractButton>
    static T* named(const QString& name) {
        return norv::test::pageNamed<T>(name);
    }
    static std::string query(const std::string& sql) {
        return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3", sql);
    }
    static FormCanvas* canvas() {
        const QList<FormCanvas*> forms = norv::test::pageWidgets<FormCanvas>();
        return forms.isEmpty() ? nullptr : forms.front();
    }
    Page page() const {
        Page shown;
        FormCanvas* form = canvas();
        if (!form) return shown;
        for (QObject* child : form->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || !widget->isVisibleTo(form)) continue;
            shown.widgets.push_back(widget);
            shown.elements.push_back(describe(widget));
            shown.focusable += (widget->focusPolicy() & Qt::TabFocus) != 0;
        }
        // The window's focus chain, from the form round to it again.
        std::vector<bool> onForm;
        int steps = 0;
        for (QWidget* next = form->nextInFocusChain(); next != form && steps < 100000;
             next = next->nextInFocusChain(), ++steps) {
            if (!next->isVisible() || !(next->focusPolicy() & Qt::TabFocus)) continue;
            onForm.push_back(next->parentWidget() == form);
            if (onForm.back()) shown.tabOrder.push_back(describe(next));
        }
        int entries = 0;
        for (std::size_t i = 0; i < onForm.size(); ++i)
            entries += onForm[i] && !onForm[(i + onForm.size() - 1) % onForm.size()];
        shown.tabStaysOnTheForm = entries <= 1;
        return shown;
    }
    // The form's text box while a cell is open.
    static QLineEdit* openBox() {
        for (auto* box : canvas()->findChildren<QLineEdit*>())
            if (box->isVisible()) return box;
        return nullptr;
    }
    // Lets the page draw again, as after any change of its record: an open
    // cell is committed with Enter, and the record's images are looked at
    // and dismissed, whose end draws the whole page once more.
    void redraw() {
        if (QLineEdit* box = openBox()) {
            QTest::keyClick(box, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([] { return openBox() == nullptr; }));
        }
        if (editingRecord()) {
            QAbstractButton* images = named("images");
            ASSERT_NE(images, nullptr);
            images->click();
            ASSERT_TRUE(pressDialogButton("DISMISS"));
            ASSERT_TRUE(waitUntil([] { return openDialog() == nullptr; }));
        }
        settle();
    }
    static QString cellName(const std::string& key, const std::string& text, std::int64_t id) {
        return QString::fromStdString(key + " " + text + " record " + std::to_string(id));
    }
    // Types into the open record's cell and commits it with Enter.
    void type(const std::string& key, const std::string& text) {
        const std::int64_t id = norv::test::selectedRecord();
        QAbstractButton* cell = nullptr;
        for (auto* button : canvas()->findChildren<QAbstractButton*>())
            if (button->accessibleName().startsWith(QString::fromStdString(key + " ")) &&
                button->accessibleName().endsWith(QStringLiteral(" record %1").arg(id)))
                cell = button;
        ASSERT_NE(cell, nullptr) << key;
        cell->click();
        QLineEdit* box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = openBox()) != nullptr; }));
        box->selectAll();
        if (text.empty()) QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The one element the page lists differently after a change.
    static std::vector<std::size_t> changedElements(const Page& before, const Page& after) {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < std::min(before.elements.size(), after.elements.size()); ++i)
            if (before.elements[i] != after.elements[i]) changed.push_back(i);
        return changed;
    }
    std::vector<pole::Inspection> records;
};

// A change that keeps the page's elements updates them in place (every
// widget stays); one that changes them keeps what still matches and makes
// the rest. Either way the page, its names, tips, colours and Tab order are
// those a new form shows.
TEST_F(FormRedrawTest, PageDrawnInPlaceIsThePageANewFormShows) {
    enum class Kept { All, Some };
    struct Step {
        const char* name;
        std::function<void()> change;
        Kept kept;
        std::function<void(const Page& before, const Page& after)> check;
    };
    std::int64_t opened = 0;
    const std::vector<Step> steps{
        {"the next page, as full", [&] { named("Next page")->click(); }, Kept::All,
         [&](const Page&, const Page&) {
             EXPECT_NE(named(cellName("pole", "P-20", records[20].id)), nullptr);
             EXPECT_EQ(named(cellName("pole", "P-0", records[0].id)), nullptr);
         }},
        {"the last page, five rows", [&] { named("Next page")->click(); }, Kept::Some,
         [&](const Page&, const Page&) {
             EXPECT_NE(named(cellName("pole", "P-44", records[44].id)), nullptr);
             EXPECT_NE(named(cellName("new", "+", 0)), nullptr);
             EXPECT_FALSE(named("Next page")->isEnabled());
         }},
        {"a row deleted",
         [&] {
             named(cellName("pole", "P-44", records[44].id))->actions().front()->trigger();
             ASSERT_TRUE(pressDialogButton("CONFIRM DELETE"));
             ASSERT_TRUE(waitUntil([&] { return named(cellName("pole", "P-44", records[44].id)) == nullptr; }));
         },
         Kept::Some,
         [&](const Page&, const Page&) {
             EXPECT_EQ(query("SELECT count(*) FROM inspections"), "44\n");
             EXPECT_NE(named(cellName("pole", "P-43", records[43].id)), nullptr);
             EXPECT_NE(named(cellName("new", "+", 0)), nullptr);
         }},
        {"a record begun",
         [&] {
             named(cellName("new", "+", 0))->click();
             ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
             opened = norv::test::selectedRecord();
         },
         Kept::Some,
         [&](const Page&, const Page&) {
             EXPECT_NE(named<QWidget>("SAVE RECORD"), nullptr);
             EXPECT_EQ(named("Next page"), nullptr);
         }},
        {"one cell typed", [&] { type("location", "Main St"); }, Kept::All,
         [&](const Page& before, const Page& after) {
             // Only the typed cell shows otherwise.
             const std::vector<std::size_t> changed = changedElements(before, after);
             ASSERT_EQ(changed.size(), 1u);
             EXPECT_EQ(after.widgets[changed[0]], named(cellName("location", "Main St", opened)));
             EXPECT_EQ(after.elements.size(), before.elements.size());
         }},
        {"a circumference typed", [&] { type("original", "40"); }, Kept::All,
         [&](const Page& before, const Page& after) {
             auto* original = qobject_cast<pole::ui::FormCell*>(named(cellName("original", "40", opened)));
             ASSERT_NE(original, nullptr);
             EXPECT_EQ(ink(original), "ink black") << "a circumference of 40 is acceptable";
             // The empty effective circumference shows the original one.
             const std::vector<std::size_t> changed = changedElements(before, after);
             ASSERT_EQ(changed.size(), 2u);
             EXPECT_EQ(after.widgets[changed[0]], original);
             EXPECT_NE(before.elements[changed[0]].find("|ink red|"), std::string::npos) << "missing, it was red";
             EXPECT_EQ(after.widgets[changed[1]], named(cellName("effective", "40", opened)));
         }},
        {"the circumference cleared", [&] { type("original", ""); }, Kept::All,
         [&](const Page&, const Page&) {
             auto* original = qobject_cast<pole::ui::FormCell*>(named(cellName("original", "", opened)));
             ASSERT_NE(original, nullptr);
             EXPECT_EQ(ink(original), "ink red") << "missing again";
         }},
        {"the record discarded",
         [&] {
             named("Cancel Edit")->click();
             ASSERT_TRUE(pressDialogButton("Discard"));
             ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
         },
         Kept::Some,
         [&](const Page&, const Page&) {
             EXPECT_NE(named("Next page"), nullptr);
             EXPECT_EQ(named<QWidget>("SAVE RECORD"), nullptr);
             EXPECT_EQ(named<QCheckBox>("Estimated?"), nullptr);
         }},
    };
    std::unique_ptr<QPushButton> elsewhere;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A control of the window made after the form, as the on-screen
        // keyboard or a dialog is.
        elsewhere = std::make_unique<QPushButton>(QStringLiteral("Elsewhere"), norv::test::mainWindow());
        elsewhere->show();
        const Page before = page();
        step.change();
        if (testing::Test::HasFatalFailure()) return;
        redraw();
        if (testing::Test::HasFatalFailure()) return;
        const Page after = page();
        ASSERT_FALSE(after.elements.empty());
        const std::set<QWidget*> old(before.widgets.begin(), before.widgets.end());
        const auto kept = static_cast<std::size_t>(std::count_if(
            after.widgets.begin(), after.widgets.end(), [&](QWidget* widget) { return old.count(widget) > 0; }));
        if (step.kept == Kept::All) {
            EXPECT_EQ(kept, after.widgets.size()) << "every element drawn in place";
            EXPECT_EQ(after.widgets.size(), before.widgets.size());
        } else {
            EXPECT_LT(kept, after.widgets.size()) << "elements made for the changed page";
        }
        step.check(before, after);
        EXPECT_TRUE(after.tabStaysOnTheForm);

        // The same state on a new form.
        showTablet();
        const Page fresh = page();
        ASSERT_EQ(after.elements.size(), fresh.elements.size());
        for (std::size_t i = 0; i < fresh.elements.size(); ++i)
            ASSERT_EQ(after.elements[i], fresh.elements[i]) << "element " << i;
        EXPECT_EQ(after.tabOrder, fresh.tabOrder);
        EXPECT_EQ(fresh.tabOrder.size(), fresh.focusable) << "Tab reaches every cell and control once";
    }
}

// Cells drawn in place for other records act for those records: their taps
// and delete items follow the rows.
TEST_F(FormRedrawTest, TapsOnAPageDrawnInPlaceReachItsRows) {
    named("Next page")->click();
    settle();
    QPointer<QAbstractButton> cell = named(cellName("pole", "P-20", records[20].id));
    ASSERT_NE(cell, nullptr);
    named("Previous page")->click();
    settle();
    ASSERT_TRUE(cell) << "the same widget, on the first row";
    ASSERT_EQ(cell->accessibleName(), cellName("pole", "P-0", records[0].id));

    // The delete item names and deletes the row's record.
    ASSERT_EQ(cell->actions().size(), 1);
    EXPECT_EQ(cell->actions().front()->text(), "DELETE \"P-0\"?");
    cell->actions().front()->trigger();
    pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Delete record?");
    bool named0 = false;
    for (auto* text : dialog->findChildren<QLabel*>()) named0 |= text->text().contains("\"P-0\"");
    EXPECT_TRUE(named0);
    ASSERT_TRUE(pressDialogButton("CONFIRM DELETE"));
    ASSERT_TRUE(waitUntil([&] { return query("SELECT count(*) FROM inspections") == "44\n"; }));
    EXPECT_EQ(query("SELECT count(*) FROM inspections WHERE id=" + std::to_string(records[0].id)), "0\n");
    settle();

    // A tap opens the row's record.
    cell = named(cellName("pole", "P-5", records[5].id));
    ASSERT_NE(cell, nullptr);
    cell->click();
    ASSERT_TRUE(pressDialogButton("YES"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    EXPECT_EQ(norv::test::selectedRecord(), records[5].id);
}

}  // namespace
