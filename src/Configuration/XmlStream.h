#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pole::platform {
class XmlReader;
}

namespace pole::config {

// A failure of XmlStream; each reader turns it into its own sentence.
class XmlStreamError : public std::runtime_error {
public:
    enum class Kind { Unreadable, InvalidText, TooLarge };
    XmlStreamError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A forward-only XML reader over one file (platform::XmlReader). It loads
// no DTD, substitutes no entity, opens no network or other file, and refuses
// a document type declaration or an entity reference as unreadable. Only a
// regular file of at most maxConfigurationFileBytes is read. Names, values
// and texts come as checked UTF-8.
class XmlStream {
public:
    enum class Node { Element, EndElement, Text, Other };

    // Throws XmlStreamError: Unreadable when the file cannot be read or is
    // refused before parsing, TooLarge for a start tag with more attributes
    // than any configuration format has. With a node limit, next() throws
    // TooLarge once the document holds more nodes than that, counting the
    // XML declaration, every node the reader returns and every attribute.
    explicit XmlStream(const std::filesystem::path& path, int nodeLimit = 0);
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
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    // The current element's attributes in document order (local names),
    // valid until the next call.
    const Attributes& attributes() const;

private:
    std::unique_ptr<platform::XmlReader> reader_;
    Node node_ = Node::Other;
    int nodeLimit_ = 0;
    int nodes_ = 0;
    mutable Attributes attributes_;  // kept to reuse its storage
};

// True for space, TAB, CR and LF only (or an empty text).
bool isXmlWhiteSpace(const std::string& text);

}  // namespace pole::config
