#include "Invoice/rules/DesignXml.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole::invoice {

namespace {

using rules::Design;

std::string boolAttribute(std::string_view name, bool value) {
    return textAttribute(name, value ? "true" : "false");
}

void writeLayout(const rules::Layout& layout, std::string& out) {
    out += "<Layout";
    out += textAttribute("mode", layout.mode);
    out += textAttribute("background", layout.background);
    out += doubleAttribute("width", layout.width);
    out += doubleAttribute("height", layout.height);
    out += doubleAttribute("rowTop", layout.rowTop);
    out += doubleAttribute("rowHeight", layout.rowHeight);
    out += intAttribute("capacity", layout.capacity);
    out += doubleAttribute("totalTop", layout.totalTop);
    out += '>';
    for (const rules::Binding& binding : layout.bindings) {
        out += "<Binding";
        out += textAttribute("key", binding.key);
        out += doubleAttribute("x", binding.x);
        out += doubleAttribute("y", binding.y);
        out += doubleAttribute("w", binding.w);
        out += doubleAttribute("h", binding.h);
        out += doubleAttribute("font", binding.font);
        out += textAttribute("align", binding.align);
        out += "/>";
    }
    out += "</Layout>";
}

void writeItem(const rules::Charge& item, std::string& out) {
    out += "<Item";
    out += textAttribute("id", item.id);
    out += textAttribute("description", item.description);
    out += int64Attribute("cents", item.cents);
    out += textAttribute("kind", item.kind);
    out += int64Attribute("rateBps", item.rateBps);
    out += boolAttribute("taxable", item.taxable);
    out += textAttribute("percentageBase", item.percentageBase);
    out += boolAttribute("showZero", item.showZero);
    out += textAttribute("reducer", item.reducer);
    out += textAttribute("expression", item.expression);
    out += '>';
    out += "<Include>" + writeCondition(item.include) + "</Include>";
    out += "<Exclude>" + writeCondition(item.exclude) + "</Exclude>";
    for (const std::string& id : item.percentageItems) out += "<PercentageItem" + textAttribute("id", id) + "/>";
    for (const std::string& field : item.sumFields) out += "<Sum" + textAttribute("field", field) + "/>";
    for (const rules::Branch& branch : item.branches) {
        out += "<Branch" + textAttribute("label", branch.label) + textAttribute("expression", branch.expression) + ">";
        out += writeCondition(branch.condition);
        out += "</Branch>";
    }
    out += "</Item>";
}

}  // namespace

std::string writeDesign(const Design& design) {
    design.validate();
    std::string out = R"(<?xml version="1.0" encoding="utf-8"?>)";
    out += "<NorvInvoice";
    out += intAttribute("format", 3);
    out += textAttribute("id", design.id);
    out += textAttribute("label", design.label);
    out += intAttribute("revision", design.revision);
    out += boolAttribute("published", design.published);
    out += textAttribute("catalog", "inspection-fields-1");
    out += textAttribute("job", design.job);
    out += textAttribute("from", design.from);
    out += textAttribute("to", design.to);
    out += '>';
    writeLayout(design.layout, out);
    for (const rules::Variable& variable : design.variables) {
        out += "<Variable" + textAttribute("name", variable.name) + textAttribute("expression", variable.expression) +
               "/>";
    }
    for (const rules::Charge& item : design.items) writeItem(item, out);
    out += "</NorvInvoice>";
    if (out.size() > maxDesignXmlBytes) throw std::runtime_error("Invoice design exceeds 2 MB; simplify its rules.");
    return out;
}

std::string writeCondition(const rules::Condition& condition) {
    std::string out = "<Condition" + textAttribute("op", condition.op) + textAttribute("field", condition.field) +
                      textAttribute("value", condition.value) + ">";
    for (const rules::Condition& child : condition.children) out += writeCondition(child);
    out += "</Condition>";
    return out;
}

std::string textAttribute(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(name.size() + value.size() + 4);
    out += ' ';
    out += name;
    out += "=\"";
    out += escapeXml(value);
    out += '"';
    return out;
}

std::string intAttribute(std::string_view name, std::int32_t value) {
    return textAttribute(name, fmt::format("{}", value));
}

std::string int64Attribute(std::string_view name, std::int64_t value) {
    return textAttribute(name, fmt::format("{}", value));
}

// Fixed notation with six decimals and a full stop, whatever the C locale.
std::string doubleAttribute(std::string_view name, double value) {
    return textAttribute(name, fmt::format("{:.6f}", value));
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D) {
            throw std::runtime_error("Invalid XML control character.");
        }
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace pole::invoice
