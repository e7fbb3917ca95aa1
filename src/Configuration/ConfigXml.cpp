#include "Configuration/ConfigXml.h"

#include "Configuration/XmlStream.h"
#include "Platform/Failure.h"

#include <stdexcept>

namespace pole::config {
namespace {

std::map<std::string, std::string> attributeMap(const XmlStream& xml) {
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : xml.attributes()) {
        if (!result.emplace(name, value).second) fail("Duplicate XML attribute.");
    }
    return result;
}

ConfigXml parse(XmlStream& xml) {
    ConfigXml tree;
    std::string* current = nullptr;  // text of the element being filled
    while (xml.next()) {
        switch (xml.node()) {
        case XmlStream::Node::Element: {
            const int depth = xml.depth();
            if (depth > 1) fail("Nested configuration entries are not supported.");
            std::string name = xml.localName();
            auto attributes = attributeMap(xml);
            if (depth == 1) {
                tree.entries.push_back({std::move(name), {}, std::move(attributes)});
                current = &tree.entries.back().text;
            } else {
                if (!tree.name.empty()) fail("Multiple XML roots.");
                tree.name = std::move(name);
                tree.attributes = std::move(attributes);
                current = &tree.text;
            }
            if (xml.isEmptyElement()) current = nullptr;
            break;
        }
        case XmlStream::Node::Text:
            if (current) {
                *current += xml.value();
            } else if (!isXmlWhiteSpace(xml.value())) {
                fail("Unexpected XML text.");
            }
            break;
        case XmlStream::Node::EndElement:
            current = nullptr;
            break;
        case XmlStream::Node::Other:
            break;
        }
    }
    if (tree.name.empty()) fail("Empty configuration XML.");
    return tree;
}

}  // namespace

ConfigXml readConfigurationXml(const std::filesystem::path& path) {
    try {
        XmlStream xml(path, maxConfigXmlNodes);
        return parse(xml);
    } catch (const XmlStreamError& e) {
        if (e.kind() == XmlStreamError::Kind::InvalidText) fail("Invalid Unicode in XML.");
        if (e.kind() == XmlStreamError::Kind::TooLarge) fail("Configuration XML is too large.");
        fail("Invalid or unreadable configuration XML.");
    }
}

}  // namespace pole::config
