#include "Reports/GeoPackageStyle.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace pole::exports {
namespace {

// The records drawn red when the table has no disposition column.
std::vector<std::int64_t> rejectedIds(const ExportTable& table) {
    std::vector<std::int64_t> ids;
    for (const Inspection& record : table.inspections) {
        const std::string disposition = inspectionFieldText(record, "disposition");
        if (disposition == "REJECT" || disposition == "DANGER") ids.push_back(record.id);
    }
    return ids;
}

std::string qmlFilter(bool byColumn, const std::vector<std::int64_t>& ids) {
    if (byColumn) return R"(coalesce(upper(trim("disposition")), '') IN ('REJECT','DANGER'))";
    if (ids.empty()) return "FALSE";
    return fmt::format("$id IN ({})", fmt::join(ids, ","));
}

std::string sldFilter(bool byColumn, const std::vector<std::int64_t>& ids, const std::string& featureIdName) {
    const auto equal = [](std::string_view property, std::string_view literal) {
        return fmt::format(
            "<ogc:PropertyIsEqualTo><ogc:PropertyName>{}</ogc:PropertyName><ogc:Literal>{}"
            "</ogc:Literal></ogc:PropertyIsEqualTo>",
            property, literal);
    };
    if (byColumn) return "<ogc:Or>" + equal("disposition", "REJECT") + equal("disposition", "DANGER") + "</ogc:Or>";
    if (ids.empty())
        return "<ogc:PropertyIsEqualTo><ogc:Literal>1</ogc:Literal><ogc:Literal>0</ogc:Literal></"
               "ogc:PropertyIsEqualTo>";
    std::string filter;
    const std::string property = xmlEscape(featureIdName);
    for (const std::int64_t id : ids) filter += equal(property, fmt::format("{}", id));
    return ids.size() > 1 ? "<ogc:Or>" + filter + "</ogc:Or>" : filter;
}

std::string qmlDocument(const ExportTable& table, bool byColumn, const std::vector<std::int64_t>& ids) {
    std::string qml = fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?><qgis version="3.34.0" styleCategories="AllStyleCategories">)"
        R"(<renderer-v2 type="RuleRenderer" symbollevels="0"><rules>)"
        R"(<rule symbol="1" filter="{}" label="REJECT / DANGER"/>)"
        R"(<rule symbol="0" filter="ELSE" label="Other poles"/></rules><symbols>)",
        xmlEscape(qmlFilter(byColumn, ids)));
    qml += qmlMarkerSymbol("0", false) + qmlMarkerSymbol("1", true) + "</symbols></renderer-v2><fieldConfiguration>";
    for (const ExportField& field : table.fields) {
        qml += fmt::format(R"(<field name="{}"><editWidget type="{}"><config><Option/></config></editWidget></field>)",
                           xmlEscape(field.source), isImageSource(field.source) ? "Binary" : "TextEdit");
    }
    qml += "</fieldConfiguration><aliases>";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        qml += fmt::format(R"(<alias field="{}" index="{}" name="{}"/>)", xmlEscape(table.fields[i].source), i,
                           xmlEscape(table.fields[i].column));
    }
    qml += R"(</aliases><editorlayout>tablayout</editorlayout><attributeEditorForm>)"
           R"(<attributeEditorContainer name="Inspection" type="Tab" groupBox="0" columnCount="1" showLabel="1">)";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        if (!isImageSource(table.fields[i].source)) qml += qmlEditorField(table.fields[i], i);
    }
    qml += "</attributeEditorContainer>";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const ExportField& field = table.fields[i];
        if (!isImageSource(field.source)) continue;
        qml += fmt::format(
            R"(<attributeEditorContainer name="{}" type="Tab" groupBox="0" columnCount="1" showLabel="1">)"
            R"(<attributeEditorQmlElement name="Image preview" showLabel="0">{}</attributeEditorQmlElement>)"
            R"({}</attributeEditorContainer>)",
            xmlEscape(field.column), xmlEscape(qmlImagePreview(field)), qmlEditorField(field, i));
    }
    qml += "</attributeEditorForm><layerGeometryType>0</layerGeometryType></qgis>";
    return qml;
}

}  // namespace

bool hasDispositionColumn(const std::vector<ExportField>& fields) {
    for (const ExportField& field : fields) {
        if (field.source == "disposition") return true;
    }
    return false;
}

std::string qmlMarkerSymbol(std::string_view name, bool red) {
    return fmt::format(
        R"(<symbol type="marker" name="{}" alpha="1"><layer class="SimpleMarker" enabled="1" pass="0">)"
        R"(<Option type="Map">)"
        R"(<Option name="name" type="QString" value="circle"/><Option name="color" type="QString" value="{}"/>)"
        R"(<Option name="outline_style" type="QString" value="no"/><Option name="size" type="QString" value="2.4"/>)"
        R"(<Option name="size_unit" type="QString" value="MM"/></Option></layer></symbol>)",
        name, red ? "255,0,0,255" : "0,0,0,255");
}

std::string qmlEditorField(const ExportField& field, std::size_t index) {
    return fmt::format(R"(<attributeEditorField name="{}" index="{}" showLabel="1"/>)", xmlEscape(field.source), index);
}

std::string qmlImagePreview(const ExportField& field) {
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

std::string sldStyle(std::string_view colour) {
    return fmt::format(
        "<PointSymbolizer><Graphic><Mark><WellKnownName>circle</WellKnownName><Fill><CssParameter "
        "name=\"fill\">{}</CssParameter></Fill></Mark><Size>7</Size></Graphic></PointSymbolizer>",
        colour);
}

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

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::pair<std::string, std::string> qgisStyle(const ExportTable& table, const std::string& featureIdName) {
    const bool byColumn = hasDispositionColumn(table.fields);
    const std::vector<std::int64_t> ids = byColumn ? std::vector<std::int64_t>{} : rejectedIds(table);
    std::string sld = fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<StyledLayerDescriptor version="1.0.0" xmlns="http://www.opengis.net/sld" )"
        R"(xmlns:ogc="http://www.opengis.net/ogc"><NamedLayer><Name>{}</Name><UserStyle><Name>DWKS NORV</Name>)"
        R"(<FeatureTypeStyle><Rule><Name>REJECT / DANGER</Name><ogc:Filter>{}</ogc:Filter>{}</Rule>)"
        R"(<Rule><Name>Other poles</Name><ElseFilter/>{}</Rule></FeatureTypeStyle></UserStyle></NamedLayer>)"
        R"(</StyledLayerDescriptor>)",
        xmlEscape(table.name), sldFilter(byColumn, ids, featureIdName), sldStyle("#ff0000"), sldStyle("#000000"));
    return {qmlDocument(table, byColumn, ids), std::move(sld)};
}

}  // namespace pole::exports
