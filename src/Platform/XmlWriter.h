#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pole::platform {

// Writes XML through libxml2's text writer into memory. Texts and attribute
// values are escaped by the writer; invalid UTF-8 becomes U+FFFD and
// characters XML does not allow are left out, so the output is always
// well-formed. Throws std::runtime_error when libxml2 fails (it writes to
// memory: a failed allocation or a call out of order, neither with an errno).
class XmlWriter {
public:
    // `declaration` is written first as it is (for example the XML
    // declaration and a line break); a non-empty `indent` puts each element on
    // its own line, indented by that text per level.
    explicit XmlWriter(std::string_view declaration = {}, std::string_view indent = {});
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void start(std::string_view name);
    void attribute(std::string_view name, std::string_view value);
    // An attribute escaped by escapeXmlAttribute: tab, line feed and carriage
    // return stay as they are, so a reader's attribute normalisation reads
    // each of them as a blank.
    void plainAttribute(std::string_view name, std::string_view value);
    void text(std::string_view text);
    // An attribute whose value the caller has already escaped, written as given.
    void escapedAttribute(std::string_view name, std::string_view escaped);
    // Markup or character data the caller has already escaped, written as
    // given (closing a start tag first when one is open).
    void raw(std::string_view text);
    void end();
    // Ends the element with an end tag even when it is empty.
    void fullEnd();
    // <name>text</name>, the end tag written even for an empty text.
    void element(std::string_view name, std::string_view text);

    // The output written since the last call (the open elements stay open).
    std::string take();
    // Closes every open element and returns the rest of the output.
    std::string finish();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// The text as well-formed XML character data needs it: invalid UTF-8
// sequences replaced by U+FFFD, characters XML 1.0 forbids left out.
std::string xmlCharacters(std::string_view text);

// The text escaped as the writer escapes character data (&, <, >, the double
// quote and carriage return), after xmlCharacters.
std::string escapeXmlText(std::string_view text);

// Appends escapeXmlText(text); text that needs no change (printable ASCII
// without &, <, > and the double quote, or tab and line feed) is copied
// as it is.
void appendXmlText(std::string& out, std::string_view text);

// The text for a double-quoted attribute value: after xmlCharacters, &, <, >
// and the double quote as entities; every other character is copied.
std::string escapeXmlAttribute(std::string_view text);

}  // namespace pole::platform
