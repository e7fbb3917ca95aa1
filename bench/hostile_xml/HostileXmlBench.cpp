// Times the configuration and invoice readers on hostile files that stay
// inside every size limit: each must be refused (or read) in well under a
// second, also in the sanitizer build.
//
// usage: bench_hostile_xml [work folder]   (default: a new folder under $TMPDIR)

#include "BenchSupport.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/WeatherChoices.h"
#include "InvoiceRules/DesignXml.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, which the UTF-16 case needs. The temporary stream closes
// at the end of the statement, so the file is complete before it is read.
void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Gives each attribute its own name, since XML forbids repeated ones on an element. The leading
// space lets the text follow another attribute directly: 2 gives a0 and a1.
std::string attributes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += fmt::format(" a{}=\"\"", i);
    return text;
}

// Puts the little-endian byte order mark first and a zero byte after each character, so "A"
// becomes 41 00. This is right for ASCII input only.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) out += {c, '\0'};
    return out;
}

// Runs one case and prints its time and outcome.
void measure(const std::string& name, const std::function<void()>& read) {
    // Stands unless the reader throws. The exception is caught inside the timed call, so a refusal
    // is timed like a successful read.
    std::string outcome = "read";
    const double took = norv::bench::seconds([&] {
        try {
            read();
        } catch (const std::exception& error) {
            outcome = std::string("refused: ") + error.what();
        }
    });
    std::cout << fmt::format("{:<58} {:6.3f} s  {}\n", name, took, outcome);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path work = norv::bench::workFolder(argc, argv);
        // Built once, outside the timing, and used in the two weather files and the invoice
        // design.
        const std::string many = attributes(200000);

        write(work / "Weather.xml", "<Weather version=\"1\"><Condition name=\"Rain\"" + many + "/></Weather>");
        measure("Weather.xml, 200,000 attributes on one element",
                [&] { pole::config::readWeatherChoices(work / "Weather.xml"); });
        write(work / "Weather16.xml", utf16("<Weather version=\"1\"><Condition name=\"Rain\"" + many + "/></Weather>"));
        measure("the same in UTF-16", [&] { pole::config::readWeatherChoices(work / "Weather16.xml"); });

        std::string customers = "<Customers version=\"1\">\n";
        for (int i = 0; i < 80000; ++i) {
            customers += fmt::format("<Customer name=\"Customer {0}\" addressLine1=\"{0} Main St\" city=\"Omaha\" "
                                     "state=\"NE\" zipCode=\"68102\"/>\n", i);
        }
        write(work / "Customers.xml", customers + "</Customers>\n");
        measure("Customers.xml, 80,000 customers", [&] { pole::config::readCustomers(work / "Customers.xml"); });

        std::string wide = "<Customers version=\"1\">\n";
        const std::string extra = attributes(58);
        // Stops 4096 bytes short of the limit. An element here takes under 500 bytes, so the last
        // one and the closing tag still fit.
        for (int i = 0; wide.size() < pole::config::maxConfigurationFileBytes - 4096; ++i) {
            wide += fmt::format("<Customer name=\"C{}\"{}/>\n", i, extra);
        }
        write(work / "Wide.xml", wide + "</Customers>\n");
        measure("Customers.xml, 24 MiB of customers with 64 attributes",
                [&] { pole::config::readCustomers(work / "Wide.xml"); });

        std::string keys = "<Settings>";
        // Every key has a different name, so a reader that collects keys cannot merge them. The
        // text comes to about 14 MB.
        for (int i = 0; i < 1370000; ++i) keys += fmt::format("<K{}/>", i);
        write(work / "settings.xml", keys + "</Settings>");
        measure("settings.xml, 1,370,000 keys", [&] { pole::readSettings(work / "settings.xml"); });

        // Exactly as long as the limit, the largest size that stays inside it.
        write(work / "NORV.cfg", std::string(pole::config::maxConfigurationFileBytes, 'x'));
        measure("24 MiB configuration file read whole",
                [&] { pole::config::readConfigurationFile(work / "NORV.cfg"); });

        // The design goes to its reader as text, so this case includes no file access.
        const std::string design = "<NorvInvoice format=\"3\"" + many + "/>";
        measure("invoice design, 200,000 attributes on one element",
                [&] { pole::invoice::readDesign(design); });

        // Removes just the default folder; one named on the command line keeps its files for
        // inspection.
        if (argc <= 1) fs::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
