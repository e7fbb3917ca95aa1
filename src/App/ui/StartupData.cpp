/*
 * Brings up the application's data in dependency order: settings first, then the database that
 * needs them, the references, the record to start with, the weather and last the home screen.
 * Later steps read what earlier ones put in force, so the order matters. A std::exception on the
 * way skips the remaining steps, is logged, and leaves a plain frame with the reason in the status
 * line.
 */
#include "App/StartupRecords.h"
#include "App/ui/App.h"
#include "App/ui/WeatherActions.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/InputRoom.h"
#include "App/ui/TabletMode.h"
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
        context_.inForce().use(readSettings(settingsFile));
        input_->applyKeyboardSetting();

        // The next call builds its argument before use() runs, so without this line the old and
        // the new database could be open at once. If the new one fails to open, the slot stays
        // empty.
        context_.openDatabase().use(nullptr);
        context_.openDatabase().use(std::make_unique<Database>(dataDirectory() / "inspections.sqlite3",
                                                        context_.inForce().settings().inspector, context_.inForce().settings().timeZone,
                                                        true));
        // Has a handler of its own so that a failed sweep is only logged and the start goes on.
        try {
            context_.openDatabase().get()->sweepLeftovers();
        } catch (const std::exception& error) {
            diagnostics::log(std::string("Leftover files were not swept: ") + error.what());
        }
        // The program folder in force when one is given, else the program's own.
        const std::filesystem::path& given = context_.services().environment.programFolder;
        records_.installReferences(*context_.openDatabase().get(), given.empty() ? assetsDirectory() : given);
        context_.openDatabase().get()->setGpsEnabled(context_.inForce().settings().gpsEnabled);

        openStartupRecord(context_.record(), *context_.openDatabase().get(), context_.inForce().settings());
        weather_->start();
        home_->checkIntegrity();
        tablet_->showHome(std::nullopt);
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Local records initialization failed: ") + error.what());
        context_.screens().screenFrame(QStringLiteral("Ardvane"));
        context_.status().write(QStringLiteral("Unable to open local records: ") + ui::toQString(error.what()));
    }
}

}  // namespace pole
