/*
 * Checks how a company branding XML file becomes a Company value, which address lines that value
 * prints, and which sentence each bad file is refused with. Every reading test writes b.xml into
 * its own temporary folder and passes it to readCompanyBranding, rewriting that one file for each
 * further case. The address line cases fill in a Company directly, so they run without XML. The
 * last test covers the path that depends on the configuration folders set for the process.
 */
#include "Configuration/CompanyBranding.h"
#include "ConfigTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace pole::config;
using norv::test::refusalOf;
using norv::test::TempDir;
using norv::test::writeFile;

// The closing tag is fixed, so a different root argument may change the attributes but must still
// open a CompanyBranding element, or the XML is malformed.
std::string branding(const std::string& children, const std::string& root = "<CompanyBranding version=\"1\">") {
    return root + children + "</CompanyBranding>";
}

TEST(CompanyBranding, ReadsFieldsAsWritten) {
    TempDir dir;
    writeFile(dir / "b.xml", branding("<Enabled>true</Enabled><Name> Ridge Line Utility Services </Name>"
                                      "<City>Omaha</City><State>NE</State><PostalCode>68102</PostalCode>"
                                      "<Phone>402-555-0100</Phone><Logo>company-logo.jpg</Logo>"));
    const Company company = readCompanyBranding(dir / "b.xml");
    EXPECT_TRUE(company.enabled);
    EXPECT_EQ(company.name, " Ridge Line Utility Services ");
    EXPECT_EQ(company.logo, "company-logo.jpg");
    EXPECT_EQ(company.addressLines(),
              (std::vector<std::string>{" Ridge Line Utility Services ", "Omaha, NE 68102", "402-555-0100"}));

    writeFile(dir / "b.xml", branding(""));
    EXPECT_EQ(readCompanyBranding(dir / "b.xml"), Company());
    EXPECT_TRUE(Company().addressLines().empty());
    // A name made only of spaces passes here because Enabled is false; with Enabled true the fault
    // table expects "Enter a company name."
    writeFile(dir / "b.xml", branding("<Name>   </Name><Enabled>false</Enabled><Logo></Logo>"));
    EXPECT_EQ(readCompanyBranding(dir / "b.xml").name, "   ");
}

TEST(CompanyBranding, PlaceLine) {
    struct Case {
        const char* city;
        const char* state;
        const char* postal;
        std::vector<std::string> lines;
    };
    // The comma appears only when a city comes before the rest, and a city alone gets no trailing
    // separator. The space before the postal code stays even with no state, so 68102 alone gives "
    // 68102".
    const Case cases[] = {
        {"Omaha", "NE", "68102", {"Omaha, NE 68102"}},
        {"Omaha", "", "", {"Omaha"}},
        {"", "NE", "68102", {"NE 68102"}},
        {"", "", "68102", {" 68102"}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        Company company;
        company.city = c.city;
        company.state = c.state;
        company.postalCode = c.postal;
        EXPECT_EQ(company.addressLines(), c.lines) << c.city << "|" << c.state << "|" << c.postal;
    }
}

TEST(CompanyBranding, EveryFaultHasItsSentence) {
    const std::pair<std::string, const char*> cases[] = {
        {branding("", "<CompanyBranding version=\"1.0\">"), "Unsupported CompanyBranding.xml."},
        {branding("", "<CompanyBranding>"), "Unsupported CompanyBranding.xml."},
        {"<Branding version=\"1\"/>", "Unsupported CompanyBranding.xml."},
        {branding("<Phone>1</Phone><Phone>1</Phone>"), "Invalid company information."},
        {branding("<Name>Two\nlines</Name>"), "Invalid company information."},
        {branding("<Name lang=\"en\">A</Name>"), "Invalid company information."},
        {branding("<Website>" + std::string(257, 'w') + "</Website>"), "Invalid company information."},
        {branding("<Enabled>yes</Enabled>"), "Invalid branding switch."},
        {branding("<Fax>1</Fax>"), "Unknown company field."},
        {branding("<enabled>true</enabled>"), "Unknown company field."},
        {branding("<Enabled>true</Enabled><Name>  </Name>"), "Enter a company name."},
        {branding("<Logo>company-logo.PNG</Logo>"), "Invalid company logo filename."},
        {branding("<Logo>../logo.png</Logo>"), "Invalid company logo filename."},
        {branding("<Name><b/></Name>"), "Nested configuration entries are not supported."},
    };
    TempDir dir;
    for (const auto& [content, message] : cases) {
        writeFile(dir / "b.xml", content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCompanyBranding(dir / "b.xml"); }), message) << content;
    }
    // A website of 256 characters is the longest the tests see accepted; the table above refuses
    // 257.
    writeFile(dir / "b.xml", branding("<Website>" + std::string(256, 'w') + "</Website>"));
    EXPECT_EQ(readCompanyBranding(dir / "b.xml").website.size(), 256u);
}

TEST(CompanyBranding, PathInForce) {
    TempDir dir;
    // Must run before the folders object exists, since the path is empty only while no program
    // folder is set.
    EXPECT_EQ(companyBrandingPath(), std::filesystem::path());
    norv::test::ScopedConfigurationFolders folders(dir / "program", dir / "data");
    EXPECT_EQ(companyBrandingPath(), dir / "program" / "CompanyBranding.xml");
}

}  // namespace
