/*
 * Builds the default style of an exported point layer as two XML documents, one for QGIS and one
 * in SLD, that draw rejected and dangerous poles red and the others black. A single choice drives
 * both: if the table exports the disposition field, the filters test that column, otherwise they
 * list the ids of matching records taken at export time. The QGIS document also describes the
 * attribute form, with one tab for ordinary fields and a further tab with a live preview for each
 * image field. XML elements are nested by pairing start and end calls on one writer, so their
 * order and balance decide the structure.
 */
#include "Reports/GeoPackageStyle.h"

#include "Platform/XmlWriter.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace pole::exports {
namespace {

using platform::XmlWriter;

// The records drawn red when the table has no disposition column.
std::vector<std::int64_t> rejectedIds(const ExportTable& table) {
    std::vector<std::int64_t> ids;
    for (const Inspection& record : table.inspections) {
        const std::string disposition = inspectionFieldText(record, "disposition");
        if (disposition == "REJECT" || disposition == "DANGER") ids.push_back(record.id);
    }
    return ids;
}

// The column form is evaluated by QGIS on the stored value, so editing a disposition later changes
// the dot's colour, while the id form stays as it was at export. The coalesce turns a NULL
// disposition into an empty string, which makes the test false instead of NULL.
std::string qmlFilter(bool byColumn, const std::vector<std::int64_t>& ids) {
    if (byColumn) return R"(coalesce(upper(trim("disposition")), '') IN ('REJECT','DANGER'))";
    // An empty list would give "$id IN ()", which is not a valid expression, so a constant takes
    // its place. Ids 4 and 9 give "$id IN (4,9)", which picks the right poles only if the feature
    // ids equal the record ids.
    if (ids.empty()) return "FALSE";
    return fmt::format("$id IN ({})", fmt::join(ids, ","));
}

void writeEqual(XmlWriter& out, std::string_view property, std::string_view literal) {
    out.start("ogc:PropertyIsEqualTo");
    out.element("ogc:PropertyName", property);
    out.element("ogc:Literal", literal);
    out.end();
}

void writeSldFilter(XmlWriter& out, bool byColumn, const std::vector<std::int64_t>& ids,
                    const std::string& featureIdName) {
    if (byColumn) {
        out.start("ogc:Or");
        writeEqual(out, "disposition", "REJECT");
        writeEqual(out, "disposition", "DANGER");
        out.end();
        return;
    }
    // With nothing to draw red, the rule still needs a filter: one without a filter would match
    // every pole. Comparing 1 with 0 is never true.
    if (ids.empty()) {
        out.start("ogc:PropertyIsEqualTo");
        out.element("ogc:Literal", "1");
        out.element("ogc:Literal", "0");
        out.end();
        return;
    }
    // The OGC Or operator takes at least two operands, so a single id is written as a bare
    // comparison.
    if (ids.size() > 1) out.start("ogc:Or");
    for (const std::int64_t id : ids) writeEqual(out, featureIdName, fmt::format("{}", id));
    if (ids.size() > 1) out.end();
}

void writeOption(XmlWriter& out, std::string_view name, std::string_view value) {
    out.start("Option");
    out.attribute("name", name);
    out.attribute("type", "QString");
    out.attribute("value", value);
    out.end();
}

// The name is what a rule's symbol attribute refers to, so the names given here must agree with
// those in the rules.
void writeMarkerSymbol(XmlWriter& out, std::string_view name, bool red) {
    out.start("symbol");
    out.attribute("type", "marker");
    out.attribute("name", name);
    out.attribute("alpha", "1");
    out.start("layer");
    out.attribute("class", "SimpleMarker");
    out.attribute("enabled", "1");
    out.attribute("pass", "0");
    out.start("Option");
    out.attribute("type", "Map");
    writeOption(out, "name", "circle");
    writeOption(out, "color", red ? "255,0,0,255" : "0,0,0,255");
    writeOption(out, "outline_style", "no");
    writeOption(out, "size", "2.4");
    writeOption(out, "size_unit", "MM");
    out.end();
    out.end();
    out.end();
}

// The index is the field's position in the whole of table.fields, the same number its alias
// carries, not its position within the tab.
void writeEditorField(XmlWriter& out, const ExportField& field, std::size_t index) {
    out.start("attributeEditorField");
    out.attribute("name", field.source);
    out.attribute("index", fmt::format("{}", index));
    out.attribute("showLabel", "1");
    out.end();
}

// Opens a tab of the attribute form.
void startTab(XmlWriter& out, std::string_view name) {
    out.start("attributeEditorContainer");
    out.attribute("name", name);
    out.attribute("type", "Tab");
    out.attribute("groupBox", "0");
    out.attribute("columnCount", "1");
    out.attribute("showLabel", "1");
}

void writeSldStyle(XmlWriter& out, std::string_view colour) {
    out.start("PointSymbolizer");
    out.start("Graphic");
    out.start("Mark");
    out.element("WellKnownName", "circle");
    out.start("Fill");
    out.start("CssParameter");
    out.attribute("name", "fill");
    out.text(colour);
    out.end();
    out.end();
    out.end();
    // The three ends before this close CssParameter, Fill and Mark, so Size becomes a child of
    // Graphic beside the Mark.
    out.element("Size", "7");
    out.end();
    out.end();
}

constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Elements opened here are closed here too, including those opened by startTab, which leaves its
// container open so that fields can be added to it.
std::string qmlDocument(const ExportTable& table, bool byColumn, const std::vector<std::int64_t>& ids) {
    XmlWriter out(declaration);
    out.start("qgis");
    out.attribute("version", "3.34.0");
    out.attribute("styleCategories", "AllStyleCategories");
    out.start("renderer-v2");
    out.attribute("type", "RuleRenderer");
    out.attribute("symbollevels", "0");
    out.start("rules");
    // The first rule uses symbol 1, the red one. ELSE catches the features no other rule matched,
    // so the two rules together cover every pole.
    const std::pair<std::string, std::string> rules[] = {{"1", qmlFilter(byColumn, ids)}, {"0", "ELSE"}};
    for (const auto& [symbol, filter] : rules) {
        out.start("rule");
        out.attribute("symbol", symbol);
        out.attribute("filter", filter);
        out.attribute("label", symbol == "1" ? "REJECT / DANGER" : "Other poles");
        out.end();
    }
    out.end();
    out.start("symbols");
    writeMarkerSymbol(out, "0", false);
    writeMarkerSymbol(out, "1", true);
    out.end();
    out.end();
    out.start("fieldConfiguration");
    for (const ExportField& field : table.fields) {
        out.start("field");
        out.attribute("name", field.source);
        out.start("editWidget");
        out.attribute("type", isImageSource(field.source) ? "Binary" : "TextEdit");
        out.start("config");
        out.start("Option");
        out.end();
        out.end();
        out.end();
        out.end();
    }
    out.end();
    out.start("aliases");
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        out.start("alias");
        // The alias ties the source name, by which the style addresses the field, to the column
        // heading shown to the user.
        out.attribute("field", table.fields[i].source);
        out.attribute("index", fmt::format("{}", i));
        out.attribute("name", table.fields[i].column);
        out.end();
    }
    out.end();
    out.element("editorlayout", "tablayout");
    out.start("attributeEditorForm");
    startTab(out, "Inspection");
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        // Skipped image fields still count: with an image at position 1, the field after it keeps
        // index 2.
        if (!isImageSource(table.fields[i].source)) writeEditorField(out, table.fields[i], i);
    }
    out.end();
    // Each image field gets a tab titled with its heading, with the preview first and the field's
    // own editor below it.
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const ExportField& field = table.fields[i];
        if (!isImageSource(field.source)) continue;
        startTab(out, field.column);
        out.start("attributeEditorQmlElement");
        out.attribute("name", "Image preview");
        out.attribute("showLabel", "0");
        out.text(qmlImagePreview(field));
        out.end();
        writeEditorField(out, field, i);
        out.end();
    }
    out.end();
    out.element("layerGeometryType", "0");
    out.end();
    return out.take();
}

// SLD has no counterpart to the $id of QGIS expressions, so the id filter compares the property
// named by featureIdName instead.
std::string sldDocument(const ExportTable& table, bool byColumn, const std::vector<std::int64_t>& ids,
                        const std::string& featureIdName) {
    XmlWriter out(declaration);
    out.start("StyledLayerDescriptor");
    out.attribute("version", "1.0.0");
    out.attribute("xmlns", "http://www.opengis.net/sld");
    out.attribute("xmlns:ogc", "http://www.opengis.net/ogc");
    out.start("NamedLayer");
    out.element("Name", table.name);
    out.start("UserStyle");
    out.element("Name", "DWKS NORV");
    out.start("FeatureTypeStyle");
    out.start("Rule");
    out.element("Name", "REJECT / DANGER");
    out.start("ogc:Filter");
    writeSldFilter(out, byColumn, ids, featureIdName);
    out.end();
    writeSldStyle(out, "#ff0000");
    out.end();
    out.start("Rule");
    out.element("Name", "Other poles");
    // An empty ElseFilter applies the rule to features that no other rule in this FeatureTypeStyle
    // accepted.
    out.start("ElseFilter");
    out.end();
    writeSldStyle(out, "#000000");
    out.end();
    out.end();
    out.end();
    out.end();
    out.end();
    return out.take();
}

}  // namespace

// Looks at the source, not the heading, so a column shown under another title still counts.
bool hasDispositionColumn(const std::vector<ExportField>& fields) {
    for (const ExportField& field : fields) {
        if (field.source == "disposition") return true;
    }
    return false;
}

// The program asks QGIS to evaluate an expression for the current feature and receives the image
// as base64 text. The first characters of that text select the MIME type, with BMP as the fallback
// for anything that is neither PNG nor JPEG. A NULL image becomes an empty string, which leaves
// the source empty and shows the "No image" text.
std::string qmlImagePreview(const ExportField& field) {
    // The double quotes mark the source as a column name in the expression; qmlString then escapes
    // them, so "photo" appears as \"photo\" inside the Qt Quick literal.
    const std::string expression = "coalesce(to_base64(\"" + field.source + "\"), '')";
    return "import QtQuick 2.0\n"
           "Rectangle {\n"
           R"( implicitWidth: 480; implicitHeight: 320; width: 480; height: 320; color: "white")"
           "\n"
           " property string imageBytes: expression.evaluate(" + qmlString(expression) + ")\n"
           R"( property string imageMime: imageBytes.indexOf("iVBOR") === 0 ? "image/png" :)"
           R"( (imageBytes.indexOf("/9j/") === 0 ? "image/jpeg" : "image/bmp"))"
           "\n"
           R"( Image { anchors.fill: parent; anchors.margins: 4; fillMode: Image.PreserveAspectFit; autoTransform:)"
           R"( true; sourceSize.width: 1600; source: parent.imageBytes.length ? "data:" + parent.imageMime +)"
           R"( ";base64," + parent.imageBytes : "" })"
           "\n"
           R"( Text { anchors.centerIn: parent; text: "No image for this inspection"; color: "#555555"; visible:)"
           R"( !parent.imageBytes.length })"
           "\n"
           "}\n";
}

// Works through the input one character at a time, so a backslash added as an escape is never
// escaped again. Raw line breaks must be replaced because they cannot stand inside a quoted
// literal.
std::string qmlString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::pair<std::string, std::string> qgisStyle(const ExportTable& table, const std::string& featureIdName) {
    const bool byColumn = hasDispositionColumn(table.fields);
    // The records are scanned only when the filters need ids. Both documents receive the same flag
    // and list, so they choose their filter form alike; the QGIS style comes first in the pair.
    const std::vector<std::int64_t> ids = byColumn ? std::vector<std::int64_t>{} : rejectedIds(table);
    return {qmlDocument(table, byColumn, ids), sldDocument(table, byColumn, ids, featureIdName)};
}

}  // namespace pole::exports
