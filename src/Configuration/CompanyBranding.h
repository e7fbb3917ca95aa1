#pragma once

#include "Configuration/ConfigXml.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pole::config {

// The company shown on printed documents ("CompanyBranding.xml").
struct Company {
    std::string name;
    std::string address1;
    std::string address2;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string phone;
    std::string email;
    std::string website;
    std::string logo;  // "", "company-logo.png" or "company-logo.jpg", beside the branding file
    bool enabled = false;

    // The letterhead lines: name, address lines, "City, ST 12345", phone,
    // email, website; empty lines are left out.
    std::vector<std::string> addressLines() const;

    // The document of "CompanyBranding.xml": root CompanyBranding version
    // "1" with the eleven children Enabled, Name, Address1, Address2, City,
    // State, PostalCode, Phone, Email, Website and Logo, always all of them
    // and in this order.
    ConfigXml toXml() const;

    bool operator==(const Company&) const = default;
};

// Reads exactly the given path; throws the file's fixed sentences.
Company readCompanyBranding(const std::filesystem::path& path);

// The "CompanyBranding.xml" in force, or an empty path before the program
// folder is known.
std::filesystem::path companyBrandingPath();

void appendNonEmpty(std::vector<std::string>& lines, std::string text);

}  // namespace pole::config
