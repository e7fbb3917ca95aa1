#include "Platform/XmlReader.h"

#include "Platform/Utf.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iconv.h>
#include <mutex>
#include <utility>

namespace pole::platform {
namespace {

using Kind = XmlInputError::Kind;

[[noreturn]] void unreadable() { throw XmlInputError(Kind::Unreadable, "Unreadable XML."); }
[[noreturn]] void tooComplex() { throw XmlInputError(Kind::TooComplex, "XML start tag has too many attributes."); }

// No document may pull in another resource.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// libxml2 prints some errors (encoding failures echo input bytes) through
// its per-thread handlers whatever the parser options say.
void dropMessage(void*, const char*, ...) {}
void dropError(void*, xmlErrorPtr) {}

void setUpLibxml2() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        xmlThrDefSetGenericErrorFunc(nullptr, dropMessage);
        xmlThrDefSetStructuredErrorFunc(nullptr, dropError);
    });
    // The defaults above reach threads that start using libxml2 later; this
    // thread may have started before.
    xmlSetGenericErrorFunc(nullptr, dropMessage);
    xmlSetStructuredErrorFunc(nullptr, dropError);
}

void noteError(void* reported, xmlErrorPtr error) {
    if (error != nullptr && error->level >= XML_ERR_ERROR) *static_cast<bool*>(reported) = true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// The encoding named by an XML declaration at the very start, else empty.
// A malformed declaration names none; the parser refuses it later.
std::string declaredEncoding(std::string_view bytes) {
    if (bytes.size() < 6 || !bytes.starts_with("<?xml") || !isSpace(bytes[5])) return {};
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        if (!isSpace(declaration[at - 1])) continue;
        std::size_t i = at + 8;
        while (i < declaration.size() && isSpace(declaration[i])) ++i;
        if (i >= declaration.size() || declaration[i] != '=') return {};
        ++i;
        while (i < declaration.size() && isSpace(declaration[i])) ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
        const std::size_t close = declaration.find(declaration[i], i + 1);
        if (close == std::string_view::npos) return {};
        return std::string(declaration.substr(i + 1, close - i - 1));
    }
    return {};
}

// The whole input converted from the named encoding.
std::string convert(const char* encoding, std::string_view bytes) {
    const iconv_t converter = ::iconv_open("UTF-8", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1)) unreadable();
    struct Closer {
        iconv_t converter;
        ~Closer() { ::iconv_close(converter); }
    } closer{converter};
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t done = 0;
    // The second round (no input) ends a stateful encoding's last shift.
    for (bool flushing = false;;) {
        char* to = out.data() + done;
        std::size_t toLeft = out.size() - done;
        const std::size_t result = flushing ? ::iconv(converter, nullptr, nullptr, &to, &toLeft)
                                            : ::iconv(converter, &in, &inLeft, &to, &toLeft);
        done = out.size() - toLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            flushing = true;
        } else if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            unreadable();  // an invalid or cut-off sequence
        }
    }
    out.resize(done);
    return out;
}

// The document as UTF-8 without a byte-order mark: a UTF-8 mark, else the
// shape of the first bytes (UTF-16, UCS-4), else the declared encoding.
std::string toUtf8(std::string bytes) {
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    if (std::string_view(bytes).starts_with(utf8Mark)) return bytes.erase(0, utf8Mark.size());
    std::string encoding;
    switch (xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()))) {
    case XML_CHAR_ENCODING_NONE:
    case XML_CHAR_ENCODING_UTF8:
        encoding = declaredEncoding(bytes);
        if (encoding.empty() || equalsIgnoringCase(encoding, "UTF-8") || equalsIgnoringCase(encoding, "UTF8")) {
            return bytes;
        }
        // Two-byte text labelled as such would have shown its shape.
        if (equalsIgnoringCase(encoding, "UTF-16") || equalsIgnoringCase(encoding, "UTF16")) unreadable();
        break;
    case XML_CHAR_ENCODING_UTF16LE:
        encoding = "UTF-16LE";
        break;
    case XML_CHAR_ENCODING_UTF16BE:
        encoding = "UTF-16BE";
        break;
    case XML_CHAR_ENCODING_UCS4LE:
        encoding = "UCS-4LE";
        break;
    case XML_CHAR_ENCODING_UCS4BE:
        encoding = "UCS-4BE";
        break;
    default:
        unreadable();  // EBCDIC and unusual byte orders
    }
    std::string text = convert(encoding.c_str(), bytes);
    if (std::string_view(text).starts_with(utf8Mark)) text.erase(0, utf8Mark.size());
    return text;
}

// Well-formed UTF-8 of characters XML allows, so that the parser never
// stops on a character in the middle of a construct and goes on elsewhere.
bool isXmlCharacterText(std::string_view text) {
    while (!text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text.front());
        if (first < 0x80) {
            if (first < 0x20 && first != '\t' && first != '\n' && first != '\r') return false;
            text.remove_prefix(1);
            continue;
        }
        const auto decoded = decodeUtf8CodePoint(text);
        if (!decoded || decoded->first == 0xFFFE || decoded->first == 0xFFFF) return false;
        text.remove_prefix(decoded->second);
    }
    return true;
}

std::size_t pastMarker(std::string_view text, std::size_t from, std::string_view marker) {
    const std::size_t at = text.find(marker, from);
    return at == std::string_view::npos ? text.size() : at + marker.size();
}

// One start or end tag from just after its '<': counts the '=' outside
// quoted values and returns where the tag ends. The parser never carries a
// tag past a '<' either, so both meet again there.
std::size_t scanTag(std::string_view text, std::size_t i) {
    int equals = 0;
    char quote = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') return i;
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '=' && ++equals > maxXmlAttributesPerElement) {
            tooComplex();
        }
    }
    return i;
}

// Walks the markup as the parser will meet it. Where a malformed construct
// would make the parser resume somewhere this walk does not, the document is
// refused (the parser would refuse it too).
void scanMarkup(std::string_view text, bool declaration) {
    std::size_t i = 0;
    if (declaration) {
        // A declaration the parser cannot finish ends at its first '>'.
        const std::size_t close = text.find('>');
        if (close == std::string_view::npos || text[close - 1] != '?' || text.find('<', 1) < close) unreadable();
        i = close + 1;
    }
    for (i = text.find('<', i); i != std::string_view::npos; i = text.find('<', i)) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = pastMarker(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = pastMarker(text, i + 9, "]]>");
        } else if (rest.starts_with("<!")) {
            unreadable();  // a document type or another markup declaration
        } else if (rest.starts_with("<?")) {
            // Without a target the parser goes on right after "<?".
            const char first = rest.size() > 2 ? rest[2] : '\0';
            if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_' || first == ':')) {
                unreadable();
            }
            i = pastMarker(text, i + 2, "?>");
        } else {
            i = scanTag(text, i + 1);
        }
    }
}

}  // namespace

XmlReader::XmlReader(std::string document) {
    setUpLibxml2();
    if (document.empty() || document.size() > INT_MAX / 4) unreadable();
    text_ = toUtf8(std::move(document));
    if (text_.size() > INT_MAX || !isXmlCharacterText(text_)) unreadable();
    declaration_ = text_.size() > 5 && text_.starts_with("<?xml") && isSpace(text_[5]);
    scanMarkup(text_, declaration_);
    // No NOENT, DTDLOAD or DTDATTR: entities stay unexpanded and nothing is
    // loaded. The text is UTF-8 whatever its declaration says.
    constexpr int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    reader_ = xmlReaderForMemory(text_.data(), static_cast<int>(text_.size()), nullptr, "UTF-8", options);
    if (!reader_) unreadable();
    xmlTextReaderSetStructuredErrorHandler(reader_, noteError, &error_);
}

XmlReader::~XmlReader() {
    if (reader_) xmlFreeTextReader(reader_);
}

}  // namespace pole::platform
