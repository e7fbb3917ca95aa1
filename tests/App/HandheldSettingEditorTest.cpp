/*
 * Checks how one device setting is edited, from the editor's starting state to the stored value.
 * The first two tests call plain functions: settingEditor turns a key and the live settings into a
 * title with a text or a list, canSaveSetting says whether that can be saved, and editedSettings
 * turns the answer back into settings. The tests after them press tiles and dialog buttons and
 * compare the settings in force, the settings file and the note under the tile. What one save puts
 * in force is what the next editor starts from. The last test holds the program busy and presses
 * tiles meanwhile.
 */
#include "App/HandheldSettingEditor.h"
#include "App/ui/SettingsPage.h"
#include "Configuration/Folders.h"
#include "CurrentRecord.h"
#include "HomeFixture.h"
#include "Occupying.h"
#include "RecordSteps.h"
#include "OutsideSteps.h"
#include "SettingsRoomSteps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::HomeTest;
using norv::test::openDialog;
using norv::test::readFile;
using pole::DeviceSettings;
using pole::SettingEditor;

using Strings = std::vector<std::string>;

// The editor is built from the key, the live settings and a callback that lists ports, so these
// rules are checked without a window or a real serial port.
TEST(HandheldSettingEditorRules, EachWordGetsItsEditorAndStartingSelection) {
    DeviceSettings live;
    live.inspector = "Pat Lee";
    live.timeZone = "Pacific Standard Time";
    live.gpsAdvancedMode = true;
    live.gpsComPort = "COM5";
    // Counts the calls of the callback, to show which keys cause the ports to be listed.
    int portListings = 0;
    const auto ports = [&portListings] {
        ++portListings;
        return Strings{"COM3", "COM4"};
    };
    // Parallel to zoneNames: the value at an index is what is stored when the name at that index
    // is chosen. Index 4 is "Pacific Standard Time" here and "Pacific" there, so the two lists
    // must keep the same order.
    const Strings zoneIds{"Eastern Standard Time", "Central Standard Time", "Mountain Standard Time",
                          "US Mountain Standard Time", "Pacific Standard Time", "Alaskan Standard Time",
                          "Aleutian Standard Time", "Hawaiian Standard Time"};
    const Strings zoneNames{"Eastern", "Central", "Mountain", "Mountain (Arizona)", "Pacific", "Alaska",
                            "Aleutian", "Hawaii"};
    struct Case {
        const char* key;
        const char* title;
        bool textBox;
        Strings items;
        Strings values;
        // Index into items and values of the live setting; -1 for the text box, which has no list.
        int selected;
    };
    // COM5 is live but the callback gives just COM3 and COM4, so it is expected as a third item
    // with index 2: a port that is unplugged stays selectable. The key "anything-else" expects the
    // same editor as "serial-port", which makes the port list the fallback for an unknown key.
    const Case cases[] = {
        {"inspector", "Inspector", true, {}, {}, -1},
        {"time-zone", "Time Zone", false, zoneNames, zoneIds, 4},
        {"gps-source", "GPS Source", false, {"Windows Location", "Serial GPS"}, {"windows", "serial"}, 1},
        {"serial-port", "Serial port", false, {"COM3", "COM4", "COM5"}, {"COM3", "COM4", "COM5"}, 2},
        {"anything-else", "Serial port", false, {"COM3", "COM4", "COM5"}, {"COM3", "COM4", "COM5"}, 2},
    };
    for (const Case& c : cases) {
        const SettingEditor editor = pole::settingEditor(c.key, live, ports);
        EXPECT_EQ(editor.title, c.title) << c.key;
        EXPECT_EQ(editor.textBox, c.textBox) << c.key;
        // A list editor leaves the text empty; the text box starts from the live inspector.
        EXPECT_EQ(editor.text, c.textBox ? "Pat Lee" : "") << c.key;
        EXPECT_EQ(editor.items, c.items) << c.key;
        EXPECT_EQ(editor.values, c.values) << c.key;
        EXPECT_EQ(editor.selected, c.selected) << c.key;
        // The inspector's editor has selected == -1 and can still be saved, so -1 blocks a save
        // for lists and not for the text box.
        EXPECT_TRUE(pole::canSaveSetting(editor)) << c.key;
    }
    // Checked before the calls below, which list the ports again. The two listings come from the
    // "serial-port" and "anything-else" cases, one each.
    EXPECT_EQ(portListings, 2) << "only the port lists ask for the machine's ports";

    // A live port the machine has is not repeated; a zone none of the eight
    // has selects nothing, and then the editor cannot save.
    live.gpsComPort = "COM4";
    // With COM4 live the list stays COM3, COM4 and index 1 is selected. The zone set here is in
    // none of the values, hence the -1 expected below.
    live.timeZone = "Atlantic Standard Time";
    live.gpsAdvancedMode = false;
    EXPECT_EQ(pole::settingEditor("serial-port", live, ports).values, (Strings{"COM3", "COM4"}));
    EXPECT_EQ(pole::settingEditor("serial-port", live, ports).selected, 1);
    EXPECT_EQ(pole::settingEditor("gps-source", live, ports).selected, 0);
    const SettingEditor zone = pole::settingEditor("time-zone", live, ports);
    EXPECT_EQ(zone.selected, -1);
    EXPECT_FALSE(pole::canSaveSetting(zone));
}

// The answer comes back as a text and an index, and the editor's kind decides which of the two
// counts. An index outside the list leaves the settings as they were.
TEST(HandheldSettingEditorRules, SavingSetsOnlyTheEditedMember) {
    DeviceSettings live;
    live.inspector = "Pat Lee";
    live.timeZone = "Eastern Standard Time";
    live.gpsComPort = "COM5";
    const auto ports = [] { return Strings{"COM3", "COM4"}; };
    struct Case {
        const char* key;
        std::string text;
        int index;
        // Makes the expected change on a copy of the live settings; an empty body means that
        // nothing may change.
        std::function<void(DeviceSettings&)> expect;  // applied to the live copy
    };
    // The inspector's text is kept with its spaces, and an empty one is accepted too. The last
    // three rows are out of range: the port list is COM3, COM4, COM5, so index 3 is one past its
    // end, as 8 is for the eight zones, and -1 is no choice. The text "typed" must not reach the
    // time zone.
    const Case cases[] = {
        {"inspector", "  Jo Park  ", -1, [](DeviceSettings& s) { s.inspector = "  Jo Park  "; }},
        {"inspector", "", -1, [](DeviceSettings& s) { s.inspector.clear(); }},
        {"time-zone", "", 4, [](DeviceSettings& s) { s.timeZone = "Pacific Standard Time"; }},
        {"gps-source", "", 1, [](DeviceSettings& s) { s.gpsAdvancedMode = true; }},
        {"gps-source", "", 0, [](DeviceSettings& s) { s.gpsAdvancedMode = false; }},
        {"serial-port", "", 0, [](DeviceSettings& s) { s.gpsComPort = "COM3"; }},
        {"serial-port", "", 3, [](DeviceSettings&) {}},
        {"time-zone", "", -1, [](DeviceSettings&) {}},
        {"time-zone", "typed", 8, [](DeviceSettings&) {}},
    };
    for (const Case& c : cases) {
        const SettingEditor editor = pole::settingEditor(c.key, live, ports);
        // The whole settings value is compared, so a change to a member other than the edited one
        // fails the case as well.
        DeviceSettings expected = live;
        c.expect(expected);
        EXPECT_EQ(pole::editedSettings(c.key, live, c.text, c.index, editor), expected) << c.key << " " << c.index;
    }
}

// The program in its handheld layout, with a live zone and a live port that the tests can tell
// from the first item of each list. Each test gets a fixture of its own, so a value saved in one
// does not reach the next.
class HandheldSettingEditorTest : public HomeTest {
protected:
    // COM5 is made the live port while the devices set up below give COM3 and COM4, so the port
    // editor has to add the live one itself.
    HandheldSettingEditorTest() {
        norv::test::applyChanged(app, [](DeviceSettings& s) {
            s.timeZone = "Central Standard Time";
            s.gpsComPort = "COM5";
        });
        // The machine has COM3 and COM4: two UARTs behind ttyS2 and ttyS3.
        const fs::path devices = fakes.devices->path();
        // Each port needs both parts: a node in the devices folder and a "type" file under class/
        // for the same name.
        for (const char* node : {"ttyS2", "ttyS3"}) {
            fs::create_symlink("/dev/null", devices / node);
            fs::create_directories(devices / "class" / node);
            norv::test::writeFile(devices / "class" / node / "type", "4\n");
        }
    }
    // Read from disk at each call, so it shows what was stored, apart from what settingsInForce
    // reports.
    std::string settingsFile() const { return readFile(pole::settingsPath()); }
    std::string query(const std::string& sql) const { return norv::test::records(sql); }

    // Opens an editor by its tile on the handheld settings screen.
    pole::ui::ContentDialog* openEditor(const QString& tile) {
        // Goes to the settings page first, so it can be called again after an earlier editor has
        // closed. A missing tile gives a null pointer, which the callers assert on.
        openSettings();
        QAbstractButton* button = named(tile);
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return norv::test::waitForDialog();
    }
    // Presses a button of the open dialog and waits until the editor has
    // closed it and gone on.
    bool pressAndWait(const QString& button) {
        // If the button is not found, the wait for closed dialogs is skipped and the result is
        // false. Not for a save that is refused: that one opens a message, so the dialogs do not
        // all close.
        const bool pressed = norv::test::pressDialogButton(button) && norv::test::dialogsClosed();
        settle();
        return pressed;
    }
    // The note under the tile named `name`.
    QString tileNote(const QString& name) {
        // The tile is looked up anew after settling, because closing an editor rebuilds the page
        // and an earlier pointer to the tile would dangle. The note is found as a label under the
        // tile's parent, so it depends on the two sharing that parent.
        settle();
        QAbstractButton* tile = named(name);
        if (!tile) return "(no tile)";
        auto* note = tile->parentWidget()->findChild<QLabel*>();
        return note ? note->text() : QString();
    }

};

// Follows one value through every place it must reach: the file, the tile and the header of a
// record started afterwards.
TEST_F(HandheldSettingEditorTest, InspectorIsSavedAsTypedAndTheTileShowsIt) {
    pole::ui::ContentDialog* dialog = openEditor("Inspector");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Inspector");
    EXPECT_TRUE(dialog->closeButtonText().isEmpty()) << "only the image buttons close it";
    auto* box = dialog->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), "Inspector");
    EXPECT_EQ(box->text(), "Pat Lee");
    EXPECT_EQ(box->maxLength(), 100);
    EXPECT_GE(box->minimumHeight(), 48);
    // The box opens with "Pat Lee" in it; without the clear the typed name would be added to that.
    box->clear();
    QTest::keyClicks(box, "  Jo Park  ");

    ASSERT_TRUE(pressAndWait("Save and go back"));
    // The spaces on both sides are part of the expected text: the name is stored without trimming.
    EXPECT_NE(settingsFile().find("<Inspector>  Jo Park  </Inspector>"), std::string::npos) << settingsFile();
    EXPECT_TRUE(norv::test::showing<pole::ui::SettingsPage>());
    EXPECT_EQ(tileNote("Inspector"), "  Jo Park  ") << "the handheld screen is rebuilt";
    // HEADER starts the unsaved current record as a new one, with the inspector now in force.
    ASSERT_TRUE(norv::test::goHome() && norv::test::headerFromHome()) << "HEADER opens from HOME";
    // Exactly one record must exist before the next line takes the first search result as the one
    // HEADER started.
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "1\n");
    EXPECT_EQ(norv::test::openRecords()->searchInspections("").at(0).header.inspector, "  Jo Park  ");
}

// Both lists run in one program, so the port is saved on top of the zone saved before it.
TEST_F(HandheldSettingEditorTest, ListsSelectTheLiveValueAndSaveTheChosenOne) {
    struct Case {
        const char* key;
        QString tile;
        QString title;
        QStringList items;
        QString selected;
        QString choose;
        std::function<bool(const DeviceSettings&)> saved;
        const char* fileText;
    };
    const Case cases[] = {
        {"time-zone", "Time Zone", "Time Zone",
         {"Eastern", "Central", "Mountain", "Mountain (Arizona)", "Pacific", "Alaska", "Aleutian", "Hawaii"},
         "Central", "Hawaii", [](const DeviceSettings& s) { return s.timeZone == "Hawaiian Standard Time"; },
         "<TimeZone>Hawaiian Standard Time</TimeZone>"},
        {"serial-port", "Select serial port", "Serial port", {"COM3", "COM4", "COM5"}, "COM5", "COM4",
         [](const DeviceSettings& s) { return s.gpsComPort == "COM4"; }, "<GpsComPort>COM4</GpsComPort>"},
    };
    for (const Case& c : cases) {
        pole::ui::ContentDialog* dialog = openEditor(c.tile);
        ASSERT_NE(dialog, nullptr) << c.key;
        EXPECT_EQ(norv::test::titleOf(dialog), c.title);
        auto* list = dialog->findChild<QComboBox*>();
        ASSERT_NE(list, nullptr) << c.key;
        EXPECT_EQ(list->accessibleName(), c.title);
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        EXPECT_EQ(items, c.items) << c.key;
        EXPECT_EQ(list->currentText(), c.selected) << c.key;
        // findText gives -1 for a missing text, which would clear the selection; the checks after
        // the save would then fail.
        list->setCurrentIndex(list->findText(c.choose));
        ASSERT_TRUE(pressAndWait("Save and go back")) << c.key;
        EXPECT_TRUE(c.saved(norv::test::settingsInForce())) << c.key;
        EXPECT_NE(settingsFile().find(c.fileText), std::string::npos) << c.key;
    }
    // Read after both saves: "Hawaii" still standing shows that saving the port did not bring back
    // the old zone.
    EXPECT_EQ(tileNote("Time Zone"), "Hawaii");
    EXPECT_EQ(tileNote("Select serial port"), "COM4");
}

TEST_F(HandheldSettingEditorTest, GpsSourceChoiceSetsTheReceiverSwitch) {
    // The source is a tile of the tablet settings window, which opens again
    // once its editor has closed.
    norv::test::applyChanged(app, [](DeviceSettings& s) { s.mode = "Tablet"; });
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    // Used before each edit: it waits for the settings window, which comes back only after the
    // previous editor has closed, and then presses the tile in it.
    const auto openSource = [this] {
        EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "the settings window opens";
        EXPECT_TRUE(norv::test::pressInWindow(settingsWindow(), "GPS Source"));
        return norv::test::waitForDialog();
    };
    // Serial comes first because the program starts on "Windows Location". Each round thus picks
    // the source that is not live, and the second begins from what the first saved.
    for (const auto& [choice, serial] : {std::pair{"Serial GPS", true}, std::pair{"Windows Location", false}}) {
        pole::ui::ContentDialog* dialog = openSource();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(norv::test::titleOf(dialog), "GPS Source");
        auto* list = dialog->findChild<QComboBox*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentText(), serial ? "Windows Location" : "Serial GPS") << "the live source";
        list->setCurrentIndex(list->findText(choice));
        ASSERT_TRUE(pressAndWait("Save and go back"));
        EXPECT_EQ(norv::test::settingsInForce().gpsAdvancedMode, serial) << choice;
    }
    // The editor opened again starts from the source in force.
    pole::ui::ContentDialog* dialog = openSource();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "GPS Source");
    ASSERT_NE(dialog->findChild<QComboBox*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox*>()->currentText(), "Windows Location");
    ASSERT_TRUE(pressAndWait("Dismiss without saving"));
    // Waits for the window to return before closing it; a close sent earlier would find no window,
    // and it would then open after the test's last step.
    ASSERT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "the window opens again";
    settingsWindow()->close();
    EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() == nullptr; }));
}

// Dismiss still goes on to a new settings page, so the test must tell a rebuilt page from applied
// settings.
TEST_F(HandheldSettingEditorTest, DismissChangesNothingButRebuildsTheScreen) {
    const std::string before = settingsFile();
    pole::ui::ContentDialog* dialog = openEditor("Time Zone");
    ASSERT_NE(dialog, nullptr);
    // A QPointer becomes null when its widget is destroyed, which is how the rebuild is seen
    // below.
    QPointer<QAbstractButton> tile = named("Time Zone");
    // Selects "Eastern" while "Central" is live, so there is a choice for the dismissal to drop.
    dialog->findChild<QComboBox*>()->setCurrentIndex(0);
    // A marker: a message written to the status line by applying settings would replace it.
    norv::test::statusLabel()->setText("before");
    ASSERT_TRUE(pressAndWait("Dismiss without saving"));
    settle();
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(norv::test::settingsInForce().timeZone, "Central Standard Time");
    EXPECT_EQ(norv::test::statusText(), "before") << "nothing was applied";
    EXPECT_TRUE(tile.isNull()) << "the settings screen was built again";
    EXPECT_TRUE(norv::test::showing<pole::ui::SettingsPage>());
    EXPECT_EQ(tileNote("Time Zone"), "Central") << "the zone in force";
}

TEST_F(HandheldSettingEditorTest, RefusedValueIsReportedAndTheScreenShowsTheLiveOne) {
    pole::ui::ContentDialog* dialog = openEditor("Inspector");
    ASSERT_NE(dialog, nullptr);
    auto* box = dialog->findChild<QLineEdit*>();
    // Set directly, since a Tab pressed in a line edit moves the focus and does not enter a
    // character.
    box->setText(QStringLiteral("Jo\tPark"));
    ASSERT_TRUE(norv::test::pressDialogButton("Save and go back"));
    pole::ui::ContentDialog* message = norv::test::waitForDialog();
    // The dialog found just above may still be the editor on its way out, so the open dialog is
    // fetched again until its title is that of the message.
    ASSERT_TRUE(norv::test::waitUntil([&] {
        message = openDialog();
        return message && norv::test::titleOf(message) == "Settings were not saved";
    }));
    EXPECT_EQ(norv::test::settingsInForce().inspector, "Pat Lee");
    EXPECT_TRUE(norv::test::statusText().startsWith("Settings were not saved: "))
        << norv::test::statusText().toStdString();
    // The message is closed before the tile is read, so that the page can be shown again with the
    // value in force.
    message->reject();
    EXPECT_EQ(tileNote("Inspector"), "Pat Lee");
}

// While busy: see SettingEditorAloneTest.NothingOpensWhileBusy.
TEST_F(HandheldSettingEditorTest, NothingOpensWithAnotherDialog) {
    // The time zone's editor open over the page: another tile does nothing.
    pole::ui::ContentDialog* layout = openEditor("Time Zone");
    ASSERT_NE(layout, nullptr);
    QTest::mouseClick(named("Select serial port"), Qt::LeftButton);
    settle();
    // The same pointer as before: the first editor was neither replaced nor covered by a second
    // one.
    EXPECT_EQ(openDialog(), layout);
    layout->reject();
}

// Busy with another operation (no person can press a tile then): the
// settings room alone over a window of the test's own.
class SettingEditorAloneTest : public norv::test::ScreenTest {
protected:
    // A member of the fixture, so it outlives the settings room that each test builds on it as a
    // local.
    norv::test::AppFakes fakes;
};

TEST_F(SettingEditorAloneTest, NothingOpensWhileBusy) {
    norv::test::SettingsRoomAlone own(fakes);
    own.room().showSettings(false);
    ASSERT_TRUE(norv::test::showing<pole::ui::SettingsPage>());
    norv::test::statusLabel()->setText("before");
    {
        // Busy lasts as long as this guard, which is why the block ends before the final check
        // that the editor opens again.
        const auto busy = norv::test::busyOf(own.context()).hold();
        for (const char* tile : {"Inspector", "Time Zone", "Select serial port"}) {
            // The press itself must succeed; otherwise a tile that was not found would also leave
            // no dialog open and the next check would prove nothing.
            ASSERT_TRUE(norv::test::pressShown(QString::fromUtf8(tile))) << tile;
            EXPECT_EQ(openDialog(), nullptr) << tile << ": nothing opens while busy";
        }
        EXPECT_EQ(own.status(), "before");
    }
    EXPECT_TRUE(norv::test::tileOpens(QStringLiteral("Inspector"), QStringLiteral("Inspector")))
        << "free again, the editor opens";
}

}  // namespace
