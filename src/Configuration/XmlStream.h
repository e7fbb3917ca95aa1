#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pole::config {

// A failure of XmlStream; each reader turns it into its own sentence.
class XmlStreamError : public std::runtime_error {
public:
    enum class Kind { Unreadable, InvalidText };
    XmlStreamError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A forward-only XML reader over one file (libxml2's text reader). It loads
// no DTD, substitutes no entity, opens no network or other file, and refuses
// a document type declaration or an entity reference as unreadable. Only a
// regular file is opened. Names, values and texts come as checked UTF-8.
class XmlStream {
public:
    enum class Node { Element, EndElement, Text, Other };

    // Throws XmlStreamError (Unreadable) when the file cannot be opened.
    explicit XmlStream(const std::filesystem::path& path);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Moves to the next node; false at the end of input. A parser error
    // throws XmlStreamError (Unreadable).
    bool next();

    // The current node. Text covers text, CDATA and white-space nodes.
    Node node() const { return node_; }
    int depth() const;
    // True for an element written as an empty-element tag.
    bool isEmptyElement() const;
    std::string localName() const;
    std::string value() const;
    // The current element's attributes in document order (local names).
    std::vector<std::pair<std::string, std::string>> attributes() const;

private:
    int fd_ = -1;
    void* reader_ = nullptr;
    Node node_ = Node::Other;
};

// True for space, TAB, CR and LF only (or an empty text).
bool isXmlWhiteSpace(const std::string& text);

}  // namespace pole::config
