/*
 * Tests the pole form on two levels: the `PoleFormRules` tests call the plain functions behind it,
 * and the `PoleFormTest` tests operate real widgets over a record from a SQLite database. In the
 * widget tests a control's edit goes to the fake editor, which writes it into the shared `record`
 * and counts it in `changes`; its subscription then refreshes the views. A test therefore prepares
 * `record` before `build()` and reads it again after the input. To show a differently prepared
 * record, it deletes the panel, makes a new one and builds again.
 */
#include "FakeRecordEditor.h"
#include "Entry/FieldViews.h"
#include "Entry/PoleForm.h"
#include "Entry/ui/PoleForm.h"
#include "RecordFields.h"
#include "Records/Database.h"
#include "PoleFormProbes.h"
#include "ScreenTest.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

namespace {

using norv::test::fieldOf;
using norv::test::ScreenTest;
using norv::test::shownInvalid;
using pole::Inspection;

TEST(PoleFormRules, PoleNumberCheck) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Letters, digits and hyphens pass, and a lone hyphen is enough. A letter outside ASCII or a
    // trailing line feed makes the whole text fail.
    const Case cases[] = {
        {"AB-12", true}, {"1234567890123456", true}, {"-", true},         {"AB 12", false},
        {"AB_12", false}, {"", false},              {"P\xC3\xA9-1", false}, {"12\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::isPoleNumberText(c.text), c.accepted) << c.text;
}

TEST(PoleFormRules, OneLineBoxesKeepNoControlCharacters) {
    struct Case {
        // A `std::string`, not a `const char*`, because one case has a NUL in the middle and
        // passes its length of 8 explicitly.
        std::string typed;
        std::string kept;
    };
    // Line breaks, tabs and the Unicode separators each become a space, with CR LF counting as one
    // break. Other control characters vanish without a space, so an escape sequence loses its ESC
    // byte but keeps the printable "[31m". Accented letters, the euro sign, the prime and the
    // no-break space stay as they are.
    const Case cases[] = {
        {"Main St", "Main St"},
        {"12 Elm\nSt", "12 Elm St"},
        {"12 Elm\r\nSt", "12 Elm St"},
        {"a\rb\tc", "a b c"},
        {"red\x1b[31m!\x07", "red[31m!"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"del\x7f", "del"},
        {"next\xC2\x85line\xC2\x9F", "nextline"},            // C1 controls
        {"para\xE2\x80\xA8graph\xE2\x80\xA9", "para graph "},  // line and paragraph separators
        {"\xC3\x9C" "ber \xE2\x82\xAC 5\xE2\x80\xB2", "\xC3\x9C" "ber \xE2\x82\xAC 5\xE2\x80\xB2"},
        {"\xC2\xA0no-break", "\xC2\xA0no-break"},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::singleLineText(c.typed), c.kept) << c.typed;
}

TEST(PoleFormRules, TreatmentCountsAndTheLegacyAppliedMarker) {
    struct Case {
        const char* count;
        const char* flag;
        std::string selected;
        bool legacy;
    };
    // A stored count wins over the flag, so "5" with flag "1" is not legacy. Without a count, only
    // the exact flag "1" gives the marker; "yes" and "0" select nothing. The count "9" is kept as
    // the selection although the offered items end at 8.
    const Case cases[] = {
        {"", "1", pole::legacyAppliedMarker, true},
        {"5", "1", "5", false},
        {"9", "", "9", false},
        {"", "yes", "", false},
        {"", "0", "", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        Inspection record;
        // An empty string in the table stands for a field that is absent, not for one stored
        // empty.
        if (*c.count) record.fields["boron_count"] = c.count;
        if (*c.flag) record.fields["boron"] = c.flag;
        const auto selection = pole::treatmentSelection(record, "boron_count", "boron");
        EXPECT_EQ(selection.selected, c.selected) << c.count << "/" << c.flag;
        EXPECT_EQ(selection.legacyApplied, c.legacy) << c.count << "/" << c.flag;
    }
    EXPECT_EQ(pole::treatmentCountItems(), (std::vector<std::string>{"", "3", "4", "5", "6", "7", "8"}));
}

TEST(PoleFormRules, TypedEffectiveCircumferenceBasis) {
    struct Case {
        const char* key;
        const char* calculatorInput;
        const char* basisBefore;
        const char* basisAfter;
    };
    // Typing the effective value replaces whatever basis was there: with "manual" if no calculator
    // input is stored, with "manual-override" if there is one. Edits of other fields leave the
    // basis alone, and no edit touches the calculator input.
    const Case cases[] = {
        {"effective", "", "", "manual"},
        {"effective", "", "calculator-deduction", "manual"},
        {"effective", "v1;40;N", "disposition-assigned", "manual-override"},
        {"original", "v1;40;N", "calculator-deduction", "calculator-deduction"},
        {"decay_this", "", "", ""},
    };
    for (const auto& c : cases) {
        Inspection record;
        if (*c.calculatorInput) record.fields["calculator_input"] = c.calculatorInput;
        if (*c.basisBefore) record.fields["effective_basis"] = c.basisBefore;
        pole::applyPoleFieldEdit(record, c.key, "38");
        EXPECT_EQ(pole::inspectionFieldText(record, c.key), "38") << c.key;
        EXPECT_EQ(pole::inspectionFieldText(record, "effective_basis"), c.basisAfter) << c.key << " " << c.calculatorInput;
        EXPECT_EQ(pole::inspectionFieldText(record, "calculator_input"), c.calculatorInput);
    }
}

TEST(PoleFormRules, IdentificationColumnWidth) {
    // The first width decides as long as it is above zero: 400 / 4 = 100, even beside a second
    // width of 1000. With a first width of 0 the second takes its place: 360 / 4 = 90.
    EXPECT_DOUBLE_EQ(pole::identificationColumnWidth(400, 0), 100);
    EXPECT_DOUBLE_EQ(pole::identificationColumnWidth(400, 1000), 100);
    EXPECT_DOUBLE_EQ(pole::identificationColumnWidth(0, 360), 90);
}

// A pole form of a saved record built in a 390 px wide window.
class PoleFormTest : public ScreenTest {
protected:
    PoleFormTest() {
        window.resize(390, 844);
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        panel->resize(390, 800);
        // The editor was already bound to `record` when the members were initialized, so the new
        // inspection is assigned into that same object.
        record = database.createInspection();
    }

    // Builds the form with counting callbacks and shows it.
    void build() {
        pole::ui::PoleFormOptions options;
        options.helpIcon = norv::test::sourceDir() / "assets" / "help-tooltip.svg";
        options.reference = &window;
        options.editDate = [this] { ++datePresses; };
        options.editConstruction = [this] { ++constructionPresses; };
        // Each build gets its own set of views, so later refreshes go to the new controls and not
        // to those of a deleted panel. The subscription reads `views` at each call and so follows
        // the replacement.
        views = std::make_unique<pole::FieldViews>();
        pole::ui::poleForm(panel, editor, *views, database, std::move(options));
        panel->show();
        window.show();
        // Sizes and positions are reliable only once the shown widgets have been laid out, and
        // many tests measure them.
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* named(const QString& name) const {
        return norv::test::namedIn<T>(panel, name);
    }
    QLabel* labelWithText(const QString& text) const { return norv::test::labelIn(panel, text); }

    // Members are destroyed in reverse order of declaration: the subscription goes before the
    // views it refreshes and the editor it came from, and the window goes last. Keep that order
    // when adding members.
    QWidget window;
    QWidget* panel = nullptr;
    pole::Database database{dataFolder() / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    Inspection record;
    norv::test::FakeRecordEditor editor{record};
    std::unique_ptr<pole::FieldViews> views = std::make_unique<pole::FieldViews>();
    // The controls show what the editor tells, as a screen has them do.
    pole::Subscription shown = editor.subscribe([this](const std::string& key) { views->refresh(key); });
    // A reference to the editor's own counter, so setting `changes = 0` in a test resets the
    // editor's count.
    int& changes = editor.changes;
    int constructionPresses = 0;
    int datePresses = 0;
};

TEST_F(PoleFormTest, LocationRowShowsThePreviousPoleNumber) {
    build();
    EXPECT_EQ(labelWithText("Last Pole #: "), nullptr);
    auto* location = named<QLineEdit>("Location");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->maxLength(), 1000);
    // The width without a label in front, kept to show later that the label takes its space from
    // this box.
    const int alone = location->width();

    Inspection previous = record;
    previous.pole_number = "P-17";
    database.saveInspection(previous);
    // Created after the save, so that P-17 belongs to an earlier inspection than the one on the
    // form.
    record = database.createInspection();
    // The controls go with the panel, so `location` must not be used again until it has been
    // looked up in the new form.
    delete panel;
    panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
    panel->resize(390, 800);
    build();
    QLabel* last = labelWithText("Last Pole #: P-17");
    ASSERT_NE(last, nullptr);
    location = named<QLineEdit>("Location");
    EXPECT_LT(last->mapTo(panel, QPoint(0, 0)).x(), location->mapTo(panel, QPoint(0, 0)).x());
    EXPECT_LT(location->width(), alone);
    EXPECT_GT(location->width(), last->width());
}

TEST_F(PoleFormTest, TypedTextIsStoredAsTyped) {
    build();
    auto* location = named<QLineEdit>("Location");
    ASSERT_NE(location, nullptr);
    QTest::keyClicks(location, "Main St");
    EXPECT_EQ(record.header.location, "Main St");
    // One change per key press: "Main St" has seven characters.
    EXPECT_EQ(changes, 7);

    auto* prior = named<QLineEdit>("Prior Insp");
    ASSERT_NE(prior, nullptr);
    QTest::keyClicks(prior, "TR 05");
    EXPECT_EQ(pole::inspectionFieldText(record, "previous_treatment"), "TR 05");
}

TEST_F(PoleFormTest, PastedTextIsFilteredAndCut) {
    build();
    struct Case {
        const char* box;
        QString pasted;
        int maximum;
        std::string stored;
    };
    const QString long1200 = QString(1200, QChar(u'x'));
    // The text is filtered as in `singleLineText` and cut at the box's maximum: the 21 characters
    // of the long pole number end after 16. "AB 12" is stored although its space makes it an
    // invalid pole number, since the box does not refuse it.
    const Case cases[] = {
        {"Location", QStringLiteral("12 Elm\nSt\tNorth\x1b"), 1000, "12 Elm St North"},
        {"Location", long1200, 1000, std::string(1000, 'x')},
        {"Location", QStringLiteral("Stra\u00dfe \u20ac \U0001F600"), 1000, "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Pole #", QStringLiteral("P-1234567890123456789"), 16, "P-12345678901234"},
        {"Pole #", QStringLiteral("AB\r\n12"), 16, "AB 12"},
        {"Prior Insp", long1200, 100, std::string(100, 'x')},
    };
    for (const auto& c : cases) {
        auto* box = named<QLineEdit>(QString::fromUtf8(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        EXPECT_EQ(box->maxLength(), c.maximum) << c.box;
        // With everything selected, the insert replaces what the previous case left in the box.
        box->selectAll();
        box->insert(c.pasted);
        const std::string stored = std::string(c.box) == "Location"   ? record.header.location
                                   : std::string(c.box) == "Pole #" ? record.pole_number
                                                                      : pole::inspectionFieldText(record, "previous_treatment");
        EXPECT_EQ(stored, c.stored) << c.box;
        EXPECT_EQ(pole::ui::toUtf8(box->text()), c.stored) << c.box;
    }
}

TEST_F(PoleFormTest, PoleNumberCaptionShowsTheCheck) {
    build();
    auto* number = named<QLineEdit>("Pole #");
    ASSERT_NE(number, nullptr);
    QLabel* caption = pole::ui::captionOf(number);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(shownInvalid(caption)) << "empty";
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : {Case{"AB-12", true}, Case{"AB 12", false}, Case{"AB_12", false}, Case{"", false}}) {
        // Clearing is an edit as well, which is how the last case, with nothing to type, gets the
        // empty text into the record.
        number->clear();
        QTest::keyClicks(number, c.text);
        EXPECT_EQ(record.pole_number, c.text) << "stored even when refused";
        EXPECT_EQ(shownInvalid(caption), !c.valid) << c.text;
    }
    number->clear();
    // Seventeen letters are typed; the box is full after P, so Q is lost.
    QTest::keyClicks(number, "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(record.pole_number, "ABCDEFGHIJKLMNOP");
}

TEST_F(PoleFormTest, DateButtonShowsTheVintage) {
    struct Case {
        const char* vintage;
        QString text;
        bool captionValid;
    };
    // A vintage of 1875 is shown on the button as it is, but its caption is marked invalid, just
    // as for a missing date.
    for (const Case& c : {Case{"", "Set Date", false}, Case{"1975", "1975", true}, Case{"1875", "1875", false}}) {
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        record.fields["vintage"] = c.vintage;
        build();
        QPushButton* button = named<QPushButton>("Date " + c.text);
        ASSERT_NE(button, nullptr) << c.vintage;
        EXPECT_EQ(button->text(), c.text);
        EXPECT_GE(button->height(), 48);
        QLabel* caption = labelWithText("Date");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(shownInvalid(caption), !c.captionValid) << c.vintage;
        // The counter runs on through the rounds, so each click is measured against the value just
        // before it.
        const int pressed = datePresses;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(datePresses, pressed + 1);
    }
    EXPECT_EQ(changes, 0) << "building and the date button write nothing";
}

TEST_F(PoleFormTest, CheckBoxesStoreOneOrZero) {
    struct Case {
        const char* before;
        bool checked;
    };
    // Only the exact value "1" shows as checked. A click on a box with "yes" therefore stores "1",
    // as for an empty or "0" value, and a click on a checked box stores "0" rather than removing
    // the field.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"", false}, Case{"yes", false}}) {
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        record.fields["estimated"] = c.before;
        record.fields["internal_treat"] = c.before;
        changes = 0;
        build();
        for (const char* name : {"Estimated?", "IT"}) {
            auto* box = named<QCheckBox>(name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->isChecked(), c.checked) << name << " " << c.before;
            EXPECT_GE(box->height(), 48);
            box->click();
            const char* key = std::string(name) == "IT" ? "internal_treat" : "estimated";
            EXPECT_EQ(pole::inspectionFieldText(record, key), c.checked ? "0" : "1") << name;
        }
        EXPECT_EQ(changes, 2);
    }
}

TEST_F(PoleFormTest, FixedCodeListsKeepAStrangeValue) {
    record.fields["species"] = "XX";
    record.fields["preservative"] = "CCA";
    build();
    auto* species = named<QComboBox>("Species");
    ASSERT_NE(species, nullptr);
    QStringList items;
    for (int i = 0; i < species->count(); ++i) items << species->itemText(i);
    EXPECT_EQ(items, QStringList({"SP", "DF", "WC", "WL"}));
    // The unknown code is not added to the items. It appears as the placeholder with nothing
    // selected, and as building writes nothing, "XX" stays in the record until a listed code is
    // picked.
    EXPECT_EQ(species->currentIndex(), -1);
    EXPECT_EQ(species->placeholderText(), "XX");
    auto* treatment = named<QComboBox>("Orig Treat");
    ASSERT_NE(treatment, nullptr);
    EXPECT_EQ(treatment->currentText(), "CCA");
    EXPECT_EQ(changes, 0);

    species->setCurrentIndex(1);
    EXPECT_EQ(pole::inspectionFieldText(record, "species"), "DF");
    EXPECT_EQ(changes, 1);
}

TEST_F(PoleFormTest, ClassAndHeightOfferTheNewestCodes) {
    record.fields["class"] = "4";
    build();
    auto* poleClass = named<QComboBox>("Class");
    auto* height = named<QComboBox>("Height");
    ASSERT_NE(poleClass, nullptr);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(poleClass->currentText(), "4");
    EXPECT_FALSE(shownInvalid(pole::ui::captionOf(poleClass)));
    EXPECT_EQ(height->currentIndex(), -1);
    EXPECT_TRUE(shownInvalid(pole::ui::captionOf(height)));
    height->setCurrentIndex(height->findText("40"));
    EXPECT_EQ(pole::inspectionFieldText(record, "height"), "40");
    EXPECT_FALSE(shownInvalid(pole::ui::captionOf(height)));

    // A newest set without class codes leaves the list empty and dark red.
    ASSERT_EQ(sqlite3_exec(database.connection(),
                           "INSERT INTO reference_sets(category,version,provenance,verification) "
                           "VALUES('class','empty','test','Provisional');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    delete panel;
    panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
    // Without a stored class the box has neither items nor a value to show.
    record.fields.erase("class");
    build();
    poleClass = named<QComboBox>("Class");
    ASSERT_NE(poleClass, nullptr);
    EXPECT_EQ(poleClass->count(), 0);
    EXPECT_TRUE(shownInvalid(pole::ui::captionOf(poleClass)));
}

TEST_F(PoleFormTest, TreatmentListsShowTheLegacyApplied) {
    struct Case {
        const char* count;
        const char* flag;
        int index;
        QString placeholder;
    };
    // The items start with the empty count, so "5" is at index 3 after "", "3" and "4", and a
    // record with neither count nor flag selects index 0. The unlisted "9" selects nothing and,
    // unlike an unknown species, shows no placeholder.
    const Case cases[] = {
        {"", "1", -1, "Applied"},
        {"5", "1", 3, ""},
        {"9", "", -1, ""},
        {"", "", 0, ""},
    };
    for (const auto& c : cases) {
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        // Here empty strings really are stored, so the form has to read an empty count as no
        // count.
        record.fields["boron_count"] = c.count;
        record.fields["boron"] = c.flag;
        build();
        auto* boron = named<QComboBox>("Boron Rods");
        ASSERT_NE(boron, nullptr);
        EXPECT_EQ(boron->currentIndex(), c.index) << c.count << "/" << c.flag;
        EXPECT_EQ(boron->placeholderText(), c.placeholder) << c.count << "/" << c.flag;
        EXPECT_EQ(boron->toolTip().isEmpty(), c.placeholder.isEmpty());
    }

    // Picking a count (the empty one too) replaces the legacy flag.
    for (const char* pick : {"4", ""}) {
        delete panel;
        panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
        record.fields["boron_count"] = "";
        record.fields["boron"] = "1";
        changes = 0;
        build();
        auto* boron = named<QComboBox>("Boron Rods");
        ASSERT_NE(boron, nullptr);
        EXPECT_EQ(boron->toolTip(), "Previously recorded as applied; quantity was not recorded.");
        // The legacy marker leaves the index at -1, so even picking the empty count at index 0 is
        // a change that reaches the record.
        boron->setCurrentIndex(boron->findText(pick));
        EXPECT_EQ(pole::inspectionFieldText(record, "boron_count"), pick);
        // The flag is removed altogether, not set to "0"; otherwise an empty count could bring the
        // marker back. Both effects count as a single change.
        EXPECT_EQ(fieldOf(record.fields, "boron"), std::nullopt);
        EXPECT_TRUE(boron->toolTip().isEmpty());
        EXPECT_EQ(changes, 1);
    }

    // Uses the form left standing by the last round of the loop.
    auto* tamblex = named<QComboBox>(QStringLiteral("Tamblex\u2122"));
    ASSERT_NE(tamblex, nullptr);
    tamblex->setCurrentIndex(tamblex->findText("8"));
    EXPECT_EQ(pole::inspectionFieldText(record, "tamblex_count"), "8");
}

TEST_F(PoleFormTest, IdentificationColumnsAreAQuarterOfTheReference) {
    build();
    auto* number = named<QLineEdit>("Pole #");
    QPushButton* date = named<QPushButton>("Date Set Date");
    ASSERT_NE(number, nullptr);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->width(), 98);  // 390 / 4, rounded
    EXPECT_EQ(number->width(), date->width());

    // Before the reference is laid out, the row's own width counts.
    QWidget unsized;
    // The window is still 390 wide, so a result of 98 would mean it was used as the reference; the
    // expected 90 is a quarter of the panel's 360.
    unsized.resize(0, 10);
    delete panel;
    panel = pole::ui::stackPanel(12, Qt::Vertical, &window);
    panel->resize(360, 800);
    pole::ui::PoleFormOptions options;
    options.reference = &unsized;
    pole::ui::poleForm(panel, editor, *views, database, std::move(options));
    panel->show();
    QCoreApplication::processEvents();
    date = named<QPushButton>("Date Set Date");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->width(), 90);
}

TEST_F(PoleFormTest, ConstructionButtonShowsTheSelection) {
    record.construction_codes = {"A1", "C5"};
    record.fields["construction_mode"] = "codes";
    // The button follows this order, not that of `construction_codes`, which lists A1 first.
    record.fields["construction_order"] = "C5,A1";
    build();
    QPushButton* button = named<QPushButton>("Construction C5, A1");
    ASSERT_NE(button, nullptr);
    EXPECT_GE(button->height(), 48);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(constructionPresses, 1);
    // Pressing the button only calls the callback; the form itself writes nothing to the record.
    EXPECT_EQ(changes, 0);
}

}  // namespace
