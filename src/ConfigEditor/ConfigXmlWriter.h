#pragma once

#include "Configuration/ConfigXml.h"

#include <map>
#include <string>
#include <string_view>

namespace pole::config {

// The flat configuration document as the editor reads and writes it.
using XmlElement = ConfigXml;
using XmlEntry = ConfigXmlEntry;

// Escapes a value or a child text: the double quote, "&", the apostrophe,
// "<" and ">" become entities; tab, line feed, carriage return and 0x7F are
// copied. Throws std::runtime_error "Invalid UTF-8." for text that is not
// strict UTF-8 and "Unsupported control character." for any other byte
// below 0x20.
std::string escapeXml(std::string_view text);

// The file text of a flat document: the XML declaration, the root's start
// tag, one line per child indented by two blanks (`<n a="v">text</n>` or
// `<n a="v"/>`), the root's end tag; LF after every line, no byte order
// mark. The root's own text is never written. Throws escapeXml's refusals.
std::string writeConfigurationXml(const XmlElement& document);

}  // namespace pole::config
