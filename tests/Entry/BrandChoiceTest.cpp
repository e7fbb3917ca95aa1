/*
 * Covers the choice of a brand code at two levels: the plain rules that decide the items, the
 * placeholder and the help target, and the combo box built on them. The widget tests collect picks
 * and help requests through callbacks, so they can also show that nothing was reported. A caption
 * is marked invalid while the value is empty.
 */
#include "Entry/BrandChoice.h"
#include "Entry/ui/BrandChoice.h"
#include "PoleFormProbes.h"
#include "ScreenTest.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using norv::test::ScreenTest;
using norv::test::shownInvalid;
using pole::Brand;
using Codes = std::vector<std::string>;

const std::vector<Brand> catalog{{"SP", "Southern Pine"}, {"DF", "Douglas Fir"}};

// Without fixed codes the list is the catalog's codes, and a value not among them is added at the
// end so it can still be shown. With fixed codes the list stays as given and an unlisted value,
// such as XX, becomes the placeholder. Matching is case-sensitive: df is added next to DF.
TEST(BrandChoiceRules, ItemsAndPlaceholder) {
    struct Case {
        Codes codes;
        std::vector<Brand> brands;
        std::string value;
        Codes items;
        std::string placeholder;
    };
    const Case cases[] = {
        {{}, catalog, "DF", {"SP", "DF"}, ""},
        {{}, catalog, "WC", {"SP", "DF", "WC"}, ""},
        {{}, catalog, "df", {"SP", "DF", "df"}, ""},
        {{}, {}, "", {}, ""},
        {{"SP", "DF", "WC", "WL"}, catalog, "XX", {"SP", "DF", "WC", "WL"}, "XX"},
        {{"SP", "DF", "WC", "WL"}, catalog, "", {"SP", "DF", "WC", "WL"}, ""},
        {{"SP", "DF", "WC", "WL"}, catalog, "WL", {"SP", "DF", "WC", "WL"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pole::brandChoiceItems(c.codes, c.brands, c.value), c.items) << c.value;
        EXPECT_EQ(pole::brandChoicePlaceholder(c.codes, c.value), c.placeholder) << c.value;
    }
}

// Both title and mode must match exactly, case included, for the help to be pickable. A title
// other than "Orig Treat" falls back to the species key, as "Class" does.
TEST(BrandChoiceRules, HelpTarget) {
    struct Case {
        const char* title;
        const char* mode;
        const char* key;
        bool pickable;
    };
    const Case cases[] = {
        {"Species", "Handheld", "species", true},   {"Orig Treat", "Handheld", "preservative", true},
        {"Species", "Tablet", "species", false},    {"Orig Treat", "handheld", "preservative", false},
        {"Class", "Handheld", "species", false},    {"species", "Handheld", "species", false},
    };
    for (const auto& c : cases) {
        const auto target = pole::brandHelpTarget(c.title, c.mode);
        EXPECT_EQ(target.fieldKey, c.key) << c.title << " " << c.mode;
        EXPECT_EQ(target.pickable, c.pickable) << c.title << " " << c.mode;
    }
}

class BrandChoiceTest : public ScreenTest {
protected:
    BrandChoiceTest() {
        window.resize(390, 300);
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        panel->resize(390, 300);
    }

    // The callbacks store into the fixture's members, so a test can check them after the call.
    // Events are processed once the window is shown, so that the layout has run and heights and
    // positions can be measured.
    QComboBox* build(const std::string& value, const std::vector<Brand>& brands, const Codes& codes) {
        QComboBox* list = pole::ui::brandChoice(
            panel, QStringLiteral("Species"), value, brands, norv::test::sourceDir() / "assets" / "help-tooltip.svg",
            [this](std::string code) { picks.push_back(code); },
            [this](const QString& caption, const std::vector<Brand>& shown) {
                helpCaption = caption;
                helpBrands = shown;
            },
            codes);
        window.show();
        QCoreApplication::processEvents();
        return list;
    }

    QWidget window;
    QWidget* panel = nullptr;
    std::vector<std::string> picks;
    QString helpCaption;
    std::vector<Brand> helpBrands;
};

TEST_F(BrandChoiceTest, ListShowsTheValue) {
    // WC is selected at index 2 because it is appended after SP and DF. XX has no index, yet its
    // caption is valid, since an unlisted value is still a value.
    struct Case {
        std::string value;
        std::vector<Brand> brands;
        Codes codes;
        int selected;
        QString placeholder;
        bool captionValid;
    };
    const Case cases[] = {
        {"DF", catalog, {}, 1, "", true},
        {"WC", catalog, {}, 2, "", true},
        {"", {}, {}, -1, "", false},
        {"XX", catalog, {"SP", "DF", "WC", "WL"}, -1, "XX", true},
        {"", catalog, {"SP", "DF", "WC", "WL"}, -1, "", false},
    };
    for (const auto& c : cases) {
        // Deleting the panel takes the previous list and caption with it, so each case is built
        // into an empty panel.
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        QComboBox* list = build(c.value, c.brands, c.codes);
        EXPECT_EQ(list->currentIndex(), c.selected) << c.value;
        EXPECT_EQ(list->placeholderText(), c.placeholder) << c.value;
        EXPECT_EQ(list->accessibleName(), "Species");
        QLabel* caption = pole::ui::captionOf(list);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->buddy(), list);
        EXPECT_EQ(shownInvalid(caption), !c.captionValid) << c.value;
        EXPECT_EQ(panel->layout()->count(), 1) << "one child: the caption row over the list";
        EXPECT_GE(list->height(), 48);
    }
    // Selecting the stored value while building must not look like a pick, or opening a record
    // would already report a change.
    EXPECT_TRUE(picks.empty()) << "building picks nothing";
}

TEST_F(BrandChoiceTest, PickingACodeReportsItOnce) {
    QComboBox* list = build("", catalog, {"SP", "DF", "WC", "WL"});
    // Setting the index from code makes Qt signal a changed index but no user activation, so the
    // report must come from the change.
    list->setCurrentIndex(2);
    EXPECT_EQ(picks, (std::vector<std::string>{"WC"}));
    EXPECT_FALSE(shownInvalid(pole::ui::captionOf(list)));
}

TEST_F(BrandChoiceTest, HelpButtonHandsOverTheWholeCatalog) {
    QComboBox* list = build("XX", catalog, {"SP", "DF", "WC", "WL"});
    auto* help = norv::test::namedIn<QPushButton>(panel, "Species additional information");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), "Additional information");
    EXPECT_GE(help->height(), 48);
    EXPECT_GE(help->width(), 32);
    EXPECT_LE(help->mapTo(panel, QPoint(0, 0)).y() + help->height(), list->mapTo(panel, QPoint(0, 0)).y())
        << "the help button sits in the caption row above the list";
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(helpCaption, "Species");
    // The list offers four fixed codes, but help receives the two catalog entries with their
    // names.
    EXPECT_EQ(helpBrands, catalog);
    EXPECT_TRUE(picks.empty());
}

}  // namespace
