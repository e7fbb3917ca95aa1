// Runs one program's configuration writes against a data folder, so a test
// can run both programs' writes at once in two processes:
//   config_save_driver editor|device <program folder> <data folder> <count> <prefix>
// "editor" saves the draft as the configuration editor does; "device"
// installs a set with its settings applied as the field program does for a
// package, then reads its catalogs as it does at start-up. Each write adds
// the weather choice <prefix><n>; every write that took effect is printed.
// A busy configuration lock is retried; any other failure ends with 2.
#include "ConfigEditor/Draft.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/WeatherChoices.h"
#include "Platform/Guid.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;

XmlEntry condition(const std::string& name) { return XmlEntry{"Condition", "", {{"name", name}}}; }

// Retries `write` while another operation holds the configuration lock.
template <class Write>
void retryWhileBusy(const Write& write) {
    for (;;) {
        try {
            write();
            return;
        } catch (const std::runtime_error& failure) {
            if (std::string(failure.what()) != "Another configuration operation is active.") throw;
            std::this_thread::yield();
        }
    }
}

// As a user of the editor would: reload, add, then save until it goes through.
void editorWrite(Draft& draft, const std::string& name) {
    retryWhileBusy([&] { draft.load(); });
    draft.putEntry("Weather.xml", draft.readXml("Weather.xml"), std::nullopt, condition(name));
    retryWhileBusy([&] { draft.save(); });
}

void deviceWrite(const Locations& locations, const std::string& name) {
    FileSet set = collectCurrentConfiguration(locations);
    std::string weather(set["Weather.xml"].begin(), set["Weather.xml"].end());
    weather.replace(weather.rfind("</Weather>"), 10, "  <Condition name=\"" + name + "\"/>\n</Weather>");
    set["Weather.xml"] = Bytes(weather.begin(), weather.end());
    installConfiguration(locations, set, true);
    readCustomers(locations.programFolder / "Customers.xml");
    readBrandCatalog(locations.programFolder / "SpeciesBrands.xml", "species");
    readWeatherChoices(configurationFilePath(locations.programFolder / "Weather.xml"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const std::string role = argv[1];
    const Locations locations{argv[2], argv[3], fs::path(argv[3]) / "settings.xml"};
    const int count = std::stoi(argv[4]);
    const std::string prefix = argv[5];
    setConfigurationFolders(locations.programFolder, locations.dataFolder);

    const fs::path scratch = locations.dataFolder / "configuration" / ("editor-" + pole::platform::newGuid());
    fs::create_directories(scratch);
    Draft draft(locations, scratch);
    for (int n = 0; n < count; ++n) {
        const std::string name = prefix + std::to_string(n);
        try {
            if (role == "editor")
                editorWrite(draft, name);
            else
                retryWhileBusy([&] { deviceWrite(locations, name); });
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
            return 2;
        }
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    return 0;
}
