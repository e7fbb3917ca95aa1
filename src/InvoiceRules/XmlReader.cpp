/*
 * Turns XML text into a tree of elements by pulling nodes one at a time from a libxml2 reader.
 * parseXml checks the size, then walks the nodes with a stack of open elements: a start tag adds
 * an element under the top one, character data joins the top one's text, and an end tag pops it. A
 * failure ends the parse with an exception, so a caller gets a whole tree or none.
 */
#include "InvoiceRules/XmlElement.h"

#include "Platform/Failure.h"
#include "Platform/XmlReader.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace pole::invoice {

namespace {

constexpr std::size_t maxOpenElements = 17;

[[noreturn]] void cannotRead() { fail("Cannot read invoice design XML."); }

std::string text(const xmlChar* value) {
    if (value == nullptr) cannotRead();
    return reinterpret_cast<const char*>(value);
}

XmlElement readElement(xmlTextReaderPtr reader) {
    XmlElement element;
    element.name = text(xmlTextReaderConstLocalName(reader));
    int more = xmlTextReaderMoveToFirstAttribute(reader);
    while (more == 1) {
        // Namespace declarations bind prefixes; they are not attributes of the format.
        if (xmlTextReaderIsNamespaceDecl(reader) != 1) {
            std::string name = text(xmlTextReaderConstLocalName(reader));
            std::string value = text(xmlTextReaderConstValue(reader));
            // Names are stored without their prefix, so a:id and b:id on one element collide here
            // even when the prefixes stand for different namespaces.
            if (!element.attributes.emplace(std::move(name), std::move(value)).second) {
                fail("Duplicate XML attribute.");
            }
        }
        more = xmlTextReaderMoveToNextAttribute(reader);
    }
    // 0 means no attribute is left, a negative value an error. The walk moved the reader onto the
    // attributes, so it is put back on the element.
    if (more < 0 || xmlTextReaderMoveToElement(reader) < 0) cannotRead();
    return element;
}

// A start tag with too many attributes is refused before parsing.
std::unique_ptr<platform::XmlReader> openReader(std::string_view source) {
    try {
        return std::make_unique<platform::XmlReader>(std::string(source));
    } catch (const platform::XmlInputError& e) {
        if (e.kind() == platform::XmlInputError::Kind::TooComplex) fail("Invoice XML is too complex.");
        cannotRead();
    }
}

}  // namespace

std::string XmlElement::attribute(std::string_view attributeName) const {
    const auto found = attributes.find(std::string(attributeName));
    if (found == attributes.end()) {
        throw std::runtime_error("Missing invoice design attribute: " + std::string(attributeName));
    }
    return found->second;
}

void XmlElement::allowAttributes(std::initializer_list<std::string_view> allowed) const {
    for (const auto& entry : attributes) {
        bool listed = false;
        for (const std::string_view name : allowed) listed = listed || name == entry.first;
        if (!listed) throw std::runtime_error("Unsupported invoice attribute: " + entry.first);
    }
}

XmlElement parseXml(std::string_view source, std::size_t limit) {
    // INT_MAX is tested as well because libxml2 takes buffer lengths as int.
    if (source.empty() || source.size() > limit || source.size() > INT_MAX) {
        fail("Invoice XML is empty or exceeds 2 MB.");
    }
    // Errors (not warnings) make the document unreadable, also those libxml2
    // would recover from, such as an undeclared namespace prefix.
    const std::unique_ptr<platform::XmlReader> input = openReader(source);
    xmlTextReaderPtr reader = input->get();

    const std::size_t maxElements = limit / 50;
    std::size_t elements = 0;
    XmlElement root;
    bool haveRoot = false;
    // The open elements from the root down. The pointers stay valid although children is a vector:
    // only the last entry's children grow, and its earlier children have been popped by then, so
    // no entry points into a vector that moves.
    std::vector<XmlElement*> open;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1 && !input->errorReported()) {
        switch (xmlTextReaderNodeType(reader)) {
        case XML_READER_TYPE_ELEMENT: {
            // Both tests come before the element is stored. With a limit of 2,000,000 the 40,001st
            // element is refused, and so is a start tag met while 17 elements are open, even a
            // self-closing one.
            if (++elements > maxElements || open.size() >= maxOpenElements) fail("Invoice XML is too complex.");
            const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
            XmlElement* placed = nullptr;
            if (open.empty()) {
                if (haveRoot) fail("Multiple invoice XML roots.");
                root = readElement(reader);
                haveRoot = true;
                placed = &root;
            } else {
                open.back()->children.push_back(readElement(reader));
                placed = &open.back()->children.back();
            }
            // libxml2 reports no end node for a self-closing tag, so pushing one would leave it
            // open for good.
            if (!empty) open.push_back(placed);
            break;
        }
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            // Text arrives in pieces: with a child between "ab" and "cd" the parent's text becomes
            // "abcd". Whitespace outside the root is dropped.
            if (!open.empty()) open.back()->text += text(xmlTextReaderConstValue(reader));
            break;
        case XML_READER_TYPE_END_ELEMENT:
            if (open.empty()) fail("Malformed invoice XML.");
            open.pop_back();
            break;
        case XML_READER_TYPE_DOCUMENT_TYPE:
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
            cannotRead();
        default:
            break;
        }
    }
    // Read errors are told first, since they too can leave elements open.
    if (status < 0 || input->errorReported()) cannotRead();
    if (!haveRoot || !open.empty()) fail("Incomplete invoice XML.");
    return root;
}

}  // namespace pole::invoice
