/*
 * Turns a flat configuration document into XML text. The root is written first and then its
 * entries in order, and each attribute value and entry text is escaped on the way. A refusal there
 * is thrown before any text is returned, so a caller never gets half a document.
 */
#include "ConfigEditor/ConfigXmlWriter.h"

#include "Platform/Utf.h"
#include "Platform/XmlWriter.h"

#include <stdexcept>

namespace pole::config {
namespace {

constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

void startElement(platform::XmlWriter& out, const std::string& name,
                  const std::map<std::string, std::string>& attributes) {
    out.start(name);
    // Attributes come out in the map's key order, so equal documents give equal text.
    for (const auto& [key, value] : attributes) out.escapedAttribute(key, escapeXml(value));
}

}  // namespace

std::string escapeXml(std::string_view text) {
    if (!platform::isValidUtf8(text)) throw std::runtime_error("Invalid UTF-8.");
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fall under the 0x20
        // test, refusing accented letters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            throw std::runtime_error("Unsupported control character.");
        }
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string writeConfigurationXml(const XmlElement& document) {
    platform::XmlWriter out(declaration);
    startElement(out, document.name, document.attributes);
    out.raw("\n");
    for (const XmlEntry& child : document.entries) {
        out.raw("  ");
        startElement(out, child.name, child.attributes);
        if (!child.text.empty()) out.raw(escapeXml(child.text));
        out.end();  // "/>" when nothing was written inside, else the end tag
        out.raw("\n");
    }
    out.fullEnd();
    out.raw("\n");
    return out.take();
}

}  // namespace pole::config
