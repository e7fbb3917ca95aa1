/*
 * Drives a settings page with simulated clicks and key presses and checks the rows, notes and
 * controls it shows and what it hands back. Each test sets up the shared settings first, then
 * builds the page, then finds widgets by accessible name and acts on them. A change comes back
 * through the apply callback, which records it and makes it the current settings, so the next
 * action starts from there. Requests for other screens come back as words, and leaving the page
 * only raises a counter. The tests cover tile rows on the main window, tile rows in a separate
 * window, and a list layout.
 */
#include "App/ui/SettingsPage.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::ScreenTest;
using pole::DeviceSettings;
using pole::ui::SettingsPage;

// A settings page in a phone-sized window, with callbacks that record what
// they get and put applied settings in force as the application does.
class SettingsPageTest : public ScreenTest {
protected:
    // The window's layout takes ownership of the panel, and the stretch below it takes up spare
    // height so that rows are not pulled apart.
    SettingsPageTest() {
        window.resize(390, 844);
        auto* layout = new QVBoxLayout(&window);
        panel = pole::ui::stackPanel(12);
        layout->addWidget(panel);
        layout->addStretch(1);
        live.inspector = "Pat Lee";
        live.timeZone = "Central Standard Time";
    }

    // Call this after the settings are in place, since the first render shows them. The port list
    // is captured by value because the page can ask for it long after this call has returned.
    void build(bool inWindow, std::vector<std::string> ports = {"COM3", "COM12"}) {
        page = std::make_unique<SettingsPage>(
            panel, live,
            [this](DeviceSettings changed) {
                applied.push_back(changed);
                live = changed;
            },
            [this](std::string word) { words.push_back(word); }, [this] { ++backs; }, pole::assetsDirectory(),
            [ports] { return ports; });
        page->render(inWindow);
        // Showing the window and running events settles the layout, which the height and right
        // edge checks depend on.
        window.show();
        QCoreApplication::processEvents();
    }

    // Gives the first visible match, or null. Hidden widgets are passed over, so null can mean
    // either absent or hidden.
    template <typename T = QAbstractButton>
    T* named(const QString& name) const {
        for (T* widget : panel->findChildren<T*>()) {
            if (widget->accessibleName() == name && widget->isVisibleTo(&window)) return widget;
        }
        return nullptr;
    }
    // The visible tile names row by row (a row's empty columns are left out).
    std::vector<std::vector<std::string>> tileRows() const {
        std::vector<std::vector<std::string>> rows;
        QLayout* layout = panel->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* row = layout->itemAt(i)->widget();
            // Spacers have no widget, and hidden rows do not count as shown.
            if (!row || !row->isVisibleTo(&window)) continue;
            std::vector<std::string> names;
            // A row with a grid holds several tiles, read left to right from grid row 0; any other
            // row is taken as one tile. The button is looked up below the cell's widget, so that
            // widget must be a holder and not the button itself.
            if (auto* grid = qobject_cast<QGridLayout*>(row->layout())) {
                for (int column = 0; column < grid->columnCount(); ++column) {
                    QLayoutItem* cell = grid->itemAtPosition(0, column);
                    if (!cell || !cell->widget()) continue;
                    names.push_back(cell->widget()->findChild<QAbstractButton*>()->accessibleName().toStdString());
                }
            } else {
                names.push_back(row->findChild<QAbstractButton*>()->accessibleName().toStdString());
            }
            rows.push_back(names);
        }
        return rows;
    }
    // A switch takes a tap on its box and caption.
    void clickSwitch(const QString& name) const {
        QAbstractButton* box = named(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        // By default the click would land in the middle of the widget, which on a wide switch can
        // lie beyond the caption. A point 8 pixels from the left edge stays on the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // The note under a tile.
    QLabel* noteOf(const QString& tile) const {
        QAbstractButton* button = named(tile);
        // The label is searched for in the tile's own holder. Null means that the tile is not
        // visible or that it has no note, so a test for a missing note should know the tile is
        // there.
        return button ? button->parentWidget()->findChild<QLabel*>() : nullptr;
    }
    // Makes config-1 the active configuration and puts the flag file inside it. Call it before the
    // page is built; the last check proves the setup took effect.
    void makeSyncDisabled() {
        pole::config::setConfigurationFolders(pole::assetsDirectory(), pole::dataDirectory());
        // Set straight after the folders change, so that the destructor undoes it even if a later
        // step here fails.
        configured = true;
        const fs::path configuration = pole::dataDirectory() / "configuration";
        fs::create_directories(configuration / "config-1");
        norv::test::writeFile(configuration / "active.txt", "config-1\n");
        norv::test::writeFile(configuration / "config-1" / "sync-disabled.txt", "1\n");
        ASSERT_TRUE(pole::config::isSyncDisabled());
    }
    // Every control of the page has a name and is a touch target.
    void expectNamedTouchTargets() const {
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&window)) continue;
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QLineEdit*>(control)) {
                continue;
            }
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            EXPECT_GE(control->height(), 48) << control->accessibleName().toStdString();
            // The right edge is measured in window coordinates: a control starting at 200 and 190
            // wide ends at 390 and passes, one pixel more fails.
            EXPECT_LE(control->mapTo(&window, QPoint(control->width(), 0)).x(), window.width())
                << control->accessibleName().toStdString() << " is clipped";
            if (qobject_cast<QCheckBox*>(control)) {
                EXPECT_GE(control->width(), control->sizeHint().width())
                    << control->accessibleName().toStdString() << " has its caption cut";
            }
        }
    }

    ~SettingsPageTest() override {
        if (configured) pole::config::setConfigurationFolders({}, {});
    }

    bool configured = false;
    QWidget window;
    QWidget* panel = nullptr;
    // The settings in force. Tests also change them while the page is up, to stand for changes
    // made elsewhere.
    DeviceSettings live;
    // Declared after the window and the settings, so it is destroyed before both.
    std::unique_ptr<SettingsPage> page;
    std::vector<DeviceSettings> applied;
    std::vector<std::string> words;
    int backs = 0;
};

TEST_F(SettingsPageTest, TilesOfTheHandheldScreenSendTheirWords) {
    live.gpsAdvancedMode = false;
    build(false);
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(tileRows(), (Rows{{"Authentication", "Inspector", "Time Zone"},
                                {"GPS on"},
                                {"Select serial port", "GPS diagnostics", "Port scan utility"},
                                {"Data Controls", "Install configuration file", "Back to Home"}}))
        << "the serial row shows on the main window even for the system's location";
    EXPECT_EQ(noteOf("Inspector")->text(), "Pat Lee");
    EXPECT_EQ(noteOf("Time Zone")->text(), "Central");
    // The test sets no port, so this is the default of the settings. It need not be among the
    // machine's ports, here COM3 and COM12.
    EXPECT_EQ(noteOf("Select serial port")->text(), "COM5");
    expectNamedTouchTargets();

    const std::pair<const char*, const char*> tiles[] = {
        {"Authentication", "authentication"}, {"Inspector", "inspector"},       {"Time Zone", "time-zone"},
        {"Select serial port", "serial-port"}, {"GPS diagnostics", "gps"},       {"Port scan utility", "gps-scan"},
        {"Data Controls", "data"},             {"Install configuration file", "config"}};
    for (const auto& [tile, word] : tiles) {
        // Clearing first makes the comparison strict: a tile that sends no word, or two, fails.
        words.clear();
        QTest::mouseClick(named(tile), Qt::LeftButton);
        EXPECT_EQ(words, std::vector<std::string>{word}) << tile;
    }
    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(applied.empty());

    // The GPS tile applies the change and asks for the screen to be rebuilt.
    words.clear();
    QTest::mouseClick(named("GPS on"), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FALSE(applied[0].gpsEnabled);
    EXPECT_EQ(words, std::vector<std::string>{"refresh"});
    // The setting is already off, but the tile keeps its old name because the callback here only
    // records the word.
    EXPECT_NE(named("GPS on"), nullptr) << "the main window's page is not rebuilt by the page";
}

TEST_F(SettingsPageTest, WindowFormRowsAndInPlaceRebuild) {
    makeSyncDisabled();
    live.gpsAdvancedMode = false;
    build(true);
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(tileRows(), (Rows{{"Inspector", "GPS on"},
                                {"Time Zone", "GPS Source", "Report Layout"},
                                {"Data Controls", "Install configuration file", "Back to Pole Records"}}));
    EXPECT_EQ(noteOf("GPS Source")->text(), "GPS SOURCE: WINDOWS");
    expectNamedTouchTargets();

    QTest::mouseClick(named("GPS on"), Qt::LeftButton);
    // The rows are read only after pending events have run, so the rebuild has finished.
    QCoreApplication::processEvents();
    // Unlike on the main window, no refresh is asked for: the page rebuilds itself.
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(tileRows(), (Rows{{"Inspector", "GPS off"},
                                {"Time Zone", "Report Layout"},
                                {"Data Controls", "Install configuration file", "Back to Pole Records"}}));

    // Changed behind the page's back. The next click must start from these settings, so GPS comes
    // back on with the serial source and the serial row appears as the third row.
    live.gpsAdvancedMode = true;
    QTest::mouseClick(named("GPS off"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(tileRows()[2], (std::vector<std::string>{"Select serial port", "GPS diagnostics", "Port scan utility"}))
        << "the serial row needs the serial source in the window";
    EXPECT_EQ(noteOf("GPS Source")->text(), "GPS SOURCE: SERIAL");
}

TEST_F(SettingsPageTest, BlankInspectorAndUnknownZoneOnTheTiles) {
    // Spaces alone count as no inspector, so the tile warns instead of showing an empty note.
    live.inspector = "   ";
    live.timeZone = "Tokyo Standard Time";
    build(false);
    QLabel* note = noteOf("Inspector");
    EXPECT_EQ(note->text(), "INSPECTOR REQUIRED");
    EXPECT_TRUE(note->font().bold());
    EXPECT_EQ(note->palette().color(QPalette::WindowText), pole::ui::errorColour());
    EXPECT_EQ(noteOf("Time Zone"), nullptr) << "no note under the time zone tile";
}

TEST_F(SettingsPageTest, ListLayoutAppliesEachChange) {
    // This mode selects the list layout in place of the tiles.
    live.mode = "Tablet";
    live.gpsAdvancedMode = true;
    live.gpsComPort = "COM12";
    build(false);
    expectNamedTouchTargets();

    auto* ports = named<QComboBox>("Select COM");
    ASSERT_NE(ports, nullptr);
    QStringList items;
    for (int i = 0; i < ports->count(); ++i) items << ports->itemText(i);
    // COM1 to COM9 are always offered. COM12 is there before the list is opened because it is the
    // port in the settings.
    EXPECT_EQ(items, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM12"}));
    EXPECT_EQ(ports->currentText(), "COM12");
    ports->showPopup();
    ports->hidePopup();
    EXPECT_EQ(ports->count(), 10) << "COM3 and COM12 are there already";
    EXPECT_TRUE(applied.empty()) << "building the page applies nothing";

    // The list starts at COM1, so index 6 is COM7.
    ports->setCurrentIndex(6);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back().gpsComPort, "COM7");

    auto* inspector = named<QLineEdit>("Inspector");
    inspector->clear();
    QTest::keyClicks(inspector, "   ");
    // Only the last change is checked, as clearing and typing may apply several.
    EXPECT_EQ(applied.back().inspector, "   ") << "a blank inspector is still applied";
    QLabel* caption = pole::ui::captionOf(inspector);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), pole::ui::errorColour());

    auto* zone = named<QComboBox>("Time Zone");
    EXPECT_EQ(zone->currentText(), "Central");
    zone->setCurrentIndex(3);
    // The list shows short names, but the full zone name is what gets applied.
    EXPECT_EQ(applied.back().timeZone, "US Mountain Standard Time");

    // The captions differ from the tiles, yet the words are the same: TEST sends what GPS
    // diagnostics sends.
    for (const auto& [button, word] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TEST", "gps"}, {"SCAN", "gps-scan"}, {"Data Controls", "data"},
             {"INSTALL CONFIG FILE", "config"}, {"AUTHENTICATION", "authentication"}}) {
        words.clear();
        QTest::mouseClick(named(button), Qt::LeftButton);
        EXPECT_EQ(words, std::vector<std::string>{word}) << button;
    }
    QTest::mouseClick(named("Return"), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST_F(SettingsPageTest, ListLayoutGpsSwitchHidesItsRows) {
    live.mode = "Tablet";
    live.advancedWeatherData = true;
    build(false, {"COM3", "COM100"});
    // Found by object name, because the lookup by accessible name skips hidden widgets. The
    // pointers are used until the end of the test, so this layout must hide and show its widgets,
    // not rebuild them.
    QWidget* row = panel->findChild<QWidget*>("gpsRow");
    QWidget* grid = panel->findChild<QWidget*>("weatherGrid");
    auto* weather = named<QCheckBox>("Advanced Weather Data");
    ASSERT_TRUE(row && grid && weather);
    EXPECT_TRUE(weather->isChecked());
    EXPECT_EQ(named<QComboBox>("Select COM"), nullptr) << "no port list for the system's location";

    clickSwitch("Advanced Mode");
    auto* ports = named<QComboBox>("Select COM");
    ASSERT_NE(ports, nullptr);
    ports->showPopup();
    ports->hidePopup();
    // COM100 is neither in the fixed range nor in the settings, so it can only have come from the
    // machine's ports.
    EXPECT_EQ(ports->itemText(ports->count() - 1), "COM100") << "a port of the machine is added when the list opens";

    // Saving with GPS off clears advanced weather, as the application does.
    clickSwitch("GPS");
    EXPECT_FALSE(applied.back().gpsEnabled);
    EXPECT_FALSE(row->isVisibleTo(&window));
    EXPECT_FALSE(grid->isVisibleTo(&window));
    EXPECT_FALSE(weather->isEnabled());
    // The apply callback only copies what it gets, so the test clears this itself. Switching GPS
    // on again must then show the box unchecked, not its earlier state.
    live.advancedWeatherData = false;
    clickSwitch("GPS");
    EXPECT_TRUE(row->isVisibleTo(&window));
    EXPECT_TRUE(weather->isEnabled());
    EXPECT_FALSE(weather->isChecked());
}

// The GPS tile says in words what its state turns off, and a reader of the
// screen hears the same words.
TEST_F(SettingsPageTest, GpsTileNoteSaysWhetherPositionsAreTaken) {
    struct Case {
        bool enabled;
        bool inWindow;
        const char* tile;
        const char* note;
    };
    for (const Case& c : {Case{true, false, "GPS on", "GPS ON"}, Case{false, false, "GPS off", "GPS OFF: no positions are taken"},
                          Case{true, true, "GPS on", "GPS ON"}, Case{false, true, "GPS off", "GPS OFF: no positions are taken"}}) {
        // All cases share one panel, so the previous page's widgets must go first or the lookups
        // could find an old tile.
        pole::ui::clearPanel(panel);
        live.gpsEnabled = c.enabled;
        build(c.inWindow);
        QLabel* note = noteOf(c.tile);
        ASSERT_NE(note, nullptr) << c.tile;
        EXPECT_EQ(note->text().toStdString(), c.note) << c.inWindow;
        EXPECT_EQ(note->accessibleName().toStdString(), note->text().toStdString()) << c.inWindow;
    }
    // In the window the note changes with the click.
    QTest::mouseClick(named("GPS off"), Qt::LeftButton);
    // The last case left a page in the window with GPS off, so this click turns it on.
    QCoreApplication::processEvents();
    ASSERT_NE(noteOf("GPS on"), nullptr);
    EXPECT_EQ(noteOf("GPS on")->accessibleName().toStdString(), "GPS ON");
}

}  // namespace
