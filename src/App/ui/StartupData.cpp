#include "App/StartupRecords.h"
#include "App/ui/App.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

void App::loadData() {
    try {
        settings = readSettings(settingsPath());
        settings.mode = normalizeMode(settings);
        applyKeyboardSetting();

        database.reset();
        database = std::make_unique<Database>(dataDirectory() / "inspections.sqlite3", settings.inspector,
                                              settings.timeZone, true);
        try {
            database->sweepLeftovers();
        } catch (const std::exception& error) {
            diagnostics::log(std::string("Leftover files were not swept: ") + error.what());
        }
        const std::filesystem::path programFolder = assetsDirectory();
        try {
            installBrandCatalogs(*database, programFolder);
        } catch (const std::exception& error) {
            brandWarning = error.what();
            diagnostics::log("Brand reference initialization warning: " + brandWarning);
        }
        try {
            installCircumferenceReference(*database, programFolder);
        } catch (const std::exception& error) {
            circumferenceWarning = error.what();
            diagnostics::log("Circumference reference initialization warning: " + circumferenceWarning);
        }
        database->gpsEnabled = settings.gpsEnabled;

        current = startupRecord(*database, settings);
        integrityText = database->integrityCheck();
        showHome();
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Local records initialization failed: ") + error.what());
        screenFrame(QStringLiteral("Ardvane"));
        statusText->setText(QStringLiteral("Unable to open local records: ") + ui::toQString(error.what()));
    }
}

}  // namespace pole
