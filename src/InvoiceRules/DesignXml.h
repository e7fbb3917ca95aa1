#pragma once

#include "InvoiceRules/Design.h"
#include "InvoiceRules/XmlElement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pole::invoice {

// Designs are stored as XML text of at most this many bytes.
inline constexpr std::size_t maxDesignXmlBytes = 2097152;

// Reads a "NorvInvoice" document (format 1, 2 or 3) into a validated design.
// Format faults throw std::runtime_error, validity faults
// std::invalid_argument.
rules::Design readDesign(std::string_view xml);

// Validates the design and writes it as a compact format 3 document.
std::string writeDesign(const rules::Design& design);

// Pieces of the reader.
rules::Condition readCondition(const XmlElement& element);
void requireNoText(const XmlElement& element);
std::int64_t parseInteger(std::string_view text);
bool parseBoolean(std::string_view text);
double parseMeasurement(std::string_view text);

// Pieces of the writer.
std::string escapeXml(std::string_view text);
// Throws "Invalid XML control character." for a control byte other than TAB,
// LF and CR: the check escapeXml makes.
void refuseControlCharacters(std::string_view text);

}  // namespace pole::invoice
