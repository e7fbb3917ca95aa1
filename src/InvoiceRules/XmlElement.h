#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice {

// One element of a parsed XML document, by local names.
struct XmlElement {
    std::string name;
    std::string text;  // all character data directly inside, in document order
    std::map<std::string, std::string> attributes;
    std::vector<XmlElement> children;

    // The value of a required attribute; throws std::runtime_error
    // "Missing invoice design attribute: " + name.
    std::string attribute(std::string_view attributeName) const;
    // Refuses the first attribute (in byte order) not in the list.
    void allowAttributes(std::initializer_list<std::string_view> allowed) const;
};

// Reads XML text of 1 to limit bytes into an element tree: no document type
// declaration, no entities beyond the predefined ones, no network, at most
// limit / 50 elements and 17 levels. Throws std::runtime_error.
XmlElement parseXml(std::string_view text, std::size_t limit);

}  // namespace pole::invoice
