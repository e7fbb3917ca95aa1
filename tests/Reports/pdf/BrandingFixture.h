/*
 * Puts a branding file and its logo on disk for the header tests, with a fixed address and the
 * name, logo and enabled flag chosen by the caller.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <string>

namespace norv::test {

// Writes "CompanyBranding.xml" (and a red 300 x 100 "company-logo.png" when
// `logo`) into the folder; returns the branding file.
inline std::filesystem::path writeBranding(const std::filesystem::path& folder, bool enabled, bool logo,
                                           const std::string& name = "Northfield Pole Services") {
    if (logo) {
        QImage image(300, 100, QImage::Format_RGB888);
        // This red lies within what the header test counts as logo: red above 150, green below 80.
        image.fill(QColor(200, 30, 30));
        image.save(QString::fromStdString((folder / "company-logo.png").string()));
    }
    const auto file = folder / "CompanyBranding.xml";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on return. The name goes in unescaped and must hold no XML markup characters.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CompanyBranding version=\"1\">"
                        << "<Name>" << name << "</Name><Address1>1200 Birch Road</Address1><Address2></Address2>"
                        << "<City>Fargo</City><State>ND</State><PostalCode>58102</PostalCode>"
                        << "<Phone>701-555-0100</Phone><Email>office@example.org</Email><Website></Website>"
                        << "<Logo>" << (logo ? "company-logo.png" : "") << "</Logo>"
                        << "<Enabled>" << (enabled ? "true" : "false") << "</Enabled></CompanyBranding>\n";
    return file;
}

}  // namespace norv::test
