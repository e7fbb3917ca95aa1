#include "Reports/GeoPackageStyle.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace pole::exports;
using norv::test::exportDefinition;
using norv::test::poleRecord;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GeoPackageStyle, RedRuleFollowsTheDispositions) {
    const auto reject = poleRecord(3, "P3", "REJECT", 1, 1);
    const auto danger = poleRecord(8, "P8", "DANGER", 1, 1);
    const auto other = poleRecord(5, "P5", "REJECT ", 1, 1);
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::vector<pole::Inspection> records;
        std::string qmlFilter;
        std::string sldFilter;
    };
    const std::string equal3 =
        "<ogc:PropertyIsEqualTo><ogc:PropertyName>fid</ogc:PropertyName><ogc:Literal>3</ogc:Literal></"
        "ogc:PropertyIsEqualTo>";
    const std::string equal8 =
        "<ogc:PropertyIsEqualTo><ogc:PropertyName>fid</ogc:PropertyName><ogc:Literal>8</ogc:Literal></"
        "ogc:PropertyIsEqualTo>";
    const Case cases[] = {
        {{{"disposition", "D"}},
         {},
         "coalesce(upper(trim(&quot;disposition&quot;)), &apos;&apos;) IN (&apos;REJECT&apos;,&apos;DANGER&apos;)",
         "<ogc:Or><ogc:PropertyIsEqualTo><ogc:PropertyName>disposition</ogc:PropertyName><ogc:Literal>REJECT</"
         "ogc:Literal></ogc:PropertyIsEqualTo>"
         "<ogc:PropertyIsEqualTo><ogc:PropertyName>disposition</ogc:PropertyName><ogc:Literal>DANGER</ogc:Literal></"
         "ogc:PropertyIsEqualTo></ogc:Or>"},
        {{{"pole_number", "P"}}, {reject, other, danger}, "$id IN (3,8)", "<ogc:Or>" + equal3 + equal8 + "</ogc:Or>"},
        {{{"pole_number", "P"}}, {other, reject}, "$id IN (3)", equal3},
        {{{"pole_number", "P"}},
         {other},
         "FALSE",
         "<ogc:PropertyIsEqualTo><ogc:Literal>1</ogc:Literal><ogc:Literal>0</ogc:Literal></ogc:PropertyIsEqualTo>"},
    };
    for (const Case& c : cases) {
        pole::exports::ExportDefinition definition;
        definition.format = accessFormat;
        for (const auto& [source, caption] : c.fields) definition.fields.push_back({source, caption, 22});
        const auto [qml, sld] = qgisStyle(exportRows(c.records, definition), "fid");
        EXPECT_TRUE(contains(qml, "<rule symbol=\"1\" filter=\"" + c.qmlFilter + "\" label=\"REJECT / DANGER\"/>"))
            << qml;
        EXPECT_TRUE(contains(sld, "<ogc:Filter>" + c.sldFilter + "</ogc:Filter>")) << sld;
    }
}

TEST(GeoPackageStyle, FormListsColumnsWithTheirCaptions) {
    const auto definition = exportDefinition(
        accessFormat,
        {{"record_id", "Id"}, {"notes", "Notes & <more>"}, {"image_2", "Photo \"2\""}, {"pole_number", "Pole"}});
    auto table = exportRows({}, definition);
    table.name = "A&B";
    const auto [qml, sld] = qgisStyle(table, "record_id");
    EXPECT_TRUE(contains(qml, R"(<alias field="notes" index="1" name="Notes &amp; &lt;more&gt;"/>)"));
    EXPECT_TRUE(contains(qml, R"(<field name="image_2"><editWidget type="Binary">)"));
    EXPECT_TRUE(contains(qml, R"(<field name="pole_number"><editWidget type="TextEdit">)"));
    EXPECT_TRUE(contains(
        qml, R"(<attributeEditorContainer name="Inspection" type="Tab" groupBox="0" columnCount="1" showLabel="1">)"
             R"(<attributeEditorField name="record_id" index="0" showLabel="1"/>)"
             R"(<attributeEditorField name="notes" index="1" showLabel="1"/>)"
             R"(<attributeEditorField name="pole_number" index="3" showLabel="1"/></attributeEditorContainer>)"
             R"(<attributeEditorContainer name="Photo &quot;2&quot;" type="Tab")"));
    EXPECT_TRUE(
        contains(qml,
                 "<attributeEditorField name=\"image_2\" index=\"2\" showLabel=\"1\"/></attributeEditorContainer>"
                 "</attributeEditorForm><layerGeometryType>0</layerGeometryType></qgis>"));
    EXPECT_TRUE(contains(sld, "<NamedLayer><Name>A&amp;B</Name>"));

    const auto plain = qgisStyle(exportRows({}, exportDefinition(accessFormat, {{"notes", "N"}})), "fid").first;
    EXPECT_EQ(plain.find("<attributeEditorContainer", plain.find("name=\"Inspection\"") + 1), std::string::npos);
}

TEST(GeoPackageStyle, ImagePreviewIsAQtQuickProgram) {
    EXPECT_EQ(qmlImagePreview({"image_1", "Photo", 22}),
              "import QtQuick 2.0\n"
              "Rectangle {\n"
              " implicitWidth: 480; implicitHeight: 320; width: 480; height: 320; color: \"white\"\n"
              " property string imageBytes: expression.evaluate(\"coalesce(to_base64(\\\"image_1\\\"), '')\")\n"
              " property string imageMime: imageBytes.indexOf(\"iVBOR\") === 0 ? \"image/png\" : "
              "(imageBytes.indexOf(\"/9j/\") === 0 ? \"image/jpeg\" : \"image/bmp\")\n"
              " Image { anchors.fill: parent; anchors.margins: 4; fillMode: Image.PreserveAspectFit; autoTransform: "
              "true; sourceSize.width: 1600; source: parent.imageBytes.length ? \"data:\" + parent.imageMime + "
              "\";base64,\" + parent.imageBytes : \"\" }\n"
              " Text { anchors.centerIn: parent; text: \"No image for this inspection\"; color: \"#555555\"; visible: "
              "!parent.imageBytes.length }\n"
              "}\n");
    EXPECT_EQ(qmlString("a\\b\"c\nd\re'"), "\"a\\\\b\\\"c\\nd\\re'\"");
    EXPECT_EQ(xmlEscape("<a href='x'>&\"\x01"), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;\x01");
    EXPECT_TRUE(contains(qmlMarkerSymbol("1", true), R"(<Option name="color" type="QString" value="255,0,0,255"/>)"));
    EXPECT_TRUE(contains(qmlMarkerSymbol("0", false), R"(<Option name="color" type="QString" value="0,0,0,255"/>)"));
}

}  // namespace
