#include "InvoiceRules/DesignXml.h"

#include "Platform/XmlWriter.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole::invoice {

namespace {

using platform::XmlWriter;
using rules::Design;

void refuseControlCharacters(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D) {
            throw std::runtime_error("Invalid XML control character.");
        }
    }
}

// Fixed notation with six decimals and a full stop, whatever the C locale.
std::string measurement(double value) { return fmt::format("{:.6f}", value); }

// Tab, line feed and carriage return stay in the value: the reader's
// attribute normalisation turns them into blanks, which formulas read alike.
void text(XmlWriter& out, std::string_view name, std::string_view value) {
    refuseControlCharacters(value);
    out.plainAttribute(name, value);
}

void number(XmlWriter& out, std::string_view name, std::int64_t value) {
    out.plainAttribute(name, fmt::format("{}", value));
}

void flag(XmlWriter& out, std::string_view name, bool value) { out.plainAttribute(name, value ? "true" : "false"); }

void size(XmlWriter& out, std::string_view name, double value) { out.plainAttribute(name, measurement(value)); }

void writeCondition(XmlWriter& out, const rules::Condition& condition) {
    out.start("Condition");
    text(out, "op", condition.op);
    text(out, "field", condition.field);
    text(out, "value", condition.value);
    for (const rules::Condition& child : condition.children) writeCondition(out, child);
    out.fullEnd();
}

void writeLayout(XmlWriter& out, const rules::Layout& layout) {
    out.start("Layout");
    text(out, "mode", layout.mode);
    text(out, "background", layout.background);
    size(out, "width", layout.width);
    size(out, "height", layout.height);
    size(out, "rowTop", layout.rowTop);
    size(out, "rowHeight", layout.rowHeight);
    number(out, "capacity", layout.capacity);
    size(out, "totalTop", layout.totalTop);
    for (const rules::Binding& binding : layout.bindings) {
        out.start("Binding");
        text(out, "key", binding.key);
        size(out, "x", binding.x);
        size(out, "y", binding.y);
        size(out, "w", binding.w);
        size(out, "h", binding.h);
        size(out, "font", binding.font);
        text(out, "align", binding.align);
        out.end();
    }
    out.fullEnd();
}

void writeItem(XmlWriter& out, const rules::Charge& item) {
    out.start("Item");
    text(out, "id", item.id);
    text(out, "description", item.description);
    number(out, "cents", item.cents);
    text(out, "kind", item.kind);
    number(out, "rateBps", item.rateBps);
    flag(out, "taxable", item.taxable);
    text(out, "percentageBase", item.percentageBase);
    flag(out, "showZero", item.showZero);
    text(out, "reducer", item.reducer);
    text(out, "expression", item.expression);
    out.start("Include");
    writeCondition(out, item.include);
    out.fullEnd();
    out.start("Exclude");
    writeCondition(out, item.exclude);
    out.fullEnd();
    for (const std::string& id : item.percentageItems) {
        out.start("PercentageItem");
        text(out, "id", id);
        out.end();
    }
    for (const std::string& field : item.sumFields) {
        out.start("Sum");
        text(out, "field", field);
        out.end();
    }
    for (const rules::Branch& branch : item.branches) {
        out.start("Branch");
        text(out, "label", branch.label);
        text(out, "expression", branch.expression);
        writeCondition(out, branch.condition);
        out.fullEnd();
    }
    out.fullEnd();
}

}  // namespace

std::string writeDesign(const Design& design) {
    design.validate();
    XmlWriter out(R"(<?xml version="1.0" encoding="utf-8"?>)");
    out.start("NorvInvoice");
    number(out, "format", 3);
    text(out, "id", design.id);
    text(out, "label", design.label);
    number(out, "revision", design.revision);
    flag(out, "published", design.published);
    text(out, "catalog", "inspection-fields-1");
    text(out, "job", design.job);
    text(out, "from", design.from);
    text(out, "to", design.to);
    writeLayout(out, design.layout);
    for (const rules::Variable& variable : design.variables) {
        out.start("Variable");
        text(out, "name", variable.name);
        text(out, "expression", variable.expression);
        out.end();
    }
    for (const rules::Charge& item : design.items) writeItem(out, item);
    out.fullEnd();
    // One continuous text: no line break after the root.
    std::string document = out.take();
    if (document.size() > maxDesignXmlBytes) throw std::runtime_error("Invoice design exceeds 2 MB; simplify its rules.");
    return document;
}

std::string writeCondition(const rules::Condition& condition) {
    XmlWriter out;
    writeCondition(out, condition);
    return out.take();
}

std::string textAttribute(std::string_view name, std::string_view value) {
    return fmt::format(" {}=\"{}\"", name, escapeXml(value));
}

std::string intAttribute(std::string_view name, std::int32_t value) {
    return textAttribute(name, fmt::format("{}", value));
}

std::string int64Attribute(std::string_view name, std::int64_t value) {
    return textAttribute(name, fmt::format("{}", value));
}

std::string doubleAttribute(std::string_view name, double value) { return textAttribute(name, measurement(value)); }

std::string escapeXml(std::string_view text) {
    refuseControlCharacters(text);
    return platform::escapeXmlAttribute(text);
}

}  // namespace pole::invoice
