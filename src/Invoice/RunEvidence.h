#pragma once

#include "Invoice/Calculation.h"

#include <cstddef>
#include <optional>
#include <string>

namespace pole::invoice {

// The invoice run evidence: the header, the design, every record value the
// calculation saw and every line with each record's part, as one XML text
// without declaration or white space. A canonical form: the same calculation
// always gives the same bytes, so two calculations are compared by their
// evidence. Nothing once the text would pass `limit` bytes: the writing stops
// there, and the text is never held beyond the limit. Throws what
// writeDesign throws and "Invalid XML control character." for a control byte
// in any text.
std::optional<std::string> invoiceRunXmlWithin(const Calculation& calculation, std::size_t limit);

// True when the evidence of both would be the same, byte for byte; compared
// part by part, neither text is written. Throws what invoiceRunXmlWithin(a)
// throws where both agree up to the fault.
bool sameRunEvidence(const Calculation& a, const Calculation& b);

}  // namespace pole::invoice
