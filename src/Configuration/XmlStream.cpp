#include "Configuration/XmlStream.h"

#include "Platform/Utf.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pole::config {
namespace {

[[noreturn]] void unreadable() { throw XmlStreamError(XmlStreamError::Kind::Unreadable, "Unreadable XML."); }

xmlTextReaderPtr handle(void* reader) { return static_cast<xmlTextReaderPtr>(reader); }

// No configuration file may pull in another resource: every external entity
// or DTD the parser might ask for is refused.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

std::string checkedText(const xmlChar* text) {
    if (!text) return {};
    std::string result(reinterpret_cast<const char*>(text));
    if (!platform::decodeUtf8(result)) {
        throw XmlStreamError(XmlStreamError::Kind::InvalidText, "Invalid text in XML.");
    }
    return result;
}

}  // namespace

XmlStream::XmlStream(const std::filesystem::path& path) {
    static std::once_flag setup;
    std::call_once(setup, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        unreadable();
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    reader_ = xmlReaderForFd(fd_, path.c_str(), nullptr, options);
    if (!reader_) {
        ::close(fd_);
        fd_ = -1;
        unreadable();
    }
}

XmlStream::~XmlStream() {
    if (reader_) xmlFreeTextReader(handle(reader_));
    if (fd_ >= 0) ::close(fd_);
}

bool XmlStream::next() {
    const int result = xmlTextReaderRead(handle(reader_));
    if (result < 0) unreadable();
    if (result == 0) return false;
    switch (xmlTextReaderNodeType(handle(reader_))) {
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
    return true;
}

int XmlStream::depth() const {
    const int depth = xmlTextReaderDepth(handle(reader_));
    if (depth < 0) unreadable();
    return depth;
}

bool XmlStream::isEmptyElement() const {
    const int empty = xmlTextReaderIsEmptyElement(handle(reader_));
    if (empty < 0) unreadable();
    return empty == 1;
}

std::string XmlStream::localName() const {
    const xmlChar* name = xmlTextReaderConstLocalName(handle(reader_));
    if (!name) unreadable();
    return checkedText(name);
}

std::string XmlStream::value() const { return checkedText(xmlTextReaderConstValue(handle(reader_))); }

std::vector<std::pair<std::string, std::string>> XmlStream::attributes() const {
    std::vector<std::pair<std::string, std::string>> result;
    xmlTextReaderPtr reader = handle(reader_);
    int moved = xmlTextReaderMoveToFirstAttribute(reader);
    while (moved == 1) {
        result.emplace_back(localName(), value());
        moved = xmlTextReaderMoveToNextAttribute(reader);
    }
    if (moved < 0 || (!result.empty() && xmlTextReaderMoveToElement(reader) < 0)) unreadable();
    return result;
}

bool isXmlWhiteSpace(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace pole::config
