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
         "coalesce(upper(trim(&quot;disposition&quot;)), '') IN ('REJECT','DANGER')",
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

// Captions, sources and the table name come from the export definition:
// whatever they hold, both documents stay well-formed and read back as
// written (characters XML cannot carry are left out).
TEST(GeoPackageStyle, OutsideTextsReadBackFromWellFormedDocuments) {
    const std::string hostile = "O'Neil \"5\" <b>&amp; \xC3\xA9t\xC3\xA9\x01\tend\nline";
    const std::string readBack = "O'Neil \"5\" <b>&amp; \xC3\xA9t\xC3\xA9\tend\nline";
    auto table = exportRows({}, exportDefinition(accessFormat, {{"notes", hostile}, {"image_1", hostile}}));
    table.name = hostile;
    const auto [qml, sld] = qgisStyle(table, "fid");
    norv::test::TempDir dir;
    norv::test::writeFile(dir / "style.qml", qml);
    norv::test::writeFile(dir / "style.sld", sld);
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "q = E.parse(sys.argv[1]).getroot()\n"
        "s = E.parse(sys.argv[2]).getroot()\n"
        "names = [a.get('name') for a in q.iter('alias')]\n"
        "tabs = [t.get('name') for t in q.iter('attributeEditorContainer')]\n"
        "preview = q.find('.//attributeEditorQmlElement').text\n"
        "layer = s.find('{http://www.opengis.net/sld}NamedLayer/{http://www.opengis.net/sld}Name').text\n"
        "sys.stdout.buffer.write('|'.join(names + tabs + [layer]).encode())\n"
        "sys.stdout.buffer.write(b'#' + preview.encode())\n";
    norv::test::writeFile(dir / "read.py", script);
    const auto run = norv::test::runCommand("python3 " + norv::test::shellQuote((dir / "read.py").string()) + " " +
                                            norv::test::shellQuote((dir / "style.qml").string()) + " " +
                                            norv::test::shellQuote((dir / "style.sld").string()));
    ASSERT_EQ(run.exitCode, 0) << qml << "\n" << sld;
    EXPECT_EQ(run.output, readBack + "|" + readBack + "|Inspection|" + readBack + "|" + readBack + "#" +
                              qmlImagePreview({"image_1", hostile, 22}));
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
    EXPECT_TRUE(contains(qmlMarkerSymbol("1", true), R"(<Option name="color" type="QString" value="255,0,0,255"/>)"));
    EXPECT_TRUE(contains(qmlMarkerSymbol("0", false), R"(<Option name="color" type="QString" value="0,0,0,255"/>)"));
}

}  // namespace
