/*
 * Turns an invoice design into one XML text. writeDesign validates the design, then walks it top
 * down: root attributes, layout, variables, and items with their condition trees. The small
 * helpers each put one attribute on the element opened last, so an element's attributes must be
 * written before its first child starts. Text values pass refuseControlCharacters on the way and
 * the finished text is measured at the end, so the caller gets a complete document or an
 * exception.
 */
#include "InvoiceRules/DesignXml.h"

#include "Platform/XmlWriter.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole::invoice {

namespace {

using platform::XmlWriter;
using rules::Design;

// Fixed notation with six decimals and a full stop, whatever the C locale.
std::string measurement(double value) { return fmt::format("{:.6f}", value); }

// Tab, line feed and carriage return stay in the value: the reader's
// attribute normalisation turns them into blanks, which formulas read alike.
void textElement(XmlWriter& out, std::string_view name, std::string_view value) {
    // XML 1.0 cannot carry these bytes even as character references, so the write stops here with
    // an exception.
    refuseControlCharacters(value);
    out.plainAttribute(name, value);
}

void number(XmlWriter& out, std::string_view name, std::int64_t value) {
    out.plainAttribute(name, fmt::format("{}", value));
}

void flag(XmlWriter& out, std::string_view name, bool value) { out.plainAttribute(name, value ? "true" : "false"); }

// Digits past the sixth decimal are rounded away: 0.1234567 is written as 0.123457.
void size(XmlWriter& out, std::string_view name, double value) { out.plainAttribute(name, measurement(value)); }

// Writes the condition and then its children in order, depth first, so the XML nests as the design
// does. The three attributes are written even when the condition has children.
void writeCondition(XmlWriter& out, const rules::Condition& condition) {
    out.start("Condition");
    textElement(out, "op", condition.op);
    textElement(out, "field", condition.field);
    textElement(out, "value", condition.value);
    for (const rules::Condition& child : condition.children) writeCondition(out, child);
    out.fullEnd();
}

void writeLayout(XmlWriter& out, const rules::Layout& layout) {
    out.start("Layout");
    textElement(out, "mode", layout.mode);
    textElement(out, "background", layout.background);
    size(out, "width", layout.width);
    size(out, "height", layout.height);
    size(out, "rowTop", layout.rowTop);
    size(out, "rowHeight", layout.rowHeight);
    number(out, "capacity", layout.capacity);
    size(out, "totalTop", layout.totalTop);
    // Bindings are child elements, so they start only after the last Layout attribute. They hold
    // attributes alone and close with end; elements that may hold children close with fullEnd.
    for (const rules::Binding& binding : layout.bindings) {
        out.start("Binding");
        textElement(out, "key", binding.key);
        size(out, "x", binding.x);
        size(out, "y", binding.y);
        size(out, "w", binding.w);
        size(out, "h", binding.h);
        size(out, "font", binding.font);
        textElement(out, "align", binding.align);
        out.end();
    }
    out.fullEnd();
}

void writeItem(XmlWriter& out, const rules::Charge& item) {
    out.start("Item");
    textElement(out, "id", item.id);
    textElement(out, "description", item.description);
    number(out, "cents", item.cents);
    textElement(out, "kind", item.kind);
    number(out, "rateBps", item.rateBps);
    flag(out, "taxable", item.taxable);
    textElement(out, "percentageBase", item.percentageBase);
    flag(out, "showZero", item.showZero);
    textElement(out, "reducer", item.reducer);
    textElement(out, "expression", item.expression);
    // Both wrappers are written for each item. Their names are what tells the two conditions
    // apart, since each holds a plain Condition element.
    out.start("Include");
    writeCondition(out, item.include);
    out.fullEnd();
    out.start("Exclude");
    writeCondition(out, item.exclude);
    out.fullEnd();
    // The three lists become repeated child elements in vector order; an empty list writes
    // nothing.
    for (const std::string& id : item.percentageItems) {
        out.start("PercentageItem");
        textElement(out, "id", id);
        out.end();
    }
    for (const std::string& field : item.sumFields) {
        out.start("Sum");
        textElement(out, "field", field);
        out.end();
    }
    for (const rules::Branch& branch : item.branches) {
        out.start("Branch");
        textElement(out, "label", branch.label);
        textElement(out, "expression", branch.expression);
        writeCondition(out, branch.condition);
        out.fullEnd();
    }
    out.fullEnd();
}

}  // namespace

std::string writeDesign(const Design& design) {
    // Runs before any output, so an invalid design throws without a text being built.
    design.validate();
    XmlWriter out(R"(<?xml version="1.0" encoding="utf-8"?>)");
    out.start("NorvInvoice");
    // Elements or attributes changed below must still be readable as format 3, or take a new
    // number that readDesign knows.
    number(out, "format", 3);
    textElement(out, "id", design.id);
    textElement(out, "label", design.label);
    number(out, "revision", design.revision);
    flag(out, "published", design.published);
    textElement(out, "catalog", "inspection-fields-1");
    textElement(out, "job", design.job);
    textElement(out, "from", design.from);
    textElement(out, "to", design.to);
    writeLayout(out, design.layout);
    for (const rules::Variable& variable : design.variables) {
        out.start("Variable");
        textElement(out, "name", variable.name);
        textElement(out, "expression", variable.expression);
        out.end();
    }
    for (const rules::Charge& item : design.items) writeItem(out, item);
    out.fullEnd();
    // One continuous text: no line break after the root.
    std::string document = out.take();
    // The size is known only once everything is written. Exactly 2097152 bytes still pass.
    if (document.size() > maxDesignXmlBytes) throw std::runtime_error("Invoice design exceeds 2 MB; simplify its rules.");
    return document;
}

void refuseControlCharacters(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without this cast,
        // compare below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D) {
            throw std::runtime_error("Invalid XML control character.");
        }
    }
}

std::string escapeXml(std::string_view text) {
    refuseControlCharacters(text);
    return platform::escapeXmlAttribute(text);
}

}  // namespace pole::invoice
