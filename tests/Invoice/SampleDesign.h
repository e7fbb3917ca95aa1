#pragma once

#include "InvoiceRules/Design.h"

#include <string>

namespace norv::test {

// A small valid "bands" design using every part of the model: variables,
// unit, fixed and percentage items, sums, formulas, nested rules, branches.
pole::invoice::rules::Design sampleDesign();

// The nine bindings of a 612 by 792 page with rows from 299, 28 high.
std::vector<pole::invoice::rules::Binding> standardBindings();

// The folder of this test's data files (golden texts).
std::string invoiceTestData(const std::string& name);

}  // namespace norv::test
