#include "Configuration/ConfigurationValidation.h"

#include "Configuration/Catalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/CustomFields.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/ExportDefinition.h"
#include "Configuration/Files.h"
#include "Configuration/SyncSettings.h"
#include "Configuration/WeatherChoices.h"

#include <QByteArray>
#include <QImageReader>
#include <QString>

#include <set>
#include <stdexcept>

namespace pole::config {
namespace {

constexpr std::uintmax_t maxLogoBytes = 0xC00000;
constexpr int maxLogoSide = 8000;

void checkCommentCodesUnique(const std::filesystem::path& file) {
    std::set<std::string> ids;
    for (const auto& entry : readConfigurationXml(file).entries) {
        const auto id = entry.attributes.find("id");
        if (id == entry.attributes.end() || !ids.insert(id->second).second) {
            throw std::runtime_error("Comment abbreviation codes must be unique.");
        }
    }
}

void checkLogo(const std::filesystem::path& logo) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(logo, ec);
    if (!isRegularFile(logo) || ec || size > maxLogoBytes) throw std::runtime_error("Missing or oversized company logo.");

    const auto formats = QImageReader::supportedImageFormats();
    if (!formats.contains("png") || !formats.contains("jpeg")) throw std::runtime_error("Cannot validate logo.");

    const std::string unusable = "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels.";
    QImageReader reader(QString::fromStdString(logo.string()));
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") throw std::runtime_error(unusable);
    // The size comes from the header, so an oversized image is refused
    // before it is decoded.
    const QSize declared = reader.size();
    if (declared.width() <= 0 || declared.height() <= 0 || declared.width() > maxLogoSide ||
        declared.height() > maxLogoSide) {
        throw std::runtime_error(unusable);
    }
    // 8000 x 8000 at four bytes a pixel is 256 MB, above Qt's default limit.
    QImageReader::setAllocationLimit(512);
    const QImage image = reader.read();
    if (image.isNull() || image.width() > maxLogoSide || image.height() > maxLogoSide) {
        throw std::runtime_error(unusable);
    }
}

}  // namespace

void validateConfigurationFolder(const std::filesystem::path& folder) {
    for (std::string_view name : configurationXmlFiles) {
        if (!isRegularFile(folder / name)) throw std::runtime_error("Missing configuration file: " + std::string(name));
    }
    readCustomers(folder / "Customers.xml");
    readBrandCatalog(folder / "SpeciesBrands.xml", "species");
    readBrandCatalog(folder / "TreatBrands.xml", "preservative");
    readCommentAbbreviations(folder / "comment-abbrv.xml");
    checkCommentCodesUnique(folder / "comment-abbrv.xml");
    readWeatherChoices(folder / "Weather.xml");
    readSettings(folder / "settings.xml");

    if (isRegularFile(folder / "extension-fields.tsv")) {
        const Bytes tsv = readConfigurationFile(folder / "extension-fields.tsv");
        parseCustomFieldDefinitions(std::string(tsv.begin(), tsv.end()));
    }
    exports::readExportDefinition(folder / "ExcelExportFields.xml", exports::excelFormat);
    exports::readExportDefinition(folder / "AccessExportFields.xml", exports::accessFormat);

    const Company company = readCompanyBranding(folder / "CompanyBranding.xml");
    if (!company.logo.empty()) checkLogo(folder / company.logo);

    std::error_code ec;
    if (std::filesystem::exists(folder / "sync-disabled.txt", ec)) {
        const Bytes policy = readConfigurationFile(folder / "sync-disabled.txt");
        if (policy != Bytes{'1', '\n'}) throw std::runtime_error("Invalid sync policy.");
    }
    if (std::filesystem::exists(folder / "sync.ini", ec)) {
        const Bytes ini = readConfigurationFile(folder / "sync.ini");
        validateSyncIniText(std::string(ini.begin(), ini.end()));
        readSyncIni(folder / "sync.ini");
    }
}

}  // namespace pole::config
