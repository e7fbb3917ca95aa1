#include "App/StartupRecords.h"
#include "App/ui/App.h"
#include "App/ui/WeatherActions.h"
#include "App/ui/HomeRoom.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

void App::loadData() {
    try {
        const std::filesystem::path settingsFile = settingsPath();
        sweepTemporariesOf(settingsFile);  // what killed saves of it left
        useSettings(readSettings(settingsFile));
        applyKeyboardSetting();

        useDatabase(nullptr);
        useDatabase(std::make_unique<Database>(dataDirectory() / "inspections.sqlite3", settings().inspector,
                                               settings().timeZone, true));
        try {
            database()->sweepLeftovers();
        } catch (const std::exception& error) {
            diagnostics::log(std::string("Leftover files were not swept: ") + error.what());
        }
        // The program folder in force when one is given, else the program's own.
        const std::filesystem::path& given = services().environment.programFolder;
        records_.installReferences(*database(), given.empty() ? assetsDirectory() : given);
        database()->setGpsEnabled(settings().gpsEnabled);

        setCurrent(startupRecord(*database(), settings()));
        weather_->start();
        home_->checkIntegrity();
        showHome();
        home_->settleIntegrity();
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Local records initialization failed: ") + error.what());
        screens().screenFrame(QStringLiteral("Ardvane"));
        status().write(QStringLiteral("Unable to open local records: ") + ui::toQString(error.what()));
    }
}

}  // namespace pole
