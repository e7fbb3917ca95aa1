/*
 * Turns one calculated invoice line into readable text: its title, quantity and amount, its rules
 * and formula, and a block for each record shown. The line's contributions lead by index to the
 * source records, whose field values are listed under their catalogue labels. It only reads the
 * calculation and works nothing out again.
 */
#include "Invoice/designer/ItemExplanation.h"

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/RuleMatching.h"

namespace pole::invoice {

namespace {

// The order of the tests is the precedence: missing data hides the other flags, and a record both
// included and excluded reads "Excluded".
std::string status(const Contribution& contribution) {
    if (contribution.unresolved) return "Missing rule data";
    if (contribution.excluded) return "Excluded";
    if (contribution.included) return "Included";
    return "No match";
}

std::string valueText(const rules::FieldView& value) {
    // An absent value gets a marker, so it differs from one that is present but blank. Values with
    // members are joined with commas instead of using their text.
    if (!value.present()) return "(missing)";
    if (value.members().empty()) return std::string(value.text());
    std::string joined;
    for (const std::string_view member : value.members()) {
        if (!joined.empty()) joined += ", ";
        joined += member;
    }
    return joined;
}

std::string valuesText(const rules::Source& source) {
    std::string text;
    if (!source.uuid.empty()) text += "UUID: " + source.uuid + "\n";
    for (const auto& [key, value] : source.values) {
        text += rules::findField(key).label + ": " + valueText(value) + "\n";
    }
    return text;
}

}  // namespace

ItemExplanation explainLine(const Calculation& calculation, std::size_t index) {
    // An index past the last line throws std::out_of_range, as does a bad source index below.
    const Line& line = calculation.lines.at(index);
    const rules::Charge& item = line.item;
    ItemExplanation explanation;
    explanation.title = item.description;
    explanation.quantity =
        "Quantity " + quantityText(line.quantity, line.quantityScale) + " - " + moneyText(line.amount);
    explanation.rules = "Include: " + ruleSummary(item.include) + "\nExclude: " + ruleSummary(item.exclude);
    if (!item.expression.empty()) explanation.formula = "Quantity formula: " + item.expression;
    // Only the details are cut short; quantity and amount come from the line itself. The notice
    // spells out 200, so it has to change together with the limit.
    if (line.contributions.size() > maxExplainedRecords) {
        explanation.notice =
            "Showing the first 200 record details. Calculations and stored evidence include all records.";
    }
    const std::size_t shown = std::min(line.contributions.size(), maxExplainedRecords);
    explanation.records.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const Contribution& contribution = line.contributions[i];
        const rules::Source& source = calculation.sources.at(contribution.source);
        // An aggregate formula gives one quantity for all records together, so a single record has
        // no units to show. Otherwise its units use the line's scale.
        const std::string detail = item.reducer == "formula"
                                       ? " - Input to aggregate formula"
                                       : " - Units " + quantityText(contribution.quantity, line.quantityScale);
        explanation.records.push_back({"Record " + std::to_string(source.id) + " - Pole " + source.pole + "\n" +
                                           status(contribution) + detail,
                                       valuesText(source)});
    }
    return explanation;
}

}  // namespace pole::invoice
