#include "App/DataControls.h"
#include "App/ui/SettingsPage.h"
#include "ButtonImage.h"
#include "CurrentRecord.h"
#include "Configuration/Folders.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"
#include "SettingsRoomSteps.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QImage>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::HomeTest;
using norv::test::openDialog;
using norv::test::readFile;
using pole::DeviceSettings;

using Rows = std::vector<std::vector<std::string>>;

Rows captions(const std::vector<std::vector<pole::DataControl>>& rows) {
    Rows out;
    for (const auto& row : rows) {
        out.emplace_back();
        for (const pole::DataControl& control : row) out.back().emplace_back(control.caption);
    }
    return out;
}

TEST(DataControlsRules, RowsFollowGpsAndLayout) {
    const std::vector<std::string> first{"GROUNDING", "CLEARANCE", "REDUCTION CALC"};
    struct Case {
        bool gps;
        const char* mode;
        Rows rows;
    };
    const Case cases[] = {
        {true, "Handheld", {first, {"VIRTUAL KEYBOARD", "VERIFY PLSS", "ADV WEATHER"}, {"VARDEX EDM"}}},
        {false, "Handheld", {first, {"VIRTUAL KEYBOARD"}, {"VARDEX EDM"}}},
        {true, "Tablet", {first, {"VIRTUAL KEYBOARD", "VERIFY PLSS", "ADV WEATHER"}}},
        {false, "Tablet", {first, {"VIRTUAL KEYBOARD"}}},
    };
    for (const Case& c : cases) {
        DeviceSettings live;
        live.gpsEnabled = c.gps;
        live.mode = c.mode;
        EXPECT_EQ(captions(pole::dataControlRows(live)), c.rows) << c.gps << " " << c.mode;
    }
}

TEST(DataControlsRules, EachSwitchHasItsSettingAndImages) {
    DeviceSettings live;
    live.gpsEnabled = true;
    std::vector<std::string> seen;
    for (const auto& row : pole::dataControlRows(live)) {
        for (const pole::DataControl& control : row) {
            // Only this switch's setting follows a change of its member.
            DeviceSettings changed = live;
            changed.*control.setting = !(live.*control.setting);
            EXPECT_NE(changed, live) << control.caption;
            seen.push_back(std::string(pole::dataControlImage(control, true)) + "|" +
                           pole::dataControlImage(control, false) + "|" + pole::dataControlName(control, true) +
                           "|" + pole::dataControlName(control, false));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "simple-grounding.png|simple-grounding off.png|GROUNDING on|GROUNDING off",
                        "simple-clearance.png|simple-clearance off.png|CLEARANCE on|CLEARANCE off",
                        "simple-reduction.png|simple-reduction off.png|REDUCTION CALC on|REDUCTION CALC off",
                        "simple-keyboard.png|simple-keyboard off.png|VIRTUAL KEYBOARD on|VIRTUAL KEYBOARD off",
                        "simple-plss.png|simple-plss off.png|VERIFY PLSS on|VERIFY PLSS off",
                        "simple-weather.png|simple-weather off.png|ADV WEATHER on|ADV WEATHER off",
                        "simple-edm.png|simple-edm off.png|VARDEX EDM on|VARDEX EDM off",
                    }));
    for (const auto& [root, widest] : {std::pair{390, 366}, std::pair{225, 201}, std::pair{224, 200},
                                       std::pair{100, 200}, std::pair{0, 200}}) {
        EXPECT_EQ(pole::dataControlsMaximumWidth(root), widest) << root;
    }
}

class DataControlsTest : public HomeTest {
protected:
    DataControlsTest() {
        norv::test::applyChanged(app, [](DeviceSettings& s) { s.gpsEnabled = true; });
    }
    std::string settingsFile() const { return readFile(pole::settingsPath()); }
    // Opens Data Controls from the settings page, shown first when another
    // screen is, or in the tablet layout from the settings window, which
    // closes for it.
    pole::ui::ContentDialog* openControls() {
        if (norv::test::settingsInForce().mode == "Tablet") {
            if (!settingsWindow() && !norv::test::chooseOnRibbon("settings")) return nullptr;
            if (!norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) return nullptr;
            if (!norv::test::pressInWindow(settingsWindow(), "Data Controls")) return nullptr;
            return norv::test::waitForDialog();
        }
        if (!norv::test::showing<pole::ui::SettingsPage>()) openSettings();
        settle();
        QAbstractButton* data = named("Data Controls");
        if (!data) return nullptr;
        QTest::mouseClick(data, Qt::LeftButton);
        return norv::test::waitForDialog();
    }
    static pole::ui::GraphicButton* control(pole::ui::ContentDialog* dialog, const QString& name) {
        for (auto* button : dialog->findChildren<pole::ui::GraphicButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        return nullptr;
    }
    // True when the button shows the settings icon `file`.
    static bool shows(pole::ui::GraphicButton* button, const char* file) {
        return norv::test::showsImage(
            *button, pole::assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / file);
    }
    static QImage picture(pole::ui::GraphicButton* button) {
        return button->grab(QRect(QPoint(), button->size()).adjusted(1, 1, -1, -1)).toImage();
    }
};

TEST_F(DataControlsTest, EachClickSavesTheOtherValueAndShowsIt) {
    openSettings();
    pole::ui::ContentDialog* dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Data Controls");
    EXPECT_TRUE(dialog->closeButtonText().isEmpty());
    struct Case {
        const char* caption;
        const char* key;
        bool DeviceSettings::*setting;
        const char* onImage;
    };
    const Case cases[] = {
        {"GROUNDING", "GroundingEnabled", &DeviceSettings::groundingEnabled, "simple-grounding.png"},
        {"CLEARANCE", "ClearancesEnabled", &DeviceSettings::clearancesEnabled, "simple-clearance.png"},
        {"REDUCTION CALC", "CircCalcEnabled", &DeviceSettings::circCalcEnabled, "simple-reduction.png"},
        {"VIRTUAL KEYBOARD", "VirtualKeyboardEnabled", &DeviceSettings::virtualKeyboardEnabled,
         "simple-keyboard.png"},
        {"VERIFY PLSS", "CheckGpsCadastral", &DeviceSettings::checkGpsCadastral, "simple-plss.png"},
        {"ADV WEATHER", "AdvancedWeatherData", &DeviceSettings::advancedWeatherData, "simple-weather.png"},
        {"VARDEX EDM", "EdmEnabled", &DeviceSettings::edmEnabled, "simple-edm.png"},
    };
    for (const Case& c : cases) {
        const bool start = norv::test::settingsInForce().*c.setting;
        const auto name = [&c](bool on) { return QString(c.caption) + (on ? " on" : " off"); };
        pole::ui::GraphicButton* button = control(dialog, name(start));
        ASSERT_NE(button, nullptr) << c.caption;
        const QImage startPicture = picture(button);
        EXPECT_EQ(shows(button, c.onImage), start) << c.caption;
        for (const bool expected : {!start, start}) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(norv::test::settingsInForce().*c.setting, expected) << c.caption;
            const std::string stored =
                "<" + std::string(c.key) + ">" + (expected ? "true" : "false") + "</" + c.key + ">";
            EXPECT_NE(settingsFile().find(stored), std::string::npos) << c.caption << " saved as " << expected;
            EXPECT_EQ(button->accessibleName(), name(expected));
            EXPECT_EQ(shows(button, c.onImage), expected) << c.caption;
        }
        EXPECT_EQ(picture(button), startPicture) << "two clicks end where they started";
    }
    EXPECT_EQ(openDialog(), dialog) << "the dialog stays open";

    // The methods switch saves its state.
    auto* methods = dialog->findChild<QCheckBox*>();
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(methods->accessibleName(), "Accept multiple inspection methods");
    QTest::mouseClick(methods, Qt::LeftButton);
    EXPECT_TRUE(norv::test::settingsInForce().acceptMultipleInspectionMethods);
    EXPECT_NE(settingsFile().find("<AcceptMultipleInspectionMethods>true</AcceptMultipleInspectionMethods>"),
              std::string::npos);

    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss Data Controls"));
    EXPECT_TRUE(norv::test::dialogsClosed());

    // Opened again, it shows the settings in force.
    dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>()->isChecked());
    EXPECT_NE(control(dialog, "GROUNDING off"), nullptr);
    dialog->reject();
}

TEST_F(DataControlsTest, FailedSaveKeepsImageAndNameAndSaysWhy) {
    pole::ui::ContentDialog* dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    const std::string before = settingsFile();

    pole::ui::GraphicButton* grounding = control(dialog, "GROUNDING off");
    ASSERT_NE(grounding, nullptr);
    {
        // Every save fails as on a full disk.
        const norv::test::FileSizeLimit full(16);
        QTest::mouseClick(grounding, Qt::LeftButton);
    }
    EXPECT_EQ(grounding->accessibleName(), "GROUNDING off");
    EXPECT_EQ(grounding->toolTip(), "GROUNDING off");
    EXPECT_TRUE(shows(grounding, "simple-grounding off.png"));
    EXPECT_FALSE(norv::test::settingsInForce().groundingEnabled);
    EXPECT_EQ(norv::test::statusText(), "Settings were not saved: Cannot write settings.xml.");
    EXPECT_EQ(settingsFile(), before);
    settle();
    EXPECT_EQ(openDialog(), dialog) << "the failure message is refused while Data Controls is open";

    // The methods switch keeps showing what the user chose.
    auto* methods = dialog->findChild<QCheckBox*>();
    {
        const norv::test::FileSizeLimit full(16);
        QTest::mouseClick(methods, Qt::LeftButton);
    }
    EXPECT_TRUE(methods->isChecked());
    EXPECT_FALSE(norv::test::settingsInForce().acceptMultipleInspectionMethods);
    dialog->reject();

    // Opened again, it shows the settings in force: neither change is.
    ASSERT_TRUE(norv::test::dialogsClosed());
    dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(control(dialog, "GROUNDING off"), nullptr);
    EXPECT_FALSE(dialog->findChild<QCheckBox*>()->isChecked());
    dialog->reject();
}

TEST_F(DataControlsTest, SwitchesOfferedFollowGpsAndLayoutOnScreen) {
    norv::test::applyChanged(app, [](DeviceSettings& s) { s.gpsEnabled = false; });
    pole::ui::ContentDialog* dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control(dialog, "VERIFY PLSS off"), nullptr);
    EXPECT_EQ(control(dialog, "ADV WEATHER off"), nullptr);
    ASSERT_NE(control(dialog, "VARDEX EDM off"), nullptr);
    // The keyboard switch alone still takes a third of its row.
    pole::ui::GraphicButton* keyboard = control(dialog, "VIRTUAL KEYBOARD off");
    pole::ui::GraphicButton* grounding = control(dialog, "GROUNDING off");
    ASSERT_TRUE(keyboard && grounding);
    const QWidget* alone = keyboard->parentWidget();
    EXPECT_LT(alone->width() * 2, alone->parentWidget()->width()) << "one of three columns";
    EXPECT_LE(dialog->maximumWidth(), 390 - 24);
    dialog->reject();
    ASSERT_TRUE(norv::test::dialogsClosed());

    // A narrow window still allows 200; the tablet layout has no EDM row.
    norv::test::applyChanged(app, [](DeviceSettings& s) { s.mode = "Tablet"; });
    norv::test::mainWindow()->resize(180, 844);
    dialog = openControls();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->maximumWidth(), 200);
    EXPECT_EQ(control(dialog, "VARDEX EDM off"), nullptr);
    dialog->reject();
    ASSERT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "the window opens again";
    settingsWindow()->close();
    EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() == nullptr; }));
}

TEST_F(DataControlsTest, NothingOpensWhileAnotherDialogIsOpen) {
    openSettings();
    QTest::mouseClick(named("Inspector"), Qt::LeftButton);
    pole::ui::ContentDialog* layout = norv::test::waitForDialog();
    ASSERT_NE(layout, nullptr);
    QTest::mouseClick(named("Data Controls"), Qt::LeftButton);
    settle();
    EXPECT_EQ(openDialog(), layout);
    layout->reject();
}

}  // namespace
