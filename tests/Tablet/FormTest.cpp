/*
 * These GoogleTest cases drive the tablet form through its widgets: they save records, show the
 * page, look cells up by name and then check geometry, grabbed pixels, painted text or the
 * accessible tree. Records and settings are put in place before showTablet(), so that the page is
 * built from them. Expected places are written in form units and converted at the canvas's present
 * width, so a rectangle worked out before a resize no longer applies after it. FormTest starts
 * each test with a page already filled, FormRowsTest lets each test save its own rows, and the
 * FormCell test lays out a bare canvas without a record.
 */
#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "HomeFixture.h"
#include "TabletLaunch.h"
#include "TabletPage.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FormGeometry.h"
#include "Tablet/ui/FormCanvas.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollArea>
#include <QScrollBar>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using norv::test::pageWidgets;
using norv::test::waitUntil;

// The form on the page the window shows.
pole::ui::FormCanvas* shownForm() {
    const QList<pole::ui::FormCanvas*> forms = pageWidgets<pole::ui::FormCanvas>();
    // Null when the page holds no form; a caller that goes on to use the pointer has to check it
    // or know that a form is shown.
    return forms.isEmpty() ? nullptr : forms.front();
}

// Where a box of form units lies on `form`.
QRect onForm(const pole::ui::FormCanvas* form, const pole::FormBox& units) {
    // The scale comes from the form's width alone, and `form` must not be null. toAlignedRect()
    // rounds outward to whole pixels, so a box from 10.4 to 20.2 covers pixels 10 to 20. The
    // result is in the form's own coordinates, which are those geometry() uses for a direct child
    // of the form.
    const pole::FormBox box = pole::formToScreen(units, form->width());
    return QRectF(box.x, box.y, box.width, box.height).toAlignedRect();
}

// The text a widget paints, in the order drawn: its painting made on a
// device that keeps the text and draws nothing.
class PaintedText : public QPaintDevice {
public:
    // Rendering inside the constructor works because both members are initialized before its body
    // runs: render() calls back into metric(), which needs size_, and into paintEngine(), which
    // needs engine_.
    explicit PaintedText(QWidget* widget) : size_(widget->size()) { widget->render(this); }
    QString text() const { return engine_.text; }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // QPainter asks for these values while it sets up. They describe a 32-bit screen of 96 dots
    // per inch with the widget's size, so fonts given in points are laid out as on such a screen.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // 25.4 mm per inch over 96 dots per inch, kept in integers as 254 / 960: a width of 960
        // pixels gives 254 mm.
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt takes this ratio as an integer multiplied by a fixed scale; the plain scale therefore
        // means a ratio of 1, in agreement with the case above.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Drawing calls other than text are accepted and dropped. begin() and end() have to return
    // true, or QPainter would treat the device as one it cannot paint on.
    struct Engine : QPaintEngine {
        // Claiming every feature keeps QPainter from emulating missing ones, which could turn text
        // into other drawing calls before it reaches drawTextItem().
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Pieces are joined without a separator, in drawing order. A text that was elided arrives
        // with its ellipsis and so differs from the full one.
        void drawTextItem(const QPointF&, const QTextItem& item) override { text += item.text(); }
        Type type() const override { return User; }
        QString text;
    };
    QSize size_;
    // Mutable because paintEngine() is const yet must hand out a pointer through which the painter
    // changes the engine.
    mutable Engine engine_;
};

// The form of a full page and one more record, at tablet size.
class FormTest : public norv::test::TabletLaunchTest {
protected:
    FormTest() {
        // Twenty rows fill the first page, so records[0] to records[19] lie on it and records[20]
        // is alone on the second. Saving comes before showTablet() so that the page finds all of
        // them.
        for (int i = 0; i < 21; ++i) records.push_back(saved("M-1", true));
        showTablet();
    }
    static pole::ui::FormCanvas* canvas() { return shownForm(); }
    // Empty when the page has no such label, so a comparison with the expected sentence fails
    // instead of crashing.
    static QString statusLine() {
        for (QLabel* label : pageWidgets<QLabel>())
            if (label->objectName() == QLatin1String("tabletStatus")) return label->text();
        return {};
    }
    // Builds the accessible name by which named() finds a cell, such as "location Elm St record
    // 5". An empty text leaves two spaces in a row ("Visual  record 5"), and id 0 is used for
    // cells that belong to no saved record.
    static QString cellName(const std::string& key, const std::string& text, std::int64_t id) {
        return QString::fromStdString(key + " " + text + " record " + std::to_string(id));
    }
    // The pixels a widget's own painting puts on the form: the canvas grabbed
    // with the widget shown and hidden, compared.
    QRect paintedArea(QWidget* widget) {
        const QImage with = canvas()->grab().toImage();
        // Hiding the widget is the only change between the two grabs, so a differing pixel is one
        // it painted. It is shown again afterwards to leave the form whole for the next
        // measurement.
        widget->hide();
        const QImage without = canvas()->grab().toImage();
        widget->show();
        // Starts null and grows by one pixel at a time; uniting with a null rectangle gives the
        // other one. If nothing differs it stays empty, which callers must tell apart from a real
        // area, since it says the widget left no visible mark.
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
    // The buttons are looked up again by name, so these checks do not depend on pointers taken
    // before the page turned.
    EXPECT_TRUE(named("Previous page")->isEnabled());
    EXPECT_FALSE(named("Next page")->isEnabled()) << "last page";
    EXPECT_NE(named(cellName("pole", records[20].pole_number, records[20].id)), nullptr);
    EXPECT_NE(named(cellName("new", "+", 0)), nullptr) << "the first empty row of a page that is not full";
    bool pageLabel = false;
    bool oneVisible = false;
    // The canvas has many labels, so the flags collect a match from any of them. The page label
    // must carry "2 / 2" both as its text and as its accessible description.
    for (auto* label : canvas()->findChildren<QLabel*>()) {
        pageLabel |= label->text() == "2 / 2" && label->accessibleDescription() == "2 / 2";
        oneVisible |= label->text() == "1 Record Visible";
    }
    EXPECT_TRUE(pageLabel);
    EXPECT_TRUE(oneVisible) << "the one record of the last page, in the singular";
}

TEST_F(FormTest, CellsCarryTheirNameAndTipInTheAccessibleTree) {
    const pole::Inspection& first = records.front();
    // The last two entries have no text: such a cell must still exist and be named, with the key
    // alone as its tip. The others show both parts, as in "species : SP".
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

// The page grabbed in each layout: each text and mark painted inside the
// box of its column (the WRZN form has two more method columns).
TEST_F(FormTest, TextAndMarksAreDrawnInsideTheirBoxes) {
    pole::Inspection first = records.front();
    first.inspection_methods = {"Sound & Bore", "Excavate"};
    first.fields["boron_count"] = "4";
    first.fields["disposition"] = "REJECT";
    // The changed copy has to be stored before a layout is shown, because the cells are built from
    // the store and not from this object.
    norv::test::openRecords()->completeInspection(first);
    struct Box {
        std::string key, text;
        std::size_t column;
    };
    struct Layout {
        const char* name;
        std::vector<Box> boxes;
    };
    // Column numbers count from 0. In WRZN the columns after the extra method columns move up by
    // two: ExcavateNo from 15 to 17, disposition from 17 to 19 and boron_count from 20 to 22. The
    // mark expected for ExcavateNo differs as well, "F" in one layout and "X" in the other.
    const std::vector<Layout> layouts{
        {"Legacy",
         {{"pole", first.pole_number, 0}, {"location", "Elm St", 1}, {"original", "40", 7},
          {"Sound & Bore", "X", 14}, {"ExcavateNo", "F", 15}, {"disposition", "X", 17}, {"boron_count", "4", 20}}},
        {"WRZN",
         {{"pole", first.pole_number, 0}, {"species", "SP", 3}, {"Sound & Bore", "X", 14}, {"ExcavateNo", "X", 17},
          {"disposition", "X", 19}, {"boron_count", "4", 22}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.reportLayout = layout.name; });
        showTablet();  // rows read anew in this layout
        // Fetched after showTablet() in every round, so that neither the canvas nor its width is
        // carried over from the previous layout.
        pole::ui::FormCanvas* form = canvas();
        ASSERT_NE(form, nullptr);
        for (const Box& box : layout.boxes) {
            SCOPED_TRACE(box.key);
            QAbstractButton* cell = named(cellName(box.key, box.text, first.id));
            ASSERT_NE(cell, nullptr);
            const pole::FormBox units = pole::columnBox(box.column, 0);
            const QRect expected = onForm(form, units);
            EXPECT_EQ(cell->geometry(), expected) << "in its column of the first row";
            // The geometry check above covers only where the cell was put; this one measures what
            // it really drew. An empty area is refused first, as it would prove nothing about the
            // text staying inside.
            const QRect painted = paintedArea(cell);
            ASSERT_FALSE(painted.isEmpty()) << "the text shows";
            EXPECT_TRUE(expected.contains(painted)) << "and stays inside its box";
        }
    }
}

// The species and treatment chips are as wide as their text: none is cut
// short, at the tablet's size, a smaller one or a desktop's.
TEST_F(FormTest, ReferenceChipsShowTheirWholeText) {
    pole::ReferenceStore(*norv::test::openRecords())
        .importBrandCatalogs(
            {pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species"),
             pole::config::readBrandCatalog(pole::assetsDirectory() / "TreatBrands.xml", "preservative")});
    for (const QSize size : {QSize(1280, 800), QSize(1100, 700), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        // The window gets its size before the page is shown, so the chips are laid out, and their
        // fonts chosen, for the size under test.
        resizeWindow(size);
        showTablet();
        int chips = 0;
        for (auto* cell : canvas()->findChildren<pole::ui::FormCell*>()) {
            if (!cell->accessibleName().startsWith("brand:")) continue;
            ++chips;
            // PaintedText sees the strings handed to the painter, so a chip that shortened its
            // text to fit would differ from its own text() here.
            EXPECT_EQ(PaintedText(cell).text().toStdString(), cell->text().toStdString());
        }
        // Without a lower bound the loop would pass on a form that has no chips at all.
        EXPECT_GT(chips, 5);
    }
}

TEST_F(FormTest, ControlBarTakesAFingerAtTabletSize) {
    for (const char* name : {"Previous page", "Next page"}) EXPECT_GE(named(name)->height(), 48) << name;
    // Tapping the number of a completed pole asks a question first; only after YES does the record
    // open and the control bar gain its editing buttons. The wait is needed because they appear
    // some time after the dialog is answered.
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
    // Large buttons could meet the height rule by overlapping, and a tap meant for one would then
    // reach the other.
    EXPECT_FALSE(named<QWidget>("Cancel Edit")->geometry().intersects(named<QWidget>("SAVE RECORD")->geometry()));
}

}  // namespace

namespace {

// A window narrower than the form at a legible size (a handheld's 390
// pixels) shows the form at that size and scrolls it sideways: its text
// stays at least 8 pixels high and its right edge can be reached.
TEST_F(FormTest, NarrowWindowScrollsTheFormAtALegibleSize) {
    // The shown form follows its panel's size.
    norv::test::mainWindow()->resize(390, 844);
    settle();
    pole::ui::FormCanvas* form = canvas();
    ASSERT_NE(form, nullptr);
    // The form is 1008 units wide, so 1152 pixels is 8/7 of a pixel per unit, almost three times
    // the width of the 390 pixel window. The wait lets the form follow its panel first.
    ASSERT_TRUE(waitUntil([&] { return form->width() >= 1152; })) << form->width();
    for (auto* cell : form->findChildren<pole::ui::FormCell*>())
        EXPECT_GE(cell->font().pixelSize(), 8) << "the text of " << cell->accessibleName().toStdString();
    QScrollArea* frame = nullptr;
    // Climbs from the form to the nearest scroll area that has something to scroll sideways; one
    // whose content fits has a maximum of 0 and is passed over.
    for (QWidget* up = form->parentWidget(); up && !frame; up = up->parentWidget()) {
        auto* scroller = qobject_cast<QScrollArea*>(up);
        if (scroller && scroller->horizontalScrollBar()->maximum() > 0) frame = scroller;
    }
    ASSERT_NE(frame, nullptr) << "the form scrolls sideways";
    QWidget* window = norv::test::mainWindow();
    // The visible part of the form in window coordinates. Viewport, cells and form edge are all
    // mapped to the window, because their own coordinates have different origins.
    const QRect shown(frame->viewport()->mapTo(window, QPoint()), frame->viewport()->size());
    EXPECT_TRUE(QRect(QPoint(), window->size()).contains(shown)) << "the scrolled frame lies in the window";
    const auto onScreen = [&](QWidget* widget) {
        return shown.contains(QRect(widget->mapTo(window, QPoint()), widget->size()));
    };
    QWidget* next = named<QWidget>(cellName("new", "NEXT POLE", 0));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(onScreen(next)) << "the left margin shows first";
    frame->horizontalScrollBar()->setValue(frame->horizontalScrollBar()->maximum());
    // The last pixel column is width() - 1; width() itself would already lie outside the form.
    // Only the x position is put to the test, with the frame's top as y, so vertical scrolling
    // does not matter.
    const QPoint formRight = form->mapTo(window, QPoint(form->width() - 1, 0));
    EXPECT_TRUE(shown.contains(QPoint(formRight.x(), shown.top()))) << "the right edge of the form can be reached";
    norv::test::screenshot(QStringLiteral("tablet-form-390"));
}

// Both layouts at the tablet's and a desktop's size: the form as wide as the
// window lets it be, its whole control bar on screen.
TEST_F(FormTest, FormFillsTheWindowInBothLayoutsAndSizes) {
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const char* layout : {"Legacy", "WRZN"}) {
            SCOPED_TRACE(std::string(layout) + " " + std::to_string(size.width()));
            norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.reportLayout = layout; });
            resizeWindow(size);
            showTablet();
            // As wide as the panel, unless the height below the ribbon allows less.
            const auto expected = [] {
                const int available = norv::test::contentPanel()->width();
                // The form keeps the proportion of its 1008 by 592 units, after 6 pixels are taken
                // off the viewport's height. A viewport 598 pixels high leaves 592 and so allows a
                // width of 1008; a narrower panel then sets the limit instead.
                const int byHeight =
                    static_cast<int>((norv::test::pageScroller()->viewport()->height() - 6) * 1008.0 / 592.0);
                return std::min(available, byHeight);
            };
            // The expected width is worked out anew at each poll, since panel and viewport may
            // still be changing along with the form. Two pixels of difference are allowed for
            // rounding.
            EXPECT_TRUE(waitUntil([&] { return canvas() && std::abs(canvas()->width() - expected()) <= 2; }))
                << (canvas() ? canvas()->width() : 0) << " for " << expected();
            EXPECT_TRUE(waitUntil([&] {
                QWidget* next = named<QWidget>("Next page");
                QWidget* window = norv::test::mainWindow();
                return next && window->rect().contains(QRect(next->mapTo(window, QPoint()), next->size()));
            })) << "the page arrows are reachable";
            norv::test::screenshot(QStringLiteral("tablet-form-%1-%2").arg(QLatin1String(layout)).arg(size.width()));
        }
    }
}

}  // namespace

namespace {

// A few records with the marks a row may carry, at tablet size.
class FormRowsTest : public norv::test::TabletLaunchTest {
protected:
    // Works on its own copy and returns the record as read back from the store, so later
    // comparisons use what was really saved. The caller's object stays as it was unless the result
    // is assigned to it.
    static pole::Inspection changed(pole::Inspection record, const std::function<void(pole::Inspection&)>& change) {
        change(record);
        const auto store = norv::test::openRecords();
        store->completeInspection(record);
        return store->loadInspection(record.id);
    }
    // The tablet screen on the records saved so far.
    void show() { showTablet(); }
    // Needs a form on the page, as shownForm() is passed on unchecked; call it after show().
    static QRect screenBox(const pole::FormBox& box) { return onForm(shownForm(), box); }
    static QString cellName(const std::string& key, const std::string& text, std::int64_t id) {
        return QString::fromStdString(key + " " + text + " record " + std::to_string(id));
    }
};

TEST_F(FormRowsTest, HeaderShowsTheRecordBrandingListsAndTools) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
        s.gpsEnabled = true;
        s.clearancesEnabled = false;
    });
    const pole::Inspection first = changed(saved("M-1", true), [](pole::Inspection& record) {
        record.gps = pole::GpsReading{};
        record.gps->latitude = 45.5;
        record.gps->longitude = -93.25;
    });
    show();
    const std::string id = std::to_string(first.id);
    // The header cells belong to the first row of the page.
    EXPECT_NE(named(cellName("customer", first.header.customer, first.id)), nullptr);
    EXPECT_NE(named(cellName("job", "A-1", first.id)), nullptr);
    EXPECT_NE(named(cellName("weather", "Sunny", first.id)), nullptr);
    EXPECT_NE(named(cellName("map", "M-1", first.id)), nullptr);
    // Tools, information buttons and lists take the selection (none here).
    for (const char* name : {"images", "gps", "copy", "comments additional information",
                             "species additional information", "preservative additional information",
                             "calculator additional information"})
        EXPECT_NE(named(name), nullptr) << name;
    EXPECT_EQ(named("clearance"), nullptr) << "clearances are switched off";
    EXPECT_NE(named(cellName("transformers", "", 0)), nullptr);
    EXPECT_NE(named(cellName("abbr:WP", "WP Woodpecker holes", 0)), nullptr);
    EXPECT_NE(named(cellName("species", "POLE SPECIES ABBREVIATIONS:", 0)), nullptr);
    const auto species = pole::ReferenceStore(*norv::test::openRecords()).referenceValues("species");
    ASSERT_FALSE(species.empty());
    // The name repeats the abbreviation, once in the key and once in the text. For a pair (A, B)
    // it is "brand:species:A A B record 0", and the tip reads "brand:species:A : A B".
    QAbstractButton* chip =
        named(cellName("brand:species:" + species[0].first, species[0].first + " " + species[0].second, 0));
    ASSERT_NE(chip, nullptr) << "the first species chip";
    EXPECT_TRUE(screenBox({115, 551, 265, 33}).contains(chip->geometry()));
    EXPECT_EQ(chip->toolTip(), QString::fromStdString("brand:species:" + species[0].first + " : " + species[0].first +
                                                      " " + species[0].second));
    int abbreviations = 0;
    // Each match adds 1, the value of true.
    for (auto* cell : pageWidgets())
        abbreviations += cell->accessibleName().startsWith("abbr:");
    EXPECT_EQ(abbreviations, 16) << "every abbreviation of the shipped list";

    // Labels of the shown record: its date and position, the inspector.
    QStringList labels;
    for (auto* label : pageWidgets<QLabel>()) labels << label->text();
    // The first ten characters of the local creation time are its date, as in 2000-01-31.
    EXPECT_TRUE(labels.contains(QString::fromStdString(first.created_local.substr(0, 10))));
    EXPECT_TRUE(labels.contains("LAT 45.500000  LONG -93.250000"));
    EXPECT_TRUE(labels.contains("Pat Lee"));
    EXPECT_TRUE(labels.contains("POLE INSPECTION REPORT"));

    // Without GPS neither the satellite nor the position shows.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    // The record still has its position in the store, so it is the setting alone that must keep
    // the button and the label away. The page is shown again to take the setting up.
    show();
    EXPECT_EQ(named("gps"), nullptr);
    for (auto* label : pageWidgets<QLabel>())
        EXPECT_FALSE(label->text().startsWith("LAT ")) << label->text().toStdString();
}

TEST_F(FormRowsTest, RowsCarryPlotPointsRingsAndDrawings) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = true; });
    const auto at = [](double latitude, double longitude) {
        // Captured by value because the returned function runs after at() has returned, when its
        // parameters no longer exist.
        return [=](pole::Inspection& record) {
            record.gps = pole::GpsReading{};
            record.gps->latitude = latitude;
            record.gps->longitude = longitude;
        };
    };
    // This record lies 0.01 degrees north and 0.01 degrees west of the next one. On the plot it
    // must therefore have the smaller y, as y grows downward, and the smaller x.
    const pole::Inspection north = changed(saved("M-1", true), [&](pole::Inspection& record) {
        at(45.01, -93.0)(record);
        record.fields["estimated"] = "1";
        record.fields["transformers"] = "1";
    });
    const pole::Inspection rejected = changed(saved("M-1", true), [&](pole::Inspection& record) {
        at(45.0, -92.99)(record);
        record.fields["disposition"] = "REJECT";
        record.fields["drawing_strokes"] = "35|500,500 600,600 ;";
    });
    show();
    QAbstractButton* dot = named(cellName("select", "\u25CF", north.id));
    // The rejected pole is marked with "x" on the plot where the other has a dot, so the mark is
    // part of the name to look for.
    QAbstractButton* cross = named(cellName("select", "x", rejected.id));
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(cross, nullptr);
    const QRect plot = screenBox({39, 109, 57, 57});
    EXPECT_TRUE(plot.contains(dot->geometry()));
    EXPECT_TRUE(plot.contains(cross->geometry()));
    EXPECT_LT(dot->geometry().top(), cross->geometry().top()) << "north is up";
    EXPECT_LT(dot->geometry().left(), cross->geometry().left()) << "west is left";

    // The estimated vintage is ringed; only in the first row.
    pole::ui::FormCanvas* form = shownForm();
    ASSERT_NE(form, nullptr);
    const auto rings = form->findChildren<pole::ui::FormRing*>();
    // Exactly one ring is expected, since only the first record is marked as estimated.
    ASSERT_EQ(rings.size(), 1);
    EXPECT_TRUE(screenBox(pole::columnBox(2, 0)).intersects(rings.front()->geometry()));
    // The ring may hang slightly over the lower edge of its row, so its lowest two pixels are left
    // out before checking that it keeps clear of the second row.
    EXPECT_FALSE(screenBox(pole::columnBox(2, 1)).intersects(rings.front()->geometry().adjusted(0, 0, 0, -2)));

    // The second row's strokes are previewed over its diagram cell.
    QWidget* preview = nullptr;
    for (auto* widget : form->findChildren<QWidget*>())
        if (widget->accessibleName() == "Drawing preview") preview = widget;
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(screenBox({731, pole::rowY(1), 17, 18}).contains(preview->geometry()));
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a tap reaches the diagram cell";
}

// A completed pole offers delete only while nothing is open.
TEST_F(FormRowsTest, DeleteItemOnlyWhileBrowsing) {
    const pole::Inspection done = saved("M-1", true);
    show();
    QAbstractButton* pole = named(cellName("pole", done.pole_number, done.id));
    ASSERT_NE(pole, nullptr);
    ASSERT_EQ(pole->actions().size(), 1);
    for (const char* key : {"location", "vintage"}) {
        for (auto* cell : pageWidgets()) {
            // The space after the key ends it, so a longer key that merely starts with the same
            // letters is not matched.
            if (cell->accessibleName().startsWith(QString(key) + " ")) {
                EXPECT_TRUE(cell->actions().isEmpty()) << key;
            }
        }
    }
    named(cellName("new", "+", 0))->click();
    ASSERT_TRUE(waitUntil([] { return norv::test::editingRecord(); }));
    settle();
    // The cell is fetched again once the new record is open, because the earlier pointer need not
    // be the cell now on the page.
    pole = named(cellName("pole", done.pole_number, done.id));
    ASSERT_NE(pole, nullptr);
    EXPECT_TRUE(pole->actions().isEmpty()) << "no delete while a record is open";
}

// The delete item opens by a long press as by the context menu, in a menu
// that shows its whole text at finger height; the long press is no tap.
TEST_F(FormRowsTest, DeleteItemOpensByLongPressAndContextMenu) {
    pole::Inspection done = saved("M-1", true);
    done.pole_number = "AB-12-cd-34-EF-5";
    // The change function does nothing; the call is made to store the new pole number and to read
    // the record back before the page is shown.
    done = changed(done, [](pole::Inspection&) {});
    show();
    QAbstractButton* pole = named(cellName("pole", done.pole_number, done.id));
    ASSERT_NE(pole, nullptr);
    // Polls because the menu appears only after the press has lasted long enough. The cast gives
    // null for no popup and for a popup that is not a menu.
    const auto openMenu = [&]() -> QMenu* {
        QMenu* menu = nullptr;
        waitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return menu;
    };
    // ASSERT inside this lambda leaves only the lambda, not the test, so callers have to check the
    // menu again before using it.
    const auto checkMenu = [&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* item = menu->actions().front();
        EXPECT_EQ(item->text(), QStringLiteral("DELETE \"AB-12-cd-34-EF-5\"?"));
        const QRect row = menu->actionGeometry(item);
        EXPECT_GE(row.height(), 48);
        EXPECT_GT(row.width(), menu->fontMetrics().horizontalAdvance(item->text()) + 24) << "never elided";
    };

    // The press goes to the native window, not straight to the cell, so it is delivered as a real
    // one would be. That calls for the handle of the top-level widget and a point in its
    // coordinates.
    QWindow* window = pole->window()->windowHandle();
    const QPoint middle = pole->mapTo(pole->window(), pole->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, middle);
    QMenu* menu = openMenu();
    checkMenu(menu);
    // The button is held down until the menu has opened; an earlier release would make this an
    // ordinary tap.
    QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
    settle();
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "the release is no tap on the cell";
    ASSERT_TRUE(menu && menu->isVisible()) << "the menu stays for the choice";
    menu->actions().front()->trigger();
    // Triggering the action from code does not close the popup, which is therefore closed by hand
    // before the dialog is awaited.
    menu->close();
    // The local variable `pole` does not get in the way of the namespace here: a name before :: is
    // looked up only among namespaces, types and templates.
    pole::ui::ContentDialog* asked = norv::test::waitForDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(norv::test::titleOf(asked), "Delete record?");
    // Cancelling keeps the record, which the context menu half of the test still needs.
    ASSERT_TRUE(norv::test::pressDialogButton("CANCEL ACTION"));
    ASSERT_TRUE(waitUntil([&] { return norv::test::openDialog() == nullptr; }));

    pole = named(cellName("pole", done.pole_number, done.id));
    // The keyboard reason stands for the menu key, with the position given both in the cell and on
    // the screen. sendEvent() delivers it before returning, so an event on the stack is enough.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, pole->rect().center(), pole->mapToGlobal(pole->rect().center()));
    QApplication::sendEvent(pole, &key);
    menu = openMenu();
    checkMenu(menu);
    if (menu) menu->close();
}

// A cell's text begins one form unit in from its left edge, whatever the
// cell's width.
TEST(FormCell, TextIsInsetOneFormUnitAtEveryWidth) {
    pole::ui::FormCanvas canvas;
    canvas.setFormSize({2016, 1184});  // two pixels a unit
    // 2016 by 1184 pixels for 1008 by 592 units. Size and scale are set before the pass, in which
    // the cells are placed.
    canvas.resize(2016, 1184);
    canvas.beginPass();
    const auto place = [&](double units) {
        // The y position depends on the width so that the two cells do not overlap: 12 units wide
        // starts at y 42, and 300 units wide at y 330, each 11 units high. On screen they are 24
        // and 600 pixels wide.
        auto* cell = canvas.element<pole::ui::FormCell>({"cell", {10, 30 + units, units, 11}, 7},
                                                        [] { return new pole::ui::FormCell(QStringLiteral("HH")); });
        return cell;
    };
    pole::ui::FormCell* narrow = place(12);
    pole::ui::FormCell* wide = place(300);
    canvas.endPass();
    const auto inkLeft = [](QWidget* cell) {
        const QImage image = cell->grab().toImage();
        // Columns form the outer loop, so the first dark and sufficiently opaque pixel found is
        // the leftmost one. A cell without ink gives -1, which lies outside the tolerance below
        // and fails the test.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 100 && qGray(image.pixel(x, y)) < 128) return x;
        return -1;
    };
    // A glyph may begin a little to the right of where its text starts; that gap belongs to the
    // font and is added to the expected inset. A negative bearing counts as 0.
    const int bearing = std::max(0, QFontMetrics(wide->font()).leftBearing(QLatin1Char('H')));
    for (QWidget* cell : {static_cast<QWidget*>(narrow), static_cast<QWidget*>(wide)}) {
        SCOPED_TRACE(cell->width());
        // One form unit is two pixels at this scale. The tolerance of one pixel takes up smoothing
        // at the edge of the letter.
        EXPECT_NEAR(inkLeft(cell), 2 + bearing, 1);
    }
}

}  // namespace
