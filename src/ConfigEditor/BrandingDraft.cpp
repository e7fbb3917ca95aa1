/*
 * Reads and edits the company record and its logo inside a configuration draft. A read goes
 * through a scratch copy, a plain store goes straight into the draft, and a new logo is tried on a
 * copy of the file set first. The record and the logo file change together, since the record names
 * the file.
 */
#include "ConfigEditor/BrandingDraft.h"

#include "ConfigEditor/ConfigXmlWriter.h"

#include <algorithm>
#include <stdexcept>

namespace pole::config {
namespace {

constexpr const char* brandingFile = "CompanyBranding.xml";
constexpr const char* pngLogo = "company-logo.png";
constexpr const char* jpegLogo = "company-logo.jpg";

Bytes brandingBytes(const Company& company) {
    const std::string text = writeConfigurationXml(company.toXml());
    return Bytes(text.begin(), text.end());
}

}  // namespace

Company draftCompany(const Draft& draft) {
    const Bytes& content = draft.files().at(brandingFile);
    const std::filesystem::path copy = draft.scratchFolder() / brandingFile;
    writeConfigurationFile(copy, content);
    return readCompanyBranding(copy);
}

void storeCompany(Draft& draft, const Company& company) { draft.writeXml(brandingFile, company.toXml()); }

std::string logoFileName(const std::filesystem::path& chosen) {
    std::string extension = chosen.extension().string();
    // Only A to Z are lowered, so "Photo.JPEG" gives ".jpeg" and is stored as "company-logo.jpg";
    // the image's content is not looked at here.
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".png") return pngLogo;
    if (extension == ".jpg" || extension == ".jpeg") return jpegLogo;
    throw std::runtime_error("Choose a PNG or JPEG image.");
}

Company setLogo(Draft& draft, Company company, const std::filesystem::path& chosen) {
    company.logo = logoFileName(chosen);
    FileSet candidate = draft.files();
    // Both names go, since a PNG chosen over a stored JPEG would otherwise leave
    // "company-logo.jpg" in the set beside the new file.
    candidate.erase(pngLogo);
    candidate.erase(jpegLogo);
    candidate[company.logo] = readConfigurationFile(chosen);
    candidate[brandingFile] = brandingBytes(company);
    draft.replaceChecked(std::move(candidate));
    return company;
}

Company removeLogo(Draft& draft, Company company) {
    company.logo.clear();
    draft.removeFile(pngLogo);
    draft.removeFile(jpegLogo);
    storeCompany(draft, company);
    return company;
}

}  // namespace pole::config
