#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct _xmlTextReader;

namespace pole::platform {

// Most attributes (namespace declarations included) one element may carry.
// libxml2's work on a start tag grows with the square of its attributes, so
// a document with a larger start tag is refused before it is parsed.
inline constexpr int maxXmlAttributesPerElement = 64;

// A document refused before the parser sees it.
class XmlInputError : public std::runtime_error {
public:
    enum class Kind { Unreadable, TooComplex };
    XmlInputError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// libxml2's text reader over a whole document, set up the one safe way.
// The document is decoded to UTF-8 first (by its byte-order mark, else its
// declared encoding) and scanned: a character XML does not allow, a document
// type or other markup declaration (Unreadable) or a start tag with more
// than maxXmlAttributesPerElement attributes (TooComplex) is refused before
// the parser sees a byte. The parser then reads exactly that UTF-8 text,
// loads no DTD, substitutes no entity and opens no file or network
// resource; whatever libxml2 would print goes to a handler that drops it.
class XmlReader {
public:
    // Throws XmlInputError.
    explicit XmlReader(std::string document);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    _xmlTextReader* get() const { return reader_; }
    // Whether the document opens with an XML declaration, which libxml2
    // reports as no node.
    bool hasDeclaration() const { return declaration_; }
    // Whether the parser reported an error, also one it went on after (an
    // undeclared namespace prefix, say).
    bool errorReported() const { return error_; }

private:
    std::string text_;  // what the parser reads; outlives reader_
    _xmlTextReader* reader_ = nullptr;
    bool declaration_ = false;
    bool error_ = false;
};

}  // namespace pole::platform
