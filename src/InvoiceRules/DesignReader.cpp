/*
 * Turns the XML text of an invoice template into a checked Design. readDesign parses the text,
 * checks the root's format and catalog, and hands each child element to its own reader, which
 * restricts the attributes and converts the values. These readers judge mainly form: spelling,
 * nesting and number syntax. Ranges and references between parts are mostly left to
 * Design::validate, which runs once the whole design is filled in. Faults found here go to fail(),
 * which does not return.
 */
#include "InvoiceRules/DesignXml.h"

#include "Configuration/Text.h"
#include "Platform/Failure.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pole::invoice {

namespace {

using rules::Branch;
using rules::Charge;
using rules::Design;
using rules::Layout;

// Well inside the range of a 32-bit integer, so the cast in readDesign keeps the value.
constexpr std::int64_t maxRevision = 1'000'000;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Optional "-", digits with an optional point (digits on at least one side),
// optional exponent; nothing else.
bool isMeasurementText(std::string_view text) {
    // i is the one read position, shared with the digits helper. "-1.5e3", ".5" and "5." pass;
    // "+5", "1e" and " 5" do not.
    std::size_t i = 0;
    // Moves past a run of digits and returns its length, which may be 0.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDecimalDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    // Refuses "-", "." and the empty text, which have no digit before the exponent.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Text left over, as in "12px", stops the scan before the end and makes the result false.
    return i == text.size();
}

std::int32_t readCapacity(const XmlElement& element) {
    const std::int64_t capacity = parseInteger(element.attribute("capacity"));
    // Checked at 64 bits, before the cast: 4294967297 would otherwise narrow to 1.
    if (capacity < 1 || capacity > 40) fail("Invalid row capacity.");
    return static_cast<std::int32_t>(capacity);
}

// Bindings keep their document order. Unknown or repeated keys are not noticed here but in
// validateBindings, which also needs the finished page size.
Layout readLayout(const XmlElement& element) {
    element.allowAttributes({"mode", "background", "width", "height", "rowTop", "rowHeight", "capacity", "totalTop"});
    Layout layout;
    layout.mode = element.attribute("mode");
    layout.background = element.attribute("background");
    layout.width = parseMeasurement(element.attribute("width"));
    layout.height = parseMeasurement(element.attribute("height"));
    layout.rowTop = parseMeasurement(element.attribute("rowTop"));
    layout.rowHeight = parseMeasurement(element.attribute("rowHeight"));
    layout.capacity = readCapacity(element);
    layout.totalTop = parseMeasurement(element.attribute("totalTop"));
    for (const XmlElement& child : element.children) {
        child.allowAttributes({"key", "x", "y", "w", "h", "font", "align"});
        if (child.name != "Binding" || !child.children.empty()) fail("Invalid layout binding.");
        rules::Binding binding;
        binding.key = child.attribute("key");
        binding.x = parseMeasurement(child.attribute("x"));
        binding.y = parseMeasurement(child.attribute("y"));
        binding.w = parseMeasurement(child.attribute("w"));
        binding.h = parseMeasurement(child.attribute("h"));
        binding.font = parseMeasurement(child.attribute("font"));
        binding.align = child.attribute("align");
        layout.bindings.push_back(std::move(binding));
    }
    return layout;
}

// The expression stays plain text here; validateVariables parses it later, when the names of the
// other variables are known.
rules::Variable readVariable(const XmlElement& element) {
    element.allowAttributes({"name", "expression"});
    if (!element.children.empty()) fail("Invalid variable definition.");
    rules::Variable variable;
    variable.name = element.attribute("name");
    variable.expression = element.attribute("expression");
    return variable;
}

// Reads one child of an item. The two flags belong to readItem and last through its loop, so a
// second Include or Exclude is refused here and a missing one there. Branch, Sum and
// PercentageItem may repeat and are kept in document order.
void readItemChild(const XmlElement& child, Charge& item, bool& haveInclude, bool& haveExclude) {
    requireNoText(child);
    if (child.name == "Include" || child.name == "Exclude") {
        // The single child is the root of the rule tree; several conditions have to be wrapped in
        // a group.
        if (!child.attributes.empty() || child.children.size() != 1) fail("Invalid item rule.");
        bool& seen = child.name == "Include" ? haveInclude : haveExclude;
        if (seen) fail("Duplicate item rule.");
        seen = true;
        (child.name == "Include" ? item.include : item.exclude) = readCondition(child.children.front());
    } else if (child.name == "Branch") {
        child.allowAttributes({"label", "expression"});
        if (child.children.size() != 1) fail("Branch needs one condition group.");
        Branch branch;
        branch.label = child.attribute("label");
        branch.condition = readCondition(child.children.front());
        branch.expression = child.attribute("expression");
        item.branches.push_back(std::move(branch));
    } else if (child.name == "Sum") {
        child.allowAttributes({"field"});
        if (!child.children.empty()) fail("Invalid sum field.");
        // Whether the field is numeric and listed once is checked in validateUnit, when the item's
        // reducer is "sum".
        item.sumFields.push_back(child.attribute("field"));
    } else if (child.name == "PercentageItem") {
        child.allowAttributes({"id"});
        if (!child.children.empty()) fail("Invalid percentage base item.");
        item.percentageItems.push_back(child.attribute("id"));
    } else {
        fail("Unknown item element.");
    }
}

Charge readItem(const XmlElement& element) {
    element.allowAttributes({"id", "description", "cents", "kind", "rateBps", "taxable", "percentageBase",
                             "showZero", "reducer", "expression"});
    // Attributes tested with this helper are optional. When one is absent the default in Charge
    // stays, such as "unit" for kind or 0 for rateBps.
    const auto has = [&](const char* name) { return element.attributes.contains(name); };
    Charge item;
    item.id = element.attribute("id");
    item.description = element.attribute("description");
    // Takes a negative number too; validateItems sets the price range for unit and fixed items.
    item.cents = parseInteger(element.attribute("cents"));
    if (has("kind")) item.kind = element.attribute("kind");
    if (has("rateBps")) item.rateBps = parseInteger(element.attribute("rateBps"));
    if (has("taxable")) item.taxable = parseBoolean(element.attribute("taxable"));
    if (has("percentageBase")) item.percentageBase = element.attribute("percentageBase");
    item.showZero = parseBoolean(element.attribute("showZero"));
    item.reducer = element.attribute("reducer");
    if (has("expression")) item.expression = element.attribute("expression");
    if (element.children.empty()) fail("Missing include/exclude rule.");
    bool haveInclude = false, haveExclude = false;
    for (const XmlElement& child : element.children) readItemChild(child, item, haveInclude, haveExclude);
    // Both rules have to be written out, even though Charge has defaults for them.
    if (!haveInclude || !haveExclude) fail("Missing include/exclude rule.");
    return item;
}

}  // namespace

Design readDesign(std::string_view xml) {
    const XmlElement root = parseXml(xml, maxDesignXmlBytes);
    root.allowAttributes({"format", "id", "label", "revision", "published", "catalog", "job", "from", "to"});
    // The format is read only from a root with the right name. Another root leaves it empty and
    // gets the message below.
    const std::string format = root.name == "NorvInvoice" ? root.attribute("format") : std::string();
    if (root.name != "NorvInvoice" || (format != "1" && format != "2" && format != "3") ||
        root.attribute("catalog") != "inspection-fields-1") {
        fail("Unsupported .norvinvoice format or field catalog.");
    }
    requireNoText(root);

    Design design;
    design.id = root.attribute("id");
    design.label = root.attribute("label");
    const std::int64_t revision = parseInteger(root.attribute("revision"));
    if (revision < 0 || revision > maxRevision) fail("Invalid invoice revision.");
    design.revision = static_cast<std::int32_t>(revision);
    design.published = parseBoolean(root.attribute("published"));
    design.job = root.attribute("job");
    design.from = root.attribute("from");
    design.to = root.attribute("to");

    bool haveLayout = false;
    for (const XmlElement& child : root.children) {
        requireNoText(child);
        // A second Layout fails this test, matches no other name and ends as an unknown element.
        if (child.name == "Layout" && !haveLayout) {
            design.layout = readLayout(child);
            haveLayout = true;
        } else if (child.name == "Variable") {
            design.variables.push_back(readVariable(child));
        } else if (child.name == "Item") {
            // Document order matters: a percentage item may refer only to items that come before
            // it.
            design.items.push_back(readItem(child));
        } else {
            fail("Unknown invoice design element.");
        }
    }
    if (!haveLayout) fail("Missing invoice layout.");
    // Has to come last, because its checks compare parts with each other, such as bindings with
    // the page and formulas with the variable names.
    design.validate();
    return design;
}

// Calls itself for the children, so a whole rule tree is read from its root. Groups and leaves are
// read alike, and op is stored without being checked here.
rules::Condition readCondition(const XmlElement& element) {
    element.allowAttributes({"op", "field", "value"});
    if (element.name != "Condition" || !trim(element.text).empty()) fail("Invalid rule condition.");
    rules::Condition condition;
    condition.op = element.attribute("op");
    condition.field = element.attribute("field");
    condition.value = element.attribute("value");
    for (const XmlElement& child : element.children) condition.children.push_back(readCondition(child));
    return condition;
}

// Trimming lets the line breaks and indentation between elements through; other text is refused.
void requireNoText(const XmlElement& element) {
    if (!trim(element.text).empty()) fail("Unexpected invoice text.");
}

std::int64_t parseInteger(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12.5" leaves stop at the point
    // and fails. A number too large for 64 bits sets error instead. Leading blanks and "+" are
    // refused as well.
    if (text.empty() || error != std::errc() || stop != end) fail("Invalid invoice integer.");
    return value;
}

// Accepts these two spellings only; "True" and "1" fail.
bool parseBoolean(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    fail("Invalid invoice boolean.");
}

double parseMeasurement(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // The syntax check comes first because from_chars by itself also accepts words such as "inf"
    // and "nan".
    if (!isMeasurementText(text)) fail("Invalid layout measurement.");
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Correct syntax can still be out of range: "1e999" passes the check above and is refused
    // here.
    if (error != std::errc() || stop != end || !std::isfinite(value)) fail("Invalid layout measurement.");
    return value;
}

}  // namespace pole::invoice
