/*
 * Builds the fixed inputs shared by the invoice tests: a customer, four records, a design and a
 * branding folder. fixtureRun passes the first three to calculateInvoice, and tests print the
 * result or turn it into evidence text. The values depend on each other: the records carry the
 * customer's name and the design's job "J-7", and the design names its background by the hash of
 * the shipped image. The builders return fresh values, so a test can change its own copy without
 * affecting another.
 */
#include "InvoiceFixture.h"

#include "Invoice/RunEvidence.h"
#include "TestSupport.h"

#include <fstream>
#include <limits>

namespace norv::test {

using namespace pole::invoice;
using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;
using pole::invoice::rules::Design;

pole::config::Customer fixtureCustomer() {
    return {"Wrenholt & Sons Electric", "12 Main St", std::nullopt, "Alder", "MN", "55001"};
}

std::vector<pole::Inspection> fixtureRecords() {
    const auto record = [](std::int64_t id, const char* uuid, const char* pole, const char* day, bool completed,
                           std::set<std::string> methods, std::string notes) {
        pole::Inspection inspection;
        inspection.id = id;
        inspection.uuid = uuid;
        inspection.pole_number = pole;
        inspection.created_local = std::string(day) + "T09:15:00.000";
        inspection.status = completed ? pole::InspectionStatus::Completed : pole::InspectionStatus::Draft;
        inspection.header.customer = fixtureCustomer().name;
        inspection.header.job_number = "J-7";
        inspection.inspection_methods = std::move(methods);
        inspection.notes = std::move(notes);
        return inspection;
    };
    // Newest id first, as the store lists them.
    return {
        record(4, "", "P-104", "2024-03-03", false, {"Visual"}, ""),
        record(3, "", "P-103", "2024-03-02", true, {"Partial", "Sound and Bore"}, "Tab\there & <there>"),
        record(2, "b7e1", "P-102", "2024-03-01", true, {"Visual"}, ""),
        record(1, "b7e1", "P-101", "2024-03-01", true, {"Sound and Bore"}, "copy"),
    };
}

Design fixtureDesign(bool withBackground) {
    Design design;
    design.id = "{6B1C2D3E-0000-4000-8000-00000000F1F1}";
    design.label = "Pole \"Care\" & Co";
    design.revision = 2;
    design.published = true;
    design.job = "J-7";
    design.layout.mode = withBackground ? "bands" : "classic";
    design.layout.background = withBackground ? shippedBackground().hash : std::string();
    // The right edges agree: 484 + 81 for the line total and 472 + 93 for the invoice total both
    // end at 565. The PDF tests look for ink at fixed places inside these columns, so moving an
    // entry means moving their boxes too.
    design.layout.bindings = {
        {"invoice.customer", 317, 124, 255, 16, 10, "left"},  {"invoice.address", 317, 141, 255, 64, 10, "left"},
        {"invoice.date", 126, 206, 181, 21, 9.5, "left"},     {"invoice.number", 407, 206, 165, 21, 9.5, "left"},
        {"line.quantity", 45, 0, 55, 19, 9.5, "center"},      {"line.description", 111, 0, 264, 19, 9.5, "left"},
        {"line.unitPrice", 385, 0, 87, 19, 9.5, "right"},     {"line.total", 484, 0, 81, 19, 9.5, "right"},
        {"invoice.total", 472, 0, 93, 24, 12, "right"},
    };
    Charge bore;
    bore.id = "bore";
    bore.description = "Sound & bore inspection";
    bore.cents = 1850;
    bore.taxable = true;
    bore.include = Condition("all", {Condition::leaf("has", "methods", "Sound and Bore")});
    // None of the fixture notes contains "void", so this condition is part of the design without
    // removing a record.
    bore.exclude = Condition("any", {Condition::leaf("contains", "notes", "void")});
    Charge trip;
    trip.id = "trip";
    trip.description = "Trip charge";
    trip.kind = "fixed";
    trip.cents = 12500;
    trip.taxable = true;
    Charge tax;
    tax.id = "tax";
    tax.description = "Sales tax";
    tax.kind = "percentage";
    tax.rateBps = 825;
    // Tests index the calculated lines in this order: 0 is the unit item, 1 the trip charge and 2
    // the tax.
    design.items = {bore, trip, tax};
    return design;
}

BackgroundAsset shippedBackground() {
    BackgroundAsset asset;
    asset.png = readBytes(sourceDir() / "assets" / "invoices" / "invoice-background.png");
    // The hash is taken from the very bytes returned, and fixtureDesign stores the same hash, so
    // the two match when used together.
    asset.hash = assetHash(asset.png);
    return asset;
}

Calculation fixtureRun(bool withBackground) {
    // 19786 counts days from 1970-01-01 and gives 2024-03-04, the day after the newest record.
    return calculateInvoice(fixtureDesign(withBackground), fixtureRecords(), fixtureCustomer(), 19786, "INV-1001");
}

std::string runEvidence(const Calculation& calculation) {
    // With the largest possible limit no text is too long, so the optional holds a value.
    return invoiceRunXmlWithin(calculation, std::numeric_limits<std::size_t>::max()).value();
}

std::filesystem::path writeBranding(const std::filesystem::path& folder, bool enabled) {
    // Overwriting lets a test call this twice on one folder, with the switch on and then off;
    // otherwise the second copy would throw.
    std::filesystem::copy_file(sourceDir() / "assets" / "fenwoldLogo_Color.png", folder / "company-logo.png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path file = folder / "CompanyBranding.xml";
    writeFile(file, std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<CompanyBranding version="1">
  <Name>Ardent Pole Services</Name>
  <Address1>400 Cedar Ave</Address1>
  <Address2/>
  <City>Fargo</City>
  <State>ND</State>
  <PostalCode>58102</PostalCode>
  <Phone>701-555-0142</Phone>
  <Email>office@ardent.example</Email>
  <Website>ardent.example</Website>
  <Logo>company-logo.png</Logo>
  <Enabled>)") + (enabled ? "true" : "false") + R"(</Enabled>
</CompanyBranding>
)");
    return file;
}

}  // namespace norv::test
