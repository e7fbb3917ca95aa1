#include "Configuration/CompanyBranding.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationStore.h"
#include "Platform/Failure.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace pole::config {
namespace {

std::string* memberFor(Company& company, const std::string& element) {
    const std::pair<const char*, std::string Company::*> members[] = {
        {"Name", &Company::name},         {"Address1", &Company::address1}, {"Address2", &Company::address2},
        {"City", &Company::city},         {"State", &Company::state},       {"PostalCode", &Company::postalCode},
        {"Phone", &Company::phone},       {"Email", &Company::email},       {"Website", &Company::website},
        {"Logo", &Company::logo},
    };
    for (const auto& [name, member] : members) {
        if (element == name) return &(company.*member);
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> Company::addressLines() const {
    std::vector<std::string> lines;
    appendNonEmpty(lines, name);
    appendNonEmpty(lines, address1);
    appendNonEmpty(lines, address2);
    std::string place = city;
    if (!city.empty() && !state.empty()) place += ", ";
    place += state;
    if (!postalCode.empty()) place += " " + postalCode;
    appendNonEmpty(lines, std::move(place));
    appendNonEmpty(lines, phone);
    appendNonEmpty(lines, email);
    appendNonEmpty(lines, website);
    return lines;
}

ConfigXml Company::toXml() const {
    ConfigXml xml{"CompanyBranding", "", {{"version", "1"}}, {}};
    const auto add = [&xml](const char* name, const std::string& value) { xml.entries.push_back({name, value, {}}); };
    add("Enabled", enabled ? "true" : "false");
    add("Name", name);
    add("Address1", address1);
    add("Address2", address2);
    add("City", city);
    add("State", state);
    add("PostalCode", postalCode);
    add("Phone", phone);
    add("Email", email);
    add("Website", website);
    add("Logo", logo);
    return xml;
}

void appendNonEmpty(std::vector<std::string>& lines, std::string text) {
    if (!text.empty()) lines.push_back(std::move(text));
}

Company readCompanyBranding(const std::filesystem::path& path) {
    const ConfigXml xml = readConfigurationXml(path);
    const auto version = xml.attributes.find("version");
    if (xml.name != "CompanyBranding" || version == xml.attributes.end() || version->second != "1") {
        fail("Unsupported CompanyBranding.xml.");
    }
    Company company;
    std::set<std::string> seen;
    for (const ConfigXmlEntry& entry : xml.entries) {
        if (!seen.insert(entry.name).second || !entry.attributes.empty() || entry.text.size() > 256 ||
            entry.text.find_first_of("\r\n\t") != std::string::npos) {
            fail("Invalid company information.");
        }
        if (entry.name == "Enabled") {
            if (entry.text != "true" && entry.text != "false") fail("Invalid branding switch.");
            company.enabled = entry.text == "true";
        } else if (std::string* member = memberFor(company, entry.name)) {
            *member = entry.text;
        } else {
            fail("Unknown company field.");
        }
    }
    if (company.enabled && company.name.find_first_not_of(' ') == std::string::npos) fail("Enter a company name.");
    if (!company.logo.empty() && company.logo != "company-logo.png" && company.logo != "company-logo.jpg") {
        fail("Invalid company logo filename.");
    }
    return company;
}

std::filesystem::path companyBrandingPath() {
    const std::filesystem::path program = configurationProgramFolder();
    if (program.empty()) return {};
    return configurationFilePath(program / "CompanyBranding.xml");
}

}  // namespace pole::config
