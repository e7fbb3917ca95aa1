/*
 * Holds the rules behind an invoice's options and preview: which customer and invoice number will
 * do, how a calculated line reads, and how a typed record range enters the template. The functions
 * keep no state and report a refusal by false or by an exception.
 */
#include "Invoice/designer/PreviewOptions.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"

#include <algorithm>
#include <stdexcept>

namespace pole::invoice {

bool billingAddressComplete(const config::Customer& customer) {
    return !trim(customer.addressLine1).empty() && !trim(customer.city).empty() && !trim(customer.state).empty() &&
           !trim(customer.zipCode).empty();
}

config::Customer invoiceCustomer(const std::vector<config::Customer>& customers, const std::string& name) {
    const config::Customer* found = config::findCustomer(customers, name);
    if (!found || !billingAddressComplete(*found)) {
        throw std::runtime_error("Complete the selected customer's billing address in Customers.xml first.");
    }
    return *found;
}

bool invoiceNumberAccepted(const std::string& number) {
    if (trim(number).empty() || number.size() > 128) return false;
    // The byte is compared unsigned: where char is signed, UTF-8 bytes from 128 up would be
    // negative, fall below 32 and be refused.
    return std::none_of(number.begin(), number.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

std::string previewLineText(const Line& line) {
    if (line.item.kind == "percentage") {
        return percentText(line.item.rateBps) + " of " + moneyText(line.basisCents) + " = " + moneyText(line.amount);
    }
    // A kind that is neither percentage nor fixed falls through to the quantity text.
    if (line.item.kind == "fixed") return "One-time = " + moneyText(line.amount);
    return quantityText(line.quantity, line.quantityScale) + " x " + moneyText(line.item.cents) + " = " +
           moneyText(line.amount);
}

rules::Design withRecordRange(rules::Design design, const std::string& job, const std::string& from,
                              const std::string& to) {
    design.job = trim(job);
    design.from = trim(from);
    design.to = trim(to);
    // The design came in by value, so a refusal here discards the copy and leaves the caller's
    // template as it was.
    design.validateFilters();
    return design;
}

}  // namespace pole::invoice
