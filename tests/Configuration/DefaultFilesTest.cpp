/*
 * Reads the configuration files in the program's assets folder with the readers the program itself
 * uses, and checks their content against the defaults held in code. A change to a default on one
 * side, file or code, therefore has to be made on the other as well. At the end the XML files also
 * go through xmllint, which must be installed where the tests run.
 */
#include "Configuration/Catalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/CustomFields.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/ExportDefinition.h"
#include "Configuration/Folders.h"
#include "Configuration/WeatherChoices.h"
#include "ConfigTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::runCommand;
using norv::test::shellQuote;

// Code and name must match in the same entry; a code paired with another entry's name does not
// count.
bool hasBrand(const BrandCatalog& catalog, const std::string& code, const std::string& name) {
    return std::ranges::any_of(catalog.brands, [&](const pole::Brand& b) { return b.code == code && b.name == name; });
}

// Every default configuration file in the program folder passes its reader.
TEST(DefaultFiles, ProgramFolderFilesPassTheirReaders) {
    const fs::path program = pole::assetsDirectory();
    // Has to come before the calls below that take no path, such as companyBrandingPath, which is
    // expected to answer with a file in this folder.
    norv::test::ScopedConfigurationFolders folders(program, {});

    const auto customers = readCustomers(program / "Customers.xml");
    // Calling front on an empty list is undefined, so the test stops here if there are no
    // customers.
    ASSERT_FALSE(customers.empty());
    // The first customer in the file must be the one a new DeviceSettings starts with.
    EXPECT_EQ(customers.front().name, pole::DeviceSettings().customer);

    const BrandCatalog species = readBrandCatalog(program / "SpeciesBrands.xml", "species");
    // The first element names std::pair because the list's type is deduced from it; the bare
    // braces after it convert to that type.
    for (const auto& [code, name] : {std::pair{"SP", "Southern Pine"}, {"DF", "Douglas Fir"},
                                     {"WC", "Western Red Cedar"}, {"LP", "Lodgepole Pine"}}) {
        EXPECT_TRUE(hasBrand(species, code, name)) << code;
    }
    const BrandCatalog treatments = readBrandCatalog(program / "TreatBrands.xml", "preservative");
    for (const auto& [code, name] : {std::pair{"C", "Creosote"}, {"P", "Pentachlorophenol"},
                                     {"X", "Historical/Unknown"}}) {
        EXPECT_TRUE(hasBrand(treatments, code, name)) << code;
    }
    EXPECT_TRUE(hasBrand(treatments, "CCA", "Chromated Copper Arsenate (CCA)"));

    EXPECT_GE(readCommentAbbreviations(program / "comment-abbrv.xml").size(), 10u);
    EXPECT_EQ(readWeatherChoices(program / "Weather.xml"), initialWeatherChoices());
    EXPECT_EQ(weatherChoices(""), initialWeatherChoices());
    EXPECT_FALSE(readCompanyBranding(program / "CompanyBranding.xml").enabled);
    EXPECT_EQ(companyBrandingPath(), program / "CompanyBranding.xml");
    EXPECT_TRUE(loadCustomFieldDefinitions().empty());

    // The shipped settings leave TimeZone out, so the device's zone applies.
    const pole::DeviceSettings settings = [&] {
        // The zone is set only inside this lambda, so it covers the read and nothing after it.
        norv::test::ScopedEnv tz("TZ", "America/Denver");
        return pole::readSettings(program / "settings.xml");
    }();
    pole::DeviceSettings expected;
    // Set by hand because this object is built after the Denver zone has gone; the remaining
    // members must equal the built-in defaults.
    expected.timeZone = "Mountain Standard Time";
    EXPECT_EQ(settings, expected);

    const auto excel = pole::exports::readExportDefinition(program / "ExcelExportFields.xml", pole::exports::excelFormat);
    const auto access = pole::exports::readExportDefinition(program / "AccessExportFields.xml", pole::exports::accessFormat);
    EXPECT_EQ(excel.fields.back().source, "EDM");
    EXPECT_EQ(access.fields.size(), excel.fields.size() + 4);  // and the drawing and the three photos

    for (const std::string_view name : configurationXmlFiles) {
        const fs::path path = program / name;
        EXPECT_EQ(runCommand("xmllint --noout " + shellQuote(path.string()) + " 2>&1").exitCode, 0) << name;
    }
}

}  // namespace
