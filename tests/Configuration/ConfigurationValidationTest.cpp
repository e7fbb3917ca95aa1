/*
 * Checks the validation of a whole configuration folder through the exact text of its refusals.
 * The tests start from a fixture folder, change files in it and run the validator, whose outcome
 * is reduced to one string. A table of cases covers missing files, file content and the order of
 * reporting, and a second test walks the upper limits of the logo. Since messages are compared
 * whole, rewording one in the validator breaks the matching case.
 */
#include "Configuration/ConfigurationValidation.h"

#include "ConfigSetFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using norv::test::ConfigSetFixture;
using norv::test::refusalOf;
using norv::test::imageBytes;

// Gives the message of the std::runtime_error that validation throws, or "(no error)" when it
// returns normally, so that acceptance and refusal can be compared in the same way.
std::string validationError(const ConfigSetFixture& config) {
    return refusalOf<std::runtime_error>([&] { pole::config::validateConfigurationFolder(config.set()); });
}

TEST(ConfigurationValidation, TheDefaultsAloneAreAValidSet) {
    ConfigSetFixture config;
    EXPECT_EQ(validationError(config), "(no error)");
}

TEST(ConfigurationValidation, ReportsTheFirstFailureInOrder) {
    // The second name differs from the first only by the spaces around it, so the repeated code is
    // refused even when both entries mean the same.
    const std::string duplicateCodes =
        "<?xml version=\"1.0\"?>\n<PoleInspectionCodes>\n  <Code id=\"GW\">Ground wire</Code>\n"
        "  <Code id=\"GW\"> Ground wire </Code>\n</PoleInspectionCodes>\n";
    struct Case {
        const char* what;
        std::function<void(const ConfigSetFixture&)> change;
        std::string expected;
    };
    // Where a lambda joins two calls with a comma, the left one runs first: the file is removed
    // before a folder takes its name. With two files missing, only Customers.xml is reported,
    // because validation stops at the first failure.
    const Case cases[] = {
        {"two files missing",
         [](const ConfigSetFixture& c) { fs::remove(c.set() / "Customers.xml"), fs::remove(c.set() / "Weather.xml"); },
         "Missing configuration file: Customers.xml"},
        {"folder in place of a file",
         [](const ConfigSetFixture& c) { fs::remove(c.set() / "Weather.xml"), fs::create_directory(c.set() / "Weather.xml"); },
         "Missing configuration file: Weather.xml"},
        {"repeated comment code", [&](const ConfigSetFixture& c) { c.write("comment-abbrv.xml", duplicateCodes); },
         "Comment abbreviation codes must be unique."},
        {"sync policy with CR LF", [](const ConfigSetFixture& c) { c.write("sync-disabled.txt", "1\r\n"); },
         "Invalid sync policy."},
        {"sync policy without LF", [](const ConfigSetFixture& c) { c.write("sync-disabled.txt", "1"); },
         "Invalid sync policy."},
        {"sync policy", [](const ConfigSetFixture& c) { c.write("sync-disabled.txt", "1\n"); }, ""},
        {"plain HTTP endpoint",
         [](const ConfigSetFixture& c) { c.write("sync.ini", norv::test::syncIni("http://sync.example.com/norv")); },
         "Sync requires a plain HTTPS endpoint without credentials or query parameters."},
        {"logo named but absent", [](const ConfigSetFixture& c) { c.nameLogo("company-logo.png"); },
         "Missing or oversized company logo."},
        {"logo that is not an image",
         [](const ConfigSetFixture& c) { c.nameLogo("company-logo.png"), c.write("company-logo.png", "not an image"); },
         "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"logo 8001 x 10",
         [](const ConfigSetFixture& c) { c.nameLogo("company-logo.png"), c.write("company-logo.png", imageBytes(8001, 10, "PNG")); },
         "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"JPEG logo named .png",
         [](const ConfigSetFixture& c) { c.nameLogo("company-logo.png"), c.write("company-logo.png", imageBytes(64, 64, "JPEG")); },
         ""},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps one case's damage out of the next.
        ConfigSetFixture config;
        c.change(config);
        // An empty expected text stands for a set that passes.
        EXPECT_EQ(validationError(config), c.expected.empty() ? "(no error)" : c.expected) << c.what;
    }
}

TEST(ConfigurationValidation, LogoLimits) {
    ConfigSetFixture config;
    config.nameLogo("company-logo.png");

    // Both sides may be 8000 at once, while 8001 x 10 is refused above: the sides are limited, not
    // the area.
    config.write("company-logo.png", imageBytes(8000, 8000, "PNG"));
    EXPECT_EQ(validationError(config), "(no error)");

    // Bytes after the image's end are ignored by the decoder, so the size
    // limit alone decides.
    std::string padded = imageBytes(32, 32, "PNG");
    // 0xC00000 is 12,582,912 bytes (12 MiB), the largest size accepted.
    padded.resize(0xC00000, '\0');
    config.write("company-logo.png", padded);
    EXPECT_EQ(validationError(config), "(no error)");
    // One byte more, 12,582,913, brings the size message instead of the one about an unreadable
    // image.
    padded.push_back('\0');
    config.write("company-logo.png", padded);
    EXPECT_EQ(validationError(config), "Missing or oversized company logo.");
}

}  // namespace
