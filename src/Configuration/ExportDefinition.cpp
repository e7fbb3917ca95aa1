#include "Configuration/ExportDefinition.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Text.h"
#include "Configuration/XmlStream.h"
#include "Platform/Failure.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace pole::exports {
namespace {

constexpr std::array<std::string_view, 51> knownSources = {
    "effective_basis", "transformers", "record_id", "job_number", "customer", "inspector",
    "weather", "inspection_datetime", "map_number", "township", "range", "section",
    "side", "pole_number", "location", "vintage", "estimated", "species",
    "preservative", "class", "height", "construction", "original", "effective",
    "decay_this", "decay_last", "previous_treatment", "inspection_methods", "disposition", "internal_treat",
    "boron_count", "tamblex_count", "notes", "longitude", "latitude", "gps_datetime_utc",
    "gps_horizontal_accuracy", "gps_fix_quality", "gps_satellites_used", "gps_hdop", "gps_position_source",
    "gps_accuracy_method", "resistance", "clearance", "ground_wire", "ground_rods", "guy_markers",
    "decay_diagram", "image_1", "image_2", "image_3",
};

constexpr std::string_view unreadable = "Cannot read export XML. Check file permissions and XML syntax.";

bool containsAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

std::string asciiLowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

double parseWidth(const std::string& text) {
    double width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(width) || width < 5 ||
        width > 80) {
        fail("Column width must be between 5 and 80.");
    }
    return width;
}

std::string attributeOr(const std::map<std::string, std::string>& attributes, const std::string& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

// The state of one reading: what the enabled fields have used so far.
class DefinitionReader {
public:
    explicit DefinitionReader(int format) { definition_.format = format; }

    void element(int depth, const std::string& name, const std::map<std::string, std::string>& attributes) {
        if (depth == 0) return root(name, attributes);
        if (depth == 1 && name == "Field") return field(attributes);
        fail("Unexpected element in export XML.");
    }

    ExportDefinition finish(const std::filesystem::path& resolved) {
        const std::string fileName = resolved.filename().string();
        if (rootSeen_ && !edmSeen_ && !columns_.contains("edm") &&
            (fileName == "AccessExportFields.xml" || fileName == "ExcelExportFields.xml")) {
            definition_.fields.push_back({"EDM", "EDM", 22});
        }
        if (!rootSeen_ || definition_.fields.empty()) fail("Export XML must enable at least one field.");
        const std::size_t maxName = definition_.format == excelFormat ? 31 : 64;
        const std::string& name = definition_.name;
        if (name.empty() || name.size() > maxName || containsAny(name, "[]:*?/\\!.\r\n")) {
            fail("Invalid worksheet/table name.");
        }
        return std::move(definition_);
    }

private:
    void root(const std::string& name, const std::map<std::string, std::string>& attributes) {
        if (rootSeen_ || name != "Export") fail("Export XML must have one Export root.");
        rootSeen_ = true;
        for (const auto& [key, value] : attributes) {
            if (key != "format" && key != "name" && key != "records" && key != "freezeHeader" && key != "autoFilter") {
                fail("Unknown export option: " + key);
            }
        }
        const std::string expected = definition_.format == excelFormat ? "excel" : "access";
        if (attributeOr(attributes, "format") != expected) fail("Export XML format does not match the selected export.");
        if (attributes.contains("name")) definition_.name = attributes.at("name");
        if (attributes.contains("records")) {
            definition_.records = attributes.at("records");
            if (definition_.records != "all" && definition_.records != "saved") {
                fail("Export records must be all or saved.");
            }
        }
        if (attributes.contains("freezeHeader")) definition_.freezeHeader = parseXmlBool(attributes.at("freezeHeader"));
        if (attributes.contains("autoFilter")) definition_.autoFilter = parseXmlBool(attributes.at("autoFilter"));
    }

    void field(const std::map<std::string, std::string>& attributes) {
        for (const auto& [key, value] : attributes) {
            if (key != "source" && key != "name" && key != "enabled" && key != "width") {
                fail("Unknown Field option: " + key);
            }
        }
        const std::string source = attributeOr(attributes, "source");
        if (!isKnownSource(source)) fail("Unknown export source: " + source);
        if (definition_.format == excelFormat && isImageSource(source)) fail("Excel export does not support image fields.");
        if (source == "EDM") edmSeen_ = true;
        if (attributes.contains("enabled") && !parseXmlBool(attributes.at("enabled"))) return;

        const std::string column = attributeOr(attributes, "name");
        if (column.empty() || column.size() > 64 || containsAny(column, "[]!.\r\n")) fail("Invalid export column name.");
        if (!sources_.insert(source).second || !columns_.insert(asciiLowered(column)).second) {
            fail("Duplicate export source or column name.");
        }
        const double width = attributes.contains("width") ? parseWidth(attributes.at("width")) : 22;
        definition_.fields.push_back({source, column, width});
    }

    ExportDefinition definition_;
    std::set<std::string> sources_;
    std::set<std::string> columns_;
    bool rootSeen_ = false;
    bool edmSeen_ = false;
};

}  // namespace

bool isKnownSource(std::string_view key) {
    if (key == "uuid" || key == "status" || key == "EDM") return true;
    for (std::string_view known : knownSources) {
        if (key == known) return true;
    }
    for (int kind = 0; kind < 4; ++kind) {
        for (int slot = 0; slot < 5; ++slot) {
            if (key == config::customFieldColumn(kind, slot)) return true;
        }
    }
    return false;
}

bool isImageSource(std::string_view key) {
    return key == "decay_diagram" || key == "image_1" || key == "image_2" || key == "image_3";
}

bool parseXmlBool(std::string_view value) {
    if (value == "true") return true;
    if (value == "false") return false;
    fail("Export XML boolean values must be true or false.");
}

ExportDefinition readExportDefinition(const std::filesystem::path& path, int format) {
    const std::filesystem::path resolved = config::configurationFilePath(path);
    DefinitionReader reader(format);
    try {
        config::XmlStream xml(resolved);
        while (xml.next()) {
            if (xml.node() == config::XmlStream::Node::Element) {
                std::map<std::string, std::string> attributes;
                for (const auto& [name, value] : xml.attributes()) attributes.emplace(name, value);
                reader.element(xml.depth(), xml.localName(), attributes);
            } else if (xml.node() == config::XmlStream::Node::Text && !trim(xml.value()).empty()) {
                fail("Unexpected text in export XML.");
            }
        }
    } catch (const config::XmlStreamError&) {
        fail(unreadable);
    }
    return reader.finish(resolved);
}

}  // namespace pole::exports
