#pragma once

#include "ConfigEditor/Draft.h"
#include "Configuration/CompanyBranding.h"

#include <filesystem>
#include <string>

namespace pole::config {

// The draft's "CompanyBranding.xml" as the field program's reader takes it
// (through the scratch folder); its refusals are thrown, std::out_of_range
// when the draft has no such file.
Company draftCompany(const Draft& draft);

// Stores the record as "CompanyBranding.xml", unchecked; marks dirty.
void storeCompany(Draft& draft, const Company& company);

// "company-logo.png" for a ".png" file, "company-logo.jpg" for ".jpg" and
// ".jpeg" (in any case); otherwise "Choose a PNG or JPEG image.".
std::string logoFileName(const std::filesystem::path& chosen);

// Makes the chosen image the company logo: the record names it, the draft
// holds its bytes (and no other logo) and the branding. The changed set must
// pass the whole-set check, else its refusal is thrown and nothing changes.
// Returns the record now in the draft.
Company setLogo(Draft& draft, Company company, const std::filesystem::path& chosen);

// Drops both logo files and stores the record without a logo; marks dirty.
Company removeLogo(Draft& draft, Company company);

}  // namespace pole::config
