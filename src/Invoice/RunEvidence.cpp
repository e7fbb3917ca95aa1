/*
 * Turns a calculation into one XML text, and decides whether two calculations would give the same
 * text without building either. The writing half sends header, design, sources and lines through a
 * single XmlWriter and moves each finished piece into the result under a byte limit. The comparing
 * half walks the same parts and stops at the first difference. The two belong together: a value
 * written by one has to be compared by the other, or equality no longer means equal bytes.
 */
#include "Invoice/RunEvidence.h"

#include "Configuration/Text.h"
#include "InvoiceRules/DesignXml.h"
#include "Platform/XmlWriter.h"

#include <fmt/format.h>

#include <limits>

namespace pole::invoice {

namespace {

using platform::XmlWriter;

// Every value goes through escapeXml, which refuses control bytes instead of
// dropping them, so two different texts never give one evidence.
void text(XmlWriter& out, std::string_view name, std::string_view value) {
    out.escapedAttribute(name, escapeXml(value));
}

void number(XmlWriter& out, std::string_view name, std::int64_t value) {
    out.escapedAttribute(name, fmt::format("{}", value));
}

void flag(XmlWriter& out, std::string_view name, bool value) {
    out.escapedAttribute(name, value ? "true" : "false");
}

void writeSource(XmlWriter& out, const rules::Source& source) {
    out.start("Source");
    number(out, "id", source.id);
    text(out, "uuid", source.uuid);
    text(out, "pole", source.pole);
    for (const auto& [field, value] : source.values) {
        out.start("Value");
        text(out, "field", field);
        // Written beside the text, so that a value which is not present stays distinct from a
        // present one with the same text.
        flag(out, "present", value.present());
        text(out, "text", value.text());
        for (const std::string_view member : value.members()) {
            out.start("Member");
            text(out, "value", member);
            out.end();
        }
        out.fullEnd();
    }
    out.fullEnd();
}

void writeLine(XmlWriter& out, const Line& line) {
    out.start("Line");
    text(out, "id", line.item.id);
    number(out, "quantity", line.quantity);
    number(out, "amount", line.amount);
    number(out, "quantityScale", line.quantityScale);
    number(out, "basisCents", line.basisCents);
    for (const Contribution& contribution : line.contributions) {
        out.start("Contribution");
        out.escapedAttribute("source", fmt::format("{}", contribution.source));
        flag(out, "included", contribution.included);
        flag(out, "excluded", contribution.excluded);
        flag(out, "unresolved", contribution.unresolved);
        number(out, "quantity", contribution.quantity);
        out.end();
    }
    out.fullEnd();
}

// Equal texts, of which the first must be one the evidence can hold.
bool sameText(std::string_view a, std::string_view b) {
    if (a != b) return false;
    // Reached only for equal texts, so checking `a` covers `b` as well. Texts that differ give
    // false first, even when one holds a control byte.
    refuseControlCharacters(a);
    return true;
}

bool sameCustomer(const config::Customer& a, const config::Customer& b) {
    // An absent second address line counts as an empty one, because invoiceRunXmlWithin writes
    // both as an empty address2.
    return sameText(a.name, b.name) && sameText(a.addressLine1, b.addressLine1) &&
           sameText(a.addressLine2.value_or(std::string()), b.addressLine2.value_or(std::string())) &&
           sameText(a.city, b.city) && sameText(a.state, b.state) && sameText(a.zipCode, b.zipCode);
}

// What writeSource writes of each.
bool sameSource(const rules::Source& a, const rules::Source& b) {
    // The counts have to agree before the walk below, which advances `other` without testing for
    // its end.
    if (a.id != b.id || !sameText(a.uuid, b.uuid) || !sameText(a.pole, b.pole) || a.values.size() != b.values.size())
        return false;
    auto other = b.values.begin();
    for (const auto& [field, value] : a.values) {
        const auto& [otherField, otherValue] = *other++;
        if (field != otherField || value.present() != otherValue.present() ||
            !sameText(value.text(), otherValue.text()))
            return false;
        const rules::FieldView::Members members = value.members();
        const rules::FieldView::Members otherMembers = otherValue.members();
        auto otherMember = otherMembers.begin();
        for (const std::string_view member : members)
            if (otherMember == otherMembers.end() || !sameText(member, *otherMember++)) return false;
        // Catches further members of `b`: with two against three, the loop passes both pairs and
        // the third is found here.
        if (otherMember != otherMembers.end()) return false;
    }
    return true;
}

// What writeLine writes of each.
bool sameLine(const Line& a, const Line& b) {
    if (!sameText(a.item.id, b.item.id) || a.quantity != b.quantity || a.amount != b.amount ||
        a.quantityScale != b.quantityScale || a.basisCents != b.basisCents)
        return false;
    return a.contributions == b.contributions;
}

}  // namespace

bool sameRunEvidence(const Calculation& a, const Calculation& b) {
    // Date and design are compared in the form in which they are written, so a difference that the
    // written form does not show does not count.
    if (!sameText(a.number, b.number) || formatDate(a.date) != formatDate(b.date) || a.total != b.total ||
        !sameCustomer(a.customer, b.customer) || writeDesign(a.design) != writeDesign(b.design))
        return false;
    // Checked first, since both loops index `b` by the size of `a`.
    if (a.sources.size() != b.sources.size() || a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.sources.size(); ++i)
        if (!sameSource(a.sources[i], b.sources[i])) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (!sameLine(a.lines[i], b.lines[i])) return false;
    return true;
}

std::optional<std::string> invoiceRunXmlWithin(const Calculation& calculation, std::size_t limit) {
    const config::Customer& customer = calculation.customer;
    XmlWriter out;
    std::string evidence;
    // Room for the limit at once: pages never written are never resident,
    // and growing by copies would hold the text twice near the limit.
    if (limit != std::numeric_limits<std::size_t>::max()) evidence.reserve(limit);
    // Taken a record or line at a time, so the writer never holds the text.
    const auto keep = [&] {
        const std::string piece = out.take();
        // `evidence` never grows past `limit`, so the subtraction cannot wrap below zero. With a
        // limit of 100 and 90 bytes held, a piece of 10 still fits and one of 11 is refused.
        if (piece.size() > limit - evidence.size()) return false;
        evidence += piece;
        return true;
    };
    out.start("InvoiceRun");
    // The same for every calculation, so sameRunEvidence has nothing to compare for it.
    number(out, "format", 2);
    text(out, "number", calculation.number);
    text(out, "date", formatDate(calculation.date));
    number(out, "total", calculation.total);
    text(out, "customer", customer.name);
    text(out, "address1", customer.addressLine1);
    text(out, "address2", customer.addressLine2.value_or(std::string()));
    text(out, "city", customer.city);
    text(out, "state", customer.state);
    text(out, "zip", customer.zipCode);
    out.start("Design");
    // The design's own XML goes in as escaped text, not as nested elements; escapeXml has already
    // done the escaping, so it is handed to raw.
    out.raw(escapeXml(writeDesign(calculation.design)));
    out.fullEnd();
    if (!keep()) return std::nullopt;
    for (const rules::Source& source : calculation.sources) {
        writeSource(out, source);
        if (!keep()) return std::nullopt;
    }
    for (const Line& line : calculation.lines) {
        writeLine(out, line);
        if (!keep()) return std::nullopt;
    }
    // The closing tag counts towards the limit too, so a run whose last line just fitted can still
    // give nothing.
    out.fullEnd();
    // take(), not finish(): the text ends with the root's end tag.
    if (!keep()) return std::nullopt;
    return evidence;
}

}  // namespace pole::invoice
