/*
 * Builds widgets through the UI helpers, drives them with setters, simulated clicks, keys and
 * resizes, and reads back properties, callback records or grabbed pixels. The fixture supplies a
 * vertical host panel, while widgets made without a parent are held by the test itself. Validity
 * is judged by the look of a caption, and image buttons by counting pixels in a grab, with test
 * images written to the data folder first. Where positions or widths matter, the layout has to be
 * activated or events processed before they are read.
 */
#include "ButtonImage.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"
#include "UI/WidgetRules.h"
#include "UI/ui/TouchStyle.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <utility>
#include <set>

namespace {

using namespace pole::ui;

// Colour and weight must both match. This is not the opposite of looksValid: a black bold caption
// satisfies neither, which is why the choice test asks both questions of a caption.
bool looksInvalid(const QLabel* caption) {
    return caption->palette().color(QPalette::WindowText) == QColor(190, 0, 0) && caption->font().bold();
}

bool looksValid(const QLabel* caption) {
    return caption->palette().color(QPalette::WindowText) == QColor(0, 0, 0) && !caption->font().bold();
}

class WidgetsTest : public norv::test::ScreenTest {
protected:
    // GoogleTest makes a new fixture object for each test, so no widget is carried over. As a
    // member of the derived class the panel is created after the ScreenTest base is constructed
    // and destroyed before it.
    std::unique_ptr<QWidget> panel{stackPanel(12)};
};

TEST_F(WidgetsTest, CheckCallsBackOnClicksOnly) {
    std::vector<bool> changes;
    QCheckBox* box = check(panel.get(), "GPS", false, [&](bool state) { changes.push_back(state); });
    EXPECT_EQ(box->parentWidget(), panel.get());
    EXPECT_EQ(box->minimumHeight(), 48);
    // setChecked emits toggled but not clicked, so a callback tied to the user's action stays
    // silent.
    box->setChecked(true);
    EXPECT_TRUE(changes.empty());
    // The box is already checked by the call above, so this click unchecks it and the callback
    // receives the new state, false.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_EQ(changes, std::vector<bool>{false});
}

// The whole row takes the tap, far right of the text and above it too; a
// catalogue text shows as written.
TEST_F(WidgetsTest, CheckTakesATapAnywhereOnItsRow) {
    std::vector<bool> changes;
    QCheckBox* box = check(panel.get(), "Sound & Bore", false, [&](bool state) { changes.push_back(state); });
    panel->resize(390, 200);
    panel->show();
    // The box gets its row width from the layout, which has to run before the click points are
    // computed from width() and height().
    QCoreApplication::processEvents();
    ASSERT_GE(box->width(), 300);
    // The taps land at the far right, at the top edge and near the bottom left. Each one flips the
    // box, giving true, false, true; a missed tap would shorten the list.
    for (const QPoint at : {QPoint(box->width() - 4, box->height() / 2), QPoint(box->width() / 2, 2),
                            QPoint(5, box->height() - 2)})
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(box->accessibleName(), "Sound & Bore");
    EXPECT_TRUE(QKeySequence::mnemonic(box->text()).isEmpty()) << "no shortcut mark is taken from the text";
    // Every ampersand is doubled, including those already in a pair: one becomes two and two
    // become four. Qt draws a doubled ampersand as a single one and makes no shortcut of it.
    EXPECT_EQ(literalText("Sound & Bore && more"), "Sound && Bore &&&& more");

    RowRadioButton radio("Option");
    radio.resize(300, 48);
    // The text "Option" ends well before x = 290, where a plain QRadioButton would not react.
    QTest::mouseClick(&radio, Qt::LeftButton, {}, QPoint(290, 24));
    EXPECT_TRUE(radio.isChecked());
}

TEST_F(WidgetsTest, ChoiceSelectsAndColoursItsCaption) {
    struct Case {
        std::string selected;
        std::vector<std::string> items;
        int selectedIndex;
        bool captionValid;
    };
    const std::vector<Case> cases = {
        {"B", {"A", "B", "C"}, 1, true},
        {"X", {"A", "B"}, -1, true},        // not among the items, yet not empty
        {"", {"A", "B"}, -1, false},
        {"A", {"A", "B", "A"}, 2, true},    // the later of equal items
    };
    // Validity follows the selected text passed in and not the resulting index: "X" and "" both
    // end at index -1, yet only "" marks the caption. The combos pile up in the same panel, which
    // does no harm as captionOf finds the caption from the combo.
    for (const Case& c : cases) {
        int calls = 0;
        QComboBox* combo = choice(panel.get(), "Species", c.selected, c.items, [&](std::string) { ++calls; }, true);
        EXPECT_EQ(combo->currentIndex(), c.selectedIndex) << c.selected;
        EXPECT_EQ(looksValid(captionOf(combo)), c.captionValid) << c.selected;
        EXPECT_EQ(looksInvalid(captionOf(combo)), !c.captionValid) << c.selected;
        EXPECT_EQ(calls, 0) << "filling the list calls nothing";
        EXPECT_EQ(combo->accessibleName(), "Species");
    }
}

TEST_F(WidgetsTest, ChoiceReportsSelectionsButNotAnEmptyOne) {
    std::vector<std::string> values;
    QComboBox* combo = choice(panel.get(), "Side", "", {"N", "S"}, [&](std::string v) { values.push_back(v); }, true);
    combo->setCurrentIndex(1);
    EXPECT_EQ(values, std::vector<std::string>{"S"});
    EXPECT_TRUE(looksValid(captionOf(combo)));
    // Clearing the selection updates the caption but is not reported, so the caller's last value
    // remains "S".
    combo->setCurrentIndex(-1);
    EXPECT_EQ(values.size(), 1u);
    EXPECT_TRUE(looksInvalid(captionOf(combo)));

    // With the last argument false an empty selection leaves the caption unmarked.
    QComboBox* optional = choice(panel.get(), "Zone", "", {"A"}, nullptr, false);
    EXPECT_FALSE(captionOf(optional)->font().bold());
    optional->setCurrentIndex(0);  // no callback given: nothing to call
}

TEST_F(WidgetsTest, TextCallsBackOnEveryChangeValidOrNot) {
    std::vector<std::string> values;
    // The rule accepts two characters or more, so "12" starts valid and "1" does not.
    QLineEdit* box = text(panel.get(), "Pole", "12", 4, [&](std::string v) { values.push_back(v); }, true,
                          [](const std::string& v) { return v.size() >= 2; });
    EXPECT_EQ(box->text(), "12");
    EXPECT_EQ(box->maxLength(), 4);
    EXPECT_TRUE(box->inputMethodHints() & Qt::ImhDigitsOnly);
    EXPECT_TRUE(looksValid(captionOf(box)));
    // Unlike the check box, a text box also reports changes made by code, and it reports "1" even
    // though the rule rejects it.
    box->setText("1");
    EXPECT_TRUE(looksInvalid(captionOf(box)));
    // Typing continues after the "1". The limit of 4 is reached at "1234", so the "5" is refused,
    // and with no change there is no fifth callback.
    QTest::keyClicks(box, "2345");
    EXPECT_EQ(box->text(), "1234");
    EXPECT_TRUE(looksValid(captionOf(box)));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "12", "123", "1234"}));

    int calls = 0;
    QLineEdit* free = text(panel.get(), "Notes", "", 0, [&](std::string) { ++calls; }, false, nullptr);
    const QColor before = captionOf(free)->palette().color(QPalette::WindowText);
    free->setText("x");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(captionOf(free)->palette().color(QPalette::WindowText), before);
    EXPECT_FALSE(captionOf(free)->font().bold());
    // Passing 0 on to QLineEdit as its maximum length would refuse all input; its own default is
    // 32767.
    EXPECT_GT(free->maxLength(), 1000) << "0 means no limit";
}

TEST_F(WidgetsTest, LabelsShowOutsideTextAsPlainText) {
    QLabel* line = label(panel.get(), "<b>pole 7</b>", 16);
    // QLabel's default format detects markup and would show this text in bold without its tags.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->wordWrap());
    EXPECT_EQ(line->font().pixelSize(), 16);
}

TEST_F(WidgetsTest, WithNoteAddsTheNoteOnlyWhenThereIsOne) {
    // An empty note adds no label even with the error flag set, so the layout holds just the line
    // edit.
    auto* plain = withNote(new QLineEdit, "", true);
    EXPECT_EQ(plain->layout()->count(), 1);
    std::unique_ptr<QWidget> owner(plain);

    std::unique_ptr<QWidget> noted(withNote(new QLineEdit, "Too long", true));
    ASSERT_EQ(noted->layout()->count(), 2);
    auto* note = qobject_cast<QLabel*>(noted->layout()->itemAt(1)->widget());
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(looksInvalid(note));
    EXPECT_EQ(noted->layout()->spacing(), 4);

    std::unique_ptr<QWidget> hint(withNote(new QLineEdit, "Optional", false));
    // Item 0 is the edit and item 1 the note. With the flag false the note is drawn in black
    // instead of the error look.
    auto* quiet = qobject_cast<QLabel*>(hint->layout()->itemAt(1)->widget());
    EXPECT_EQ(quiet->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

// Pixels of the drawn button that are neither its background (its corner)
// nor red or blue, the two halves of the test image: drawn large, a vector
// image keeps hard edges where a bitmap blends them.
int blendedPixels(GraphicButton& button) {
    const QImage drawn = button.grab().toImage();
    // The corner stands for the background, so the button must be larger than its image; the
    // caller uses 300 x 90 around an image of 80 x 80.
    const QRgb background = drawn.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            count += pixel != background && pixel != qRgb(255, 0, 0) && pixel != qRgb(0, 0, 255);
        }
    }
    return count;
}

// Rows of the drawn button that show the red of a test image.
int redRows(GraphicButton& button) {
    const QImage drawn = button.grab().toImage();
    int rows = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        bool red = false;
        // The scan of a row stops at its first pure red pixel, so the result measures the height
        // of the image whatever its width. A row whose red is blended with the background does not
        // count.
        for (int x = 0; x < drawn.width() && !red; ++x) red = drawn.pixel(x, y) == qRgb(255, 0, 0);
        rows += red;
    }
    return rows;
}

TEST_F(WidgetsTest, ImageButtonHeightFollowsItsWidth) {
    // A bar five times as high as it is wide: its width never holds it back.
    const auto bar = dataFolder() / "bar.svg";
    norv::test::writeFile(bar, R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="10">)"
                               R"(<rect width="2" height="10" fill="#ff0000"/></svg>)");
    std::unique_ptr<GraphicButton> tall(graphicButton(bar, "Confirm", 80));
    EXPECT_EQ(tall->accessibleName(), "Confirm");
    EXPECT_EQ(tall->toolTip(), "Confirm");
    EXPECT_EQ(tall->minimumHeight(), 44);
    struct Case { int width; int height; int image; };
    // The image is as high as the button is wide, kept between 24 and 80: width 10 gives 24, 50
    // gives 50 and 300 gives 80. At 24 high the bar is about 5 wide, so it fits even the narrowest
    // button.
    for (const Case c : {Case{10, 44, 24}, Case{300, 90, 80}, Case{50, 90, 50}}) {
        tall->resize(c.width, c.height);
        EXPECT_EQ(redRows(*tall), c.image) << c.width << " x " << c.height;
    }

    // 80 x 80 from a 10 x 10 image.
    const auto svg = dataFolder() / "shape.svg";
    norv::test::writeFile(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect width="5" height="10" fill="#ff0000"/><rect x="5" width="5" height="10" fill="#0000ff"/></svg>)");
    // Scaled from 10 to 80, the seam between red and blue moves from 5 to 40, a whole pixel, so a
    // vector drawing has no mixed colours there.
    std::unique_ptr<GraphicButton> button(graphicButton(svg, "Confirm", 80));
    button->resize(300, 90);
    EXPECT_EQ(redRows(*button), 80);
    EXPECT_EQ(blendedPixels(*button), 0) << "drawn as a vector image";
    const auto upper = dataFolder() / "shape.SVG";
    // The copy has the same content, so a different drawing can come only from the extension. The
    // file system must tell the two names apart, since copy_file throws when its target exists.
    std::filesystem::copy_file(svg, upper);
    button->setImage(upper);
    EXPECT_GT(blendedPixels(*button), 0) << "only the lower-case extension is a vector image";
}

TEST(WidgetRules, SizesAndCells) {
    EXPECT_EQ(responsiveColumnCount(899.9), 1);
    EXPECT_EQ(responsiveColumnCount(900), 2);
    EXPECT_EQ(graphicImageHeight(10, 80), 24);
    EXPECT_EQ(graphicImageHeight(300, 80), 80);
    // Cells fill row by row: index 4 in two columns is row 4 / 2 = 2, column 4 % 2 = 0.
    EXPECT_EQ(gridCell(4, 2), (GridCell{2, 0}));
    struct Case { int window; int host; };
    // The results fit the window height less 240, held between 240 and 540: 700 gives 460, 300 is
    // raised to 240 and 1000 is cut to 540. The last two cases sit exactly on the limits.
    for (const Case c : {Case{700, 460}, Case{300, 240}, Case{1000, 540}, Case{780, 540}, Case{480, 240}}) {
        EXPECT_EQ(dialogKeyboardHostHeight(c.window), c.host) << c.window;
    }
}

// The columns the children stand in, told by their places.
int shownColumns(QWidget& grid) {
    // Applies a pending layout at once, so the positions are current without running the event
    // loop.
    grid.layout()->activate();
    // Labels in the same column share their left edge, so the number of distinct x values is the
    // number of columns.
    std::set<int> lefts;
    for (const QLabel* child : grid.findChildren<QLabel*>()) lefts.insert(child->x());
    return static_cast<int>(lefts.size());
}

TEST_F(WidgetsTest, ResponsiveGridSwitchesColumnsAtNineHundred) {
    for (int i = 0; i < 5; ++i) append(panel.get(), new QLabel(QString::number(i)));
    // The children move from the panel into the new grid, which leaves the panel's layout empty.
    std::unique_ptr<ResponsiveGrid> grid(responsive(panel.get()));
    EXPECT_EQ(panel->layout()->count(), 0);
    EXPECT_EQ(shownColumns(*grid), 1);
    grid->show();
    grid->resize(900, 400);
    EXPECT_EQ(shownColumns(*grid), 2);
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // The fifth label must stand at row 2, column 0, the cell gridCell gives for index 4 in two
    // columns.
    layout->getItemPosition(layout->indexOf(grid->findChildren<QLabel*>().at(4)), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 0);
    grid->resize(899, 400);
    EXPECT_EQ(shownColumns(*grid), 1);
}

TEST_F(WidgetsTest, ColumnsShareTheWidthByWeight) {
    append(panel.get(), new QLabel("narrow"));
    append(panel.get(), new QLabel("a much wider caption"));
    std::unique_ptr<QWidget> row(columns(panel.get(), {1, 2}, 8));
    EXPECT_EQ(panel->layout()->count(), 0);
    // Of the 308 pixels, 8 go to the gap, and the remaining 300 split 1 to 2 into 100 and 200. The
    // tolerance of one pixel allows for rounding.
    row->resize(308, 40);
    row->show();
    QCoreApplication::processEvents();
    const auto labels = row->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_NEAR(labels[0]->width(), 100, 1);
    EXPECT_NEAR(labels[1]->width(), 200, 1);
}

TEST_F(WidgetsTest, ModeIconPicksItsImageByExactMode) {
    struct Case { std::string mode; const char* file; };
    const std::filesystem::path icons = pole::assetsDirectory() / "icons";
    // The comparison is case-sensitive: "tablet" gets the handheld image, while the accessible
    // name still repeats the mode as it was given.
    for (const Case& c : {Case{"Tablet", "tablet.png"}, Case{"tablet", "handheld.png"}, Case{"Handheld", "handheld.png"},
                          Case{"Desktop", "desktop.svg"}}) {
        int clicks = 0;
        std::unique_ptr<GraphicButton> icon(modeIcon(pole::assetsDirectory(), c.mode, [&] { ++clicks; }, 40));
        EXPECT_TRUE(norv::test::showsImage(*icon, icons / c.file)) << c.mode;
        EXPECT_EQ(icon->accessibleName().toStdString(), c.mode + " mode - switch mode");
        EXPECT_EQ(icon->size(), QSize(40, 40));
        QTest::mouseClick(icon.get(), Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(WidgetsTest, ShippedModeImagesAreDrawn) {
    std::unique_ptr<GraphicButton> missing(graphicButton(dataFolder() / "none.png", "Missing", 40));
    // Serves as the picture of a button whose image file does not exist. The fixed size matters,
    // because QImages of different sizes are unequal and the comparison below would then prove
    // nothing.
    missing->setFixedImageSize(40);
    const QImage nothing = missing->grab().toImage();
    for (const auto& [mode, file] : {std::pair{"Handheld", "handheld.png"}, std::pair{"Tablet", "tablet.png"},
                                     std::pair{"Desktop", "desktop.svg"}}) {
        std::unique_ptr<GraphicButton> icon(modeIcon(pole::assetsDirectory(), mode, [] {}, 40));
        EXPECT_TRUE(norv::test::showsImage(*icon, pole::assetsDirectory() / "icons" / file)) << mode;
        // Has the same accessible name as the icon but no image. If the icon fell back to drawing
        // its name, the two pictures would match and the check would fail.
        std::unique_ptr<GraphicButton> nameOnly(graphicButton(dataFolder() / "none.png", icon->accessibleName(), 40));
        nameOnly->setFixedImageSize(40);
        EXPECT_NE(icon->grab().toImage(), nameOnly->grab().toImage()) << mode << " draws its image, not its name";
        EXPECT_NE(icon->grab().toImage(), nothing) << mode << " draws its image";
    }
}

int pixelsUnlike(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != colour;
    }
    return count;
}

TEST_F(WidgetsTest, ImageButtonWithoutItsImageShowsItsText) {
    struct Case { const char* caption; const char* name; };
    // In the second case the caption is empty, so the accessible name is the only text left to
    // draw.
    for (const Case c : {Case{"START", "Start port scan"}, Case{"", "Start port scan"}}) {
        std::unique_ptr<GraphicButton> button(graphicButton(dataFolder() / "none.png", c.name, 64));
        button->setText(c.caption);
        button->resize(240, 64);
        const QImage image = button->grab().toImage();
        EXPECT_GT(pixelsUnlike(image, image.pixel(0, 0)), 50) << c.name << " draws a text in place of its image";
    }
}

TEST_F(WidgetsTest, DisabledImageButtonLooksDisabled) {
    const auto png = dataFolder() / "blue.png";
    QImage blue(40, 40, QImage::Format_ARGB32);
    blue.fill(QColor(22, 92, 160));
    ASSERT_TRUE(blue.save(QString::fromStdString(png.string())));
    std::unique_ptr<GraphicButton> button(graphicButton(png, "Capture image", 40));
    // The image is 40 x 40 as well, so it is drawn unscaled and the pixel at its centre keeps the
    // exact colour.
    button->setFixedImageSize(40);
    const QColor enabled = button->grab().toImage().pixelColor(20, 20);
    button->setEnabled(false);
    const QColor disabled = button->grab().toImage().pixelColor(20, 20);
    EXPECT_EQ(enabled, QColor(22, 92, 160));
    // The blue has an HSV saturation of (160 - 22) / 160, about 220 of 255, so the disabled image
    // must come out below 110.
    EXPECT_LT(disabled.hsvSaturation(), enabled.hsvSaturation() / 2) << "a disabled image is greyed";
}

TEST_F(WidgetsTest, SetCaptionNamesTheButton) {
    QPushButton button;
    setCaption(&button, "Q");
    EXPECT_EQ(button.text(), "Q");
    EXPECT_EQ(button.accessibleName(), "Q");
    setCaption(&button, "Sound & Bore");
    // The button's text is guarded against becoming a shortcut, while the accessible name keeps
    // the single ampersand.
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
    EXPECT_EQ(button.accessibleName(), "Sound & Bore");
}

// A screen rebuilt in its shown window hands the focus on before its new
// controls are shown: a scroll area the style keeps from the keyboard is
// passed over for the control inside it; one the keyboard scrolls keeps it.
TEST_F(WidgetsTest, FocusFirstControlGoesWhereTheStyleLetsTheKeyboard) {
    for (const bool scrolls : {false, true}) {
        SCOPED_TRACE(scrolls ? "scrolled by keyboard" : "plain scroll area");
        // setStyle does not take ownership, so the style is declared before the screen and is
        // destroyed after the widgets that use it.
        TouchStyle style;
        const std::unique_ptr<QWidget> screen{stackPanel(8)};
        screen->resize(400, 300);
        screen->show();
        screen->activateWindow();
        // QApplication::focusWidget() reports a widget only while its window is active, so the
        // test stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        auto* area = new QScrollArea;
        area->setStyle(&style);
        area->setAccessibleName(QStringLiteral("Controls"));
        QWidget* column = stackPanel(8);
        auto* save = new QPushButton(QStringLiteral("Save"));
        append(column, save);
        area->setWidget(column);
        if (scrolls) scrollByKeyboard(*area);
        append(screen.get(), area);
        focusFirstControl(*screen);
        QWidget* const first = scrolls ? static_cast<QWidget*>(area) : save;
        // The focus may arrive only once events have run, so the check waits for it instead of
        // reading it once.
        EXPECT_TRUE(waitUntil([first] { return QApplication::focusWidget() == first; }))
            << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                   : "nothing");
    }
}

}  // namespace
