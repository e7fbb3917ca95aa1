/*
 * Supplies configuration tests with a private, editable copy of the program's default XML files
 * and with sample contents for the optional ones. A test changes files through the fixture and
 * then takes the list of paths to build a package from, so edits have to come before packaging.
 */
#pragma once

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace norv::test {

inline const std::string testApiKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A folder holding the nine default configuration XML files of the program
// folder, to be changed by a test.
class ConfigSetFixture {
public:
    // The files go into a subfolder, so a test can put other things, such as a finished package,
    // directly under dir() without files() picking them up.
    ConfigSetFixture() {
        std::filesystem::create_directories(set());
        for (std::string_view name : pole::config::configurationXmlFiles) {
            std::filesystem::copy_file(pole::assetsDirectory() / name, set() / name);
        }
    }

    std::filesystem::path set() const { return dir_ / "set"; }
    const TempDir& dir() const { return dir_; }

    void write(const std::string& name, std::string_view content) const { writeFile(set() / name, content); }

    // Needs the exact text <Logo/> in the current file. A second call finds none, and replace then
    // throws std::out_of_range.
    void nameLogo(const std::string& logo) const {
        std::string branding = readFile(set() / "CompanyBranding.xml");
        const std::string empty = "<Logo/>";
        branding.replace(branding.find(empty), empty.size(), "<Logo>" + logo + "</Logo>");
        write("CompanyBranding.xml", branding);
    }

    // The paths of every file in the set, for a package.
    std::vector<std::filesystem::path> files() const {
        // Directory order is unspecified, so callers can't rely on the position of a path in the
        // result.
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(set())) paths.push_back(entry.path());
        return paths;
    }

private:
    TempDir dir_;
};

inline std::string imageBytes(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

inline std::string syncIni(const std::string& endpoint) {
    return "Endpoint=" + endpoint + "\nApiKey=" + testApiKey + "\n";
}

}  // namespace norv::test
