#include "OwnRecordEntry.h"
#include "RecordFlowFixture.h"
#include "RecordSteps.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/ExtensionFieldsScreen.h"
#include "Configuration/ConfigurationStore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {
using norv::test::pressDialogButton;
using norv::test::showing;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using norv::test::writeFile;

// The custom field layout `tsv` in force, as the active configuration's.
void useLayout(const std::string& tsv) {
    const auto folder = pole::config::configurationFolder();
    std::filesystem::create_directories(folder / "config-test");
    writeFile(folder / "active.txt", "config-test\n");
    writeFile(folder / "config-test" / "extension-fields.tsv", tsv);
}

constexpr const char* fourFields = "NORV-EXT-1\n"
                                   "0\t4\t0\t0\tPoles set\t0\t50\t\n"
                                   "1\t2\t1\t0\tCrew\t\t\t\tNorth\tSouth\n"
                                   "3\t6\t2\t0\tDepth\t\t\t\n"
                                   "8\t0\t3\t1\tWire\t\t\t\n";

// Custom fields with a layout of the active configuration and every
// measurement switched on.
class ExtensionFieldsScreenTest : public norv::test::RecordFlowTest {
protected:
    ExtensionFieldsScreenTest() : RecordFlowTest(norv::test::inForce) {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
            s.groundingEnabled = true;
            s.clearancesEnabled = true;
            s.edmEnabled = true;
        });
        useLayout(fourFields);
    }
    // CUSTOM FIELDS of the pole screen, from HOME as the crew opens it.
    void show() {
        EXPECT_TRUE(norv::test::continueFromHome());
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("CUSTOM FIELDS")));
    }
    // The whole row of the record, as the sqlite3 tool prints it.
    std::string storedRow() const {
        return query("SELECT * FROM inspections WHERE id=(SELECT max(id) FROM inspections);");
    }
    QLineEdit* box(const QString& name) const { return widget<QLineEdit>(name); }
    void back() { QTest::mouseClick(widget<QAbstractButton>("Back to Pole Info"), Qt::LeftButton); }
};

TEST_F(ExtensionFieldsScreenTest, BackChecksSavesAndMakesTheCopyCurrent) {
    show();
    EXPECT_TRUE(showing<pole::ExtensionFieldsScreen>());
    box("Poles set")->setText("12");
    widget<QComboBox>("Crew")->setCurrentIndex(2);
    box("Depth")->setText("3.75");
    QTest::mouseClick(widget<QAbstractButton>("Wire"), Qt::LeftButton);  // Yes
    box("EDM (0\u201320000)")->setText(" 150 ");
    box("Clearance")->setText("99.00");
    box("Resistance (ohms)")->setText("159.99");
    shoot("custom-fields");
    widget<QComboBox>("Guy markers installed")->setCurrentIndex(4);  // "3"
    back();
    EXPECT_EQ(stored("ext_int_1, ext_text_2, ext_float_3, ext_bool_4, EDM, clearance, reading1, guy_markers"),
              "12|South|3.75|1|150|99.00|159.99|3\n");
    EXPECT_FALSE(norv::test::dialogShown());
    // The record the screens work on holds them: saved again over a row
    // cleared behind the program's back, it writes them back.
    query("UPDATE inspections SET ext_int_1=NULL, EDM=NULL;");
    ASSERT_TRUE(norv::test::saveByWayOfHome());
    EXPECT_EQ(stored("ext_int_1, EDM"), "12|150\n");
}

TEST_F(ExtensionFieldsScreenTest, RefusedLayoutLeavesTheScreenAsItWas) {
    ASSERT_TRUE(norv::test::continueFromHome());
    useLayout("NORV-EXT-9\n");
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("CUSTOM FIELDS")));
    const QString shown = dismissDialog();
    EXPECT_TRUE(shown.startsWith("Custom fields|")) << shown.toStdString();
    EXPECT_TRUE(showing<pole::PoleScreen>());
}

// CUSTOM FIELDS of record entry alone, for what no person reaches in the
// program, whose screen has no way out but BACK: the record the screens
// work on saved by itself, and the screen left another way.
class OwnExtensionFieldsTest : public norv::test::ScreenTest {
protected:
    OwnExtensionFieldsTest() {
        pole::DeviceSettings settings = room.context().inForce().settings();
        settings.groundingEnabled = true;
        settings.clearancesEnabled = true;
        settings.edmEnabled = true;
        room.context().inForce().use(settings);
        useLayout(fourFields);
        pole::Inspection draft = room.context().openDatabase().get()->createInspection();
        draft.pole_number = "P-1";
        room.context().openDatabase().get()->saveInspection(draft);
        recordId = draft.id;
        room.useRecord(recordId);
        room.entry().showPole();
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("CUSTOM FIELDS")));
        EXPECT_TRUE(showing<pole::ExtensionFieldsScreen>());
    }
    ~OwnExtensionFieldsTest() override {
        if (pole::ui::ContentDialog* dialog = norv::test::openDialog()) dialog->reject();
        norv::test::dialogsClosed();
    }
    template <typename T>
    T* widget(const QString& name) const {
        for (T* found : norv::test::contentPanel()->findChildren<T*>())
            if (found->accessibleName() == name && found->isVisibleTo(norv::test::mainWindow())) return found;
        return nullptr;
    }
    QLineEdit* box(const QString& name) const { return widget<QLineEdit>(name); }
    // BACK, and the message it shows ("title|text"), dismissed.
    QString backRefused() {
        if (!norv::test::pressShown(QStringLiteral("Back to Pole Info"))) return "(no BACK)";
        pole::ui::ContentDialog* dialog = waitForDialog();
        if (!dialog) return "(no dialog)";
        auto* text = qobject_cast<QLabel*>(dialog->content());
        const QString shown = norv::test::titleOf(dialog) + "|" + (text ? text->text() : QString());
        EXPECT_TRUE(pressDialogButton("Dismiss"));
        EXPECT_TRUE(norv::test::dialogsClosed());
        norv::test::settle();
        return shown;
    }
    std::string stored(const std::string& columns) const {
        return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3", "SELECT " + columns + " FROM inspections WHERE id=" + std::to_string(recordId));
    }
    // The whole row of the record, as the sqlite3 tool prints it.
    std::string storedRow() const { return stored("*"); }

    norv::test::AppFakes fakes;
    norv::test::OwnRecordEntry room{fakes};
    std::int64_t recordId = 0;
};

TEST_F(OwnExtensionFieldsTest, RefusalKeepsTheRecordAndTheScreen) {
    box("Poles set")->setText("51");
    box("Clearance")->setText("99.01");
    box("EDM (0\u201320000)")->setText("1.5");
    const std::string before = storedRow();
    EXPECT_EQ(backRefused(), "Custom fields|EDM must be a whole number from 0 to 20000.");
    box("EDM (0\u201320000)")->clear();
    EXPECT_EQ(backRefused(), "Custom fields|Enter a measurement in the allowed range.");
    box("Clearance")->clear();
    EXPECT_EQ(backRefused(), "Custom fields|Poles set is outside its configured range.");
    EXPECT_EQ(stored("ext_int_1 IS NULL"), "1\n");
    EXPECT_TRUE(showing<pole::ExtensionFieldsScreen>());
    // The record the screens work on is as it was: saving it changes nothing.
    ASSERT_TRUE(room.entry().saveCurrentInspection());
    EXPECT_EQ(storedRow(), before);
}

TEST_F(OwnExtensionFieldsTest, LeavingAnotherWayKeepsNothing) {
    box("Poles set")->setText("7");
    widget<QComboBox>("Ground rods installed")->setCurrentIndex(2);  // at once into the copy only
    // Another way out than BACK: the pole screen shown afresh.
    room.entry().showPole();
    norv::test::settle();
    ASSERT_TRUE(showing<pole::PoleScreen>());
    EXPECT_EQ(stored("ext_int_1 IS NULL, ground_rods IS NULL"), "1|1\n");
    // Nor does the record the screens work on hold them.
    ASSERT_TRUE(room.entry().saveCurrentInspection());
    EXPECT_EQ(stored("ext_int_1 IS NULL, ground_rods IS NULL"), "1|1\n");
}

}  // namespace
