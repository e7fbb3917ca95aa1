/*
 * Reads a whole configuration file into memory and walks its XML one node at a time through a
 * libxml2 text reader. The constructor hands the text to the platform reader, next() moves the
 * cursor and sorts the node into a small set of kinds, and the other methods query whatever the
 * cursor stands on. Every string taken from libxml2 passes checkedText(). The throwing helpers at
 * the top turn failures into the kinds of XmlStreamError.
 */
#include "Configuration/XmlStream.h"

#include "Configuration/ConfigurationStore.h"
#include "Platform/Utf.h"
#include "Platform/XmlReader.h"

#include <libxml/xmlreader.h>

namespace pole::config {
namespace {

[[noreturn]] void unreadable() { throw XmlStreamError(XmlStreamError::Kind::Unreadable, "Unreadable XML."); }
[[noreturn]] void tooLarge() { throw XmlStreamError(XmlStreamError::Kind::TooLarge, "XML is too large."); }

std::string checkedText(const xmlChar* text) {
    if (!text) return {};
    // Copies the text, because libxml2 keeps ownership of it and may reuse it once the reader
    // moves.
    std::string result(reinterpret_cast<const char*>(text));
    if (!platform::isValidUtf8(result)) {
        throw XmlStreamError(XmlStreamError::Kind::InvalidText, "Invalid text in XML.");
    }
    return result;
}

}  // namespace

XmlStream::XmlStream(const std::filesystem::path& path, int nodeLimit) : nodeLimit_(nodeLimit) {
    std::string document;
    try {
        document = readConfigurationText(path);
    } catch (const std::runtime_error&) {
        unreadable();
    }
    try {
        reader_ = std::make_unique<platform::XmlReader>(std::move(document));
    } catch (const platform::XmlInputError& e) {
        if (e.kind() == platform::XmlInputError::Kind::TooComplex) tooLarge();
        unreadable();
    }
    // libxml2 does not return the XML declaration as a node, so it is counted here and not in
    // next().
    nodes_ = reader_->hasDeclaration() ? 1 : 0;
}

XmlStream::~XmlStream() = default;

bool XmlStream::next() {
    const int result = xmlTextReaderRead(reader_->get());
    if (result < 0) unreadable();
    // node_ keeps the kind of the last node here, so only the return value tells the end.
    if (result == 0) return false;
    switch (xmlTextReaderNodeType(reader_->get())) {
    case XML_READER_TYPE_ELEMENT:
        node_ = Node::Element;
        break;
    case XML_READER_TYPE_END_ELEMENT:
        node_ = Node::EndElement;
        break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        node_ = Node::Text;
        break;
    case XML_READER_TYPE_DOCUMENT_TYPE:
    case XML_READER_TYPE_ENTITY_REFERENCE:
    case XML_READER_TYPE_ENTITY:
    case XML_READER_TYPE_NOTATION:
        unreadable();
    default:
        node_ = Node::Other;
        break;
    }
    // Comes after the switch because node_ decides whether attributes count. With a limit of 3, a
    // declaration (1) followed by a start tag with two attributes (1 + 2) makes 4 and throws.
    if (nodeLimit_ > 0) {
        nodes_ += 1 + (node_ == Node::Element ? xmlTextReaderAttributeCount(reader_->get()) : 0);
        if (nodes_ > nodeLimit_) tooLarge();
    }
    return true;
}

int XmlStream::depth() const {
    const int depth = xmlTextReaderDepth(reader_->get());
    if (depth < 0) unreadable();
    return depth;
}

bool XmlStream::isEmptyElement() const {
    const int empty = xmlTextReaderIsEmptyElement(reader_->get());
    if (empty < 0) unreadable();
    return empty == 1;
}

std::string XmlStream::localName() const {
    const xmlChar* name = xmlTextReaderConstLocalName(reader_->get());
    if (!name) unreadable();
    return checkedText(name);
}

// A node without a value, such as an element, gives null, which checkedText() turns into an empty
// string.
std::string XmlStream::value() const { return checkedText(xmlTextReaderConstValue(reader_->get())); }

const XmlStream::Attributes& XmlStream::attributes() const {
    // Moves the shared cursor although the method is const: localName() and value() then read the
    // attribute it stands on. Slots left from an earlier element are overwritten, and resize()
    // drops the surplus: after an element with three attributes, one with a single attribute fills
    // slot 0 and shrinks the list to 1.
    xmlTextReaderPtr reader = reader_->get();
    std::size_t count = 0;
    int moved = xmlTextReaderMoveToFirstAttribute(reader);
    for (; moved == 1; moved = xmlTextReaderMoveToNextAttribute(reader), ++count) {
        if (count == attributes_.size()) attributes_.emplace_back();
        attributes_[count].first = localName();
        attributes_[count].second = value();
    }
    attributes_.resize(count);
    // The cursor must return to the element, or depth() and the other queries would describe the
    // last attribute. With no attributes it never left.
    if (moved < 0 || (count > 0 && xmlTextReaderMoveToElement(reader) < 0)) unreadable();
    return attributes_;
}

bool isXmlWhiteSpace(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace pole::config
