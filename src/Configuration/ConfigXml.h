#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pole::config {

// One child element of a flat configuration file.
struct ConfigXmlEntry {
    std::string name;  // local name, any prefix dropped
    std::string text;  // every text, CDATA and white-space node inside it, untrimmed
    std::map<std::string, std::string> attributes;
};

// The root element of a flat configuration file and its children.
struct ConfigXml {
    std::string name;
    std::string text;  // only the text before the first child
    std::map<std::string, std::string> attributes;
    std::vector<ConfigXmlEntry> entries;
};

// Every node of a configuration file counts towards this limit: the XML
// declaration, elements, end tags, texts, white space, comments, processing
// instructions and each attribute, so the limit bounds the work for any file.
inline constexpr int maxConfigXmlNodes = 30000;

// Reads a flat configuration XML file (a root and children without children
// of their own). Throws std::runtime_error with one of the fixed sentences.
ConfigXml readConfigurationXml(const std::filesystem::path& path);

}  // namespace pole::config
