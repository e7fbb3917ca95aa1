#pragma once

#include "Configuration/Catalogs.h"
#include "Invoice/Calculation.h"
#include "InvoiceRules/Design.h"

#include <string>
#include <vector>

namespace pole::invoice {

// True when the first address line, city, state and ZIP code are not blank.
bool billingAddressComplete(const config::Customer& customer);

// The customer chosen by name for an invoice; throws std::runtime_error
// "Complete the selected customer's billing address in Customers.xml
// first." when there is none of that name or its address is incomplete.
config::Customer invoiceCustomer(const std::vector<config::Customer>& customers, const std::string& name);

// An invoice number the options dialog lets through: not blank, at most 128
// bytes, no control byte.
bool invoiceNumberAccepted(const std::string& number);

// What a preview line says under its description: "3 x $45.00 = $135.00",
// "One-time = $25.00" or "8.25% of $160.00 = $13.20".
std::string previewLineText(const Line& line);

// The template with the record range as typed (each trimmed); throws what
// the filter rules throw, before anything is changed.
rules::Design withRecordRange(rules::Design design, const std::string& job, const std::string& from,
                              const std::string& to);

}  // namespace pole::invoice
