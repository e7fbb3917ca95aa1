/*
 * Turns strings into escaped XML, either as plain strings from the free functions or as a document
 * built by libxml2's text writer over a memory buffer. Texts and values are cleaned by
 * xmlCharacters before they are escaped, except where a quick scan shows no need or the caller
 * hands over finished markup. Calls on the class follow the shape of the document: start,
 * attributes, content, end. Output gathers in the buffer until take or finish copies it out.
 */
#include "Platform/XmlWriter.h"

#include "Platform/Utf.h"

#include <libxml/entities.h>
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <stdexcept>

namespace pole::platform {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool allowedInXml(char32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

void checkWriter(int result) {
    if (result < 0) throw std::runtime_error("Cannot write XML.");
}

// The pointer is valid only while `text` lives. A temporary lives to the end of the full
// expression, so chars(std::string(name)) holds for the length of the libxml2 call; the copy
// supplies the terminating zero a string_view may lack.
const xmlChar* chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

}  // namespace

std::string xmlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x20 && byte < 0x80) {
            out += text.front();
            text.remove_prefix(1);
            continue;
        }
        // A valid sequence is copied or dropped whole. A NUL never reaches the result, so the
        // callers that pass it on as a C string do not cut the text short.
        if (const auto decoded = decodeUtf8CodePoint(text)) {
            if (allowedInXml(decoded->first)) out.append(text.substr(0, decoded->second));
            text.remove_prefix(decoded->second);
        } else {
            // Only one byte is skipped, so decoding resumes at the very next one: "a\xFFb" becomes
            // a, U+FFFD, b, which is 5 bytes from 3. The reserved size is therefore only an
            // estimate.
            out += replacement;
            text.remove_prefix(1);
        }
    }
    return out;
}

std::string escapeXmlText(std::string_view text) {
    const std::string characters = xmlCharacters(text);
    xmlChar* escaped = xmlEncodeSpecialChars(nullptr, chars(characters));
    if (!escaped) throw std::runtime_error("Cannot write XML.");
    std::string out(reinterpret_cast<const char*>(escaped));
    xmlFree(escaped);
    return out;
}

void appendXmlText(std::string& out, std::string_view text) {
    const bool unchanged = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Carriage return is missing here because escapeXmlText turns it into a character
        // reference; copying it would make the two paths differ.
        if (byte < 0x20) return c == '\t' || c == '\n';
        return byte < 0x80 && c != '&' && c != '<' && c != '>' && c != '"';
    });
    if (unchanged)
        out += text;
    else
        out += escapeXmlText(text);
}

std::string escapeXmlAttribute(std::string_view text) {
    const std::string characters = xmlCharacters(text);
    std::string out;
    out.reserve(characters.size());
    // Going byte by byte cannot split a character, since every byte of a multi-byte UTF-8 sequence
    // is 0x80 or above.
    for (const char c : characters) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

struct XmlWriter::Handles {
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
    ~Handles() {
        // The writer goes first because freeing it can still flush output into the buffer, which
        // it does not own. Either pointer is null when the constructor threw early.
        if (writer) xmlFreeTextWriter(writer);
        if (buffer) xmlBufferFree(buffer);
    }
};

XmlWriter::XmlWriter(std::string_view declaration, std::string_view indent) : handles_(std::make_unique<Handles>()) {
    handles_->buffer = xmlBufferCreate();
    if (!handles_->buffer) throw std::runtime_error("Cannot write XML.");
    handles_->writer = xmlNewTextWriterMemory(handles_->buffer, 0);
    if (!handles_->writer) throw std::runtime_error("Cannot write XML.");
    if (!indent.empty()) {
        checkWriter(xmlTextWriterSetIndent(handles_->writer, 1));
        checkWriter(xmlTextWriterSetIndentString(handles_->writer, chars(std::string(indent))));
    }
    if (!declaration.empty()) checkWriter(xmlTextWriterWriteRaw(handles_->writer, chars(std::string(declaration))));
}

// Defined here, where Handles is complete, as unique_ptr needs for deleting it.
XmlWriter::~XmlWriter() = default;

void XmlWriter::start(std::string_view name) {
    checkWriter(xmlTextWriterStartElement(handles_->writer, chars(std::string(name))));
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
    checkWriter(xmlTextWriterWriteAttribute(handles_->writer, chars(std::string(name)), chars(xmlCharacters(value))));
}

void XmlWriter::plainAttribute(std::string_view name, std::string_view value) {
    checkWriter(xmlTextWriterStartAttribute(handles_->writer, chars(std::string(name))));
    // Written raw because the value is escaped already: a<b arrives as a&lt;b, and the writer's
    // own escaping would make that a&amp;lt;b.
    checkWriter(xmlTextWriterWriteRaw(handles_->writer, chars(escapeXmlAttribute(value))));
    checkWriter(xmlTextWriterEndAttribute(handles_->writer));
}

void XmlWriter::escapedAttribute(std::string_view name, std::string_view escaped) {
    checkWriter(xmlTextWriterStartAttribute(handles_->writer, chars(std::string(name))));
    if (!escaped.empty()) checkWriter(xmlTextWriterWriteRaw(handles_->writer, chars(std::string(escaped))));
    checkWriter(xmlTextWriterEndAttribute(handles_->writer));
}

void XmlWriter::raw(std::string_view text) {
    checkWriter(xmlTextWriterWriteRawLen(handles_->writer, reinterpret_cast<const xmlChar*>(text.data()),
                                   static_cast<int>(text.size())));
}

void XmlWriter::text(std::string_view text) {
    checkWriter(xmlTextWriterWriteString(handles_->writer, chars(xmlCharacters(text))));
}

void XmlWriter::end() { checkWriter(xmlTextWriterEndElement(handles_->writer)); }

void XmlWriter::fullEnd() { checkWriter(xmlTextWriterFullEndElement(handles_->writer)); }

void XmlWriter::element(std::string_view name, std::string_view text) {
    start(name);
    // Even an empty text closes the start tag, so end() then writes </name> and not the short
    // form.
    this->text(text);
    end();
}

std::string XmlWriter::take() {
    // The writer holds output back in its own buffer; without the flush the copy would miss the
    // latest part.
    checkWriter(xmlTextWriterFlush(handles_->writer));
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(handles_->buffer)),
                    static_cast<std::size_t>(xmlBufferLength(handles_->buffer)));
    // Emptied only after the copy, so the next call returns just what was written in between.
    xmlBufferEmpty(handles_->buffer);
    return out;
}

std::string XmlWriter::finish() {
    checkWriter(xmlTextWriterEndDocument(handles_->writer));
    return take();
}

}  // namespace pole::platform
