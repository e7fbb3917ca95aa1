#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace norv::test {

// The customer of the fixture run, with an ampersand and no second line.
pole::config::Customer fixtureCustomer();

// Four saved records: three completed ones of the fixture customer (one
// holding a tab and an ampersand in its notes, two sharing a uuid) and one
// draft.
std::vector<pole::Inspection> fixtureRecords();

// A published three-item design (a unit item counting "Sound & Bore"
// records, a fixed fee, a percentage tax) on the built-in layout, printed on
// the shipped background when `withBackground`, else on the classic form.
pole::invoice::rules::Design fixtureDesign(bool withBackground);

// The shipped "invoice-background.png" as an asset.
pole::invoice::BackgroundAsset shippedBackground();

// The fixture design over the fixture records, invoice "INV-1001" of
// 2024-03-04.
pole::invoice::Calculation fixtureRun(bool withBackground = false);

// The run evidence of a calculation, however long.
std::string runEvidence(const pole::invoice::Calculation& calculation);

// A "CompanyBranding.xml" (switched on, with the shipped logo) in `folder`.
std::filesystem::path writeBranding(const std::filesystem::path& folder, bool enabled);

}  // namespace norv::test
