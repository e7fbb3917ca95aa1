/*
 * Checks the two style documents, QML and SLD, that qgisStyle writes for an export table, and the
 * image preview program that qmlImagePreview writes for a picture column. The first tests look for
 * exact fragments in the generated text. Another hands both documents to Python's XML parser, and
 * the last reads the preview through parseQml, which turns the JSON dump of the qmldom tool into a
 * tree of QmlObject values, and then evaluates its scripts with runPreview. Running the tests
 * therefore needs python3 on the path and the program named by NORV_QMLDOM.
 */
#include "Reports/GeoPackageStyle.h"

#include "ReportsTestSupport.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

using namespace pole::exports;
using norv::test::exportDefinition;
using norv::test::poleRecord;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The marker symbol `name` of a QML style, empty when it has none.
std::string symbol(const std::string& qml, const std::string& name) {
    // The closing quote is part of the searched text, so asking for symbol 1 cannot stop at a
    // symbol named 10.
    const std::size_t start = qml.find(R"(<symbol type="marker" name=")" + name + "\"");
    if (start == std::string::npos) return {};
    // The slice stops at the first closing tag after the start, so a colour found in it is not
    // taken from a later symbol. Without a closing tag the result is empty, and the caller's
    // colour check fails.
    const std::size_t end = qml.find("</symbol>", start);
    return end == std::string::npos ? std::string() : qml.substr(start, end - start);
}

// The red rule has two forms. With a disposition column in the export, the filter tests that
// column's value; without one, it lists the ids of the matching records. Each case expects the
// same choice of records in both documents, each in its own filter language.
TEST(GeoPackageStyle, RedRuleFollowsTheDispositions) {
    const auto reject = poleRecord(3, "P3", "REJECT", 1, 1);
    const auto danger = poleRecord(8, "P8", "DANGER", 1, 1);
    // The trailing space keeps this record out of the id lists: the second case expects 3 and 8
    // but not 5. The filter on the column, by contrast, trims and uppercases in QML.
    const auto other = poleRecord(5, "P5", "REJECT ", 1, 1);
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::vector<pole::Inspection> records;
        std::string qmlFilter;
        std::string sldFilter;
    };
    // SLD compares the key column by the name passed to qgisStyle, here fid, where the QML filter
    // uses $id.
    const std::string equal3 =
        "<ogc:PropertyIsEqualTo><ogc:PropertyName>fid</ogc:PropertyName><ogc:Literal>3</ogc:Literal></"
        "ogc:PropertyIsEqualTo>";
    const std::string equal8 =
        "<ogc:PropertyIsEqualTo><ogc:PropertyName>fid</ogc:PropertyName><ogc:Literal>8</ogc:Literal></"
        "ogc:PropertyIsEqualTo>";
    // The id list shrinks in steps. Two matches are joined by an Or element, a single match stands
    // as a bare comparison, and no match still writes the rule with a condition that cannot hold:
    // FALSE in QML, 1 equal to 0 in SLD.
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
        // The rule names its marker only by number, so the colour checks below complete the proof:
        // symbol 1 has to be red and symbol 0 black.
        EXPECT_TRUE(contains(qml, "<rule symbol=\"1\" filter=\"" + c.qmlFilter + "\" label=\"REJECT / DANGER\"/>"))
            << qml;
        EXPECT_TRUE(contains(sld, "<ogc:Filter>" + c.sldFilter + "</ogc:Filter>")) << sld;
        EXPECT_TRUE(contains(symbol(qml, "1"), R"(<Option name="color" type="QString" value="255,0,0,255"/>)")) << qml;
        EXPECT_TRUE(contains(symbol(qml, "0"), R"(<Option name="color" type="QString" value="0,0,0,255"/>)")) << qml;
    }
}

// Each column keeps its table position as index wherever the form places it. Columns 0, 1 and 3
// share the Inspection tab, while image_2, at index 2, moves to a tab of its own titled with its
// caption.
TEST(GeoPackageStyle, FormListsColumnsWithTheirCaptions) {
    const auto definition = exportDefinition(
        accessFormat,
        {{"record_id", "Id"}, {"notes", "Notes & <more>"}, {"image_2", "Photo \"2\""}, {"pole_number", "Pole"}});
    // No records are needed, since the form is built from columns and captions alone.
    auto table = exportRows({}, definition);
    table.name = "A&B";
    const auto [qml, sld] = qgisStyle(table, "record_id");
    EXPECT_TRUE(contains(qml, R"(<alias field="notes" index="1" name="Notes &amp; &lt;more&gt;"/>)"));
    EXPECT_TRUE(contains(qml, R"(<field name="image_2"><editWidget type="Binary">)"));
    EXPECT_TRUE(contains(qml, R"(<field name="pole_number"><editWidget type="TextEdit">)"));
    // The fragment runs from index 1 straight to index 3, which shows that the picture column is
    // left out of this tab without renumbering the columns after it.
    EXPECT_TRUE(contains(
        qml, R"(<attributeEditorContainer name="Inspection" type="Tab" groupBox="0" columnCount="1" showLabel="1">)"
             R"(<attributeEditorField name="record_id" index="0" showLabel="1"/>)"
             R"(<attributeEditorField name="notes" index="1" showLabel="1"/>)"
             R"(<attributeEditorField name="pole_number" index="3" showLabel="1"/></attributeEditorContainer>)"
             R"(<attributeEditorContainer name="Photo &quot;2&quot;" type="Tab")"));
    // Matching through to the end of the document also proves that no further tab follows the
    // picture's.
    EXPECT_TRUE(
        contains(qml,
                 "<attributeEditorField name=\"image_2\" index=\"2\" showLabel=\"1\"/></attributeEditorContainer>"
                 "</attributeEditorForm><layerGeometryType>0</layerGeometryType></qgis>"));
    EXPECT_TRUE(contains(sld, "<NamedLayer><Name>A&amp;B</Name>"));

    // Searching on from just past the Inspection name finds no second container, so a table
    // without pictures has a single tab.
    const auto plain = qgisStyle(exportRows({}, exportDefinition(accessFormat, {{"notes", "N"}})), "fid").first;
    EXPECT_EQ(plain.find("<attributeEditorContainer", plain.find("name=\"Inspection\"") + 1), std::string::npos);
}

// Captions, sources and the table name come from the export definition:
// whatever they hold, both documents stay well-formed and read back as
// written (characters XML cannot carry are left out).
TEST(GeoPackageStyle, OutsideTextsReadBackFromWellFormedDocuments) {
    // The bytes C3 A9 are an accented e in UTF-8 and must survive, as must the tab and the
    // newline, which an XML parser would turn into spaces if they stood raw in an attribute. The
    // literal &amp; has to come back as those five characters, not as a bare ampersand. Only the
    // control character 01 is missing from readBack.
    const std::string hostile = "O'Neil \"5\" <b>&amp; \xC3\xA9t\xC3\xA9\x01\tend\nline";
    const std::string readBack = "O'Neil \"5\" <b>&amp; \xC3\xA9t\xC3\xA9\tend\nline";
    auto table = exportRows({}, exportDefinition(accessFormat, {{"notes", hostile}, {"image_1", hostile}}));
    table.name = hostile;
    const auto [qml, sld] = qgisStyle(table, "fid");
    norv::test::TempDir dir;
    norv::test::writeFile(dir / "style.qml", qml);
    norv::test::writeFile(dir / "style.sld", sld);
    // ElementTree raises an error on a malformed document, which makes python3 exit with a
    // non-zero code and fails the check on exitCode. The results go out as encoded bytes, so the
    // locale's encoding cannot alter them.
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
    // The order is the two column aliases, the two tab names, the SLD layer name and, after the #,
    // the preview. Comparing the embedded preview with a direct qmlImagePreview call shows that
    // wrapping it in XML loses nothing.
    EXPECT_EQ(run.output, readBack + "|" + readBack + "|Inspection|" + readBack + "|" + readBack + "#" +
                              qmlImagePreview({"image_1", hostile, 22}));
}

// An object of a QML document as Qt's own QML parser (qmldom) reads it.
struct QmlObject {
    std::string type;
    std::map<std::string, std::string> properties;  // declared property -> its type
    std::map<std::string, std::string> bindings;    // property -> the script bound to it
    // A vector of the type still being defined is allowed since C++17.
    std::vector<QmlObject> children;

    // Looks at direct children only and returns the first match. A missing child throws with both
    // type names, so callers can use the result unchecked; the reference lives no longer than this
    // object's children.
    const QmlObject& child(const std::string& childType) const {
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](const QmlObject& c) { return c.type == childType; });
        if (found == children.end()) throw std::runtime_error(type + " has no " + childType);
        return *found;
    }
};

// The member `key` of a dump's object, null when it has none.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    // Static, because a reference to it is returned. Iterating over a null JSON value visits
    // nothing, so the loops in readQmlObject need no test for an absent key.
    static const nlohmann::json none;
    return object.contains(key) ? object.at(key) : none;
}

// Converts one dumped object and then, by recursion, its children. The dump holds a list under
// each property name, of which the first entry is taken; an entry without the expected keys makes
// at() throw.
QmlObject readQmlObject(const nlohmann::json& object) {
    QmlObject read{object.at("name").get<std::string>(), {}, {}, {}};
    for (const auto& [name, definitions] : member(object, "propertyDefs").items())
        read.properties[name] = definitions.at(0).at("typeName").get<std::string>();
    for (const auto& [name, bindings] : member(object, "bindings").items())
        read.bindings[name] = bindings.at(0).at("value").at("code").get<std::string>();
    for (const auto& child : member(object, "children"))
        read.children.push_back(readQmlObject(child));
    return read;
}

// The root is filled in only when errors is empty, so check errors before using it.
struct QmlDocument {
    std::vector<std::string> errors;
    std::map<std::string, int> imports;  // module -> major version
    QmlObject root;
};

// Writes the text to a temporary file, since qmldom reads from a path, and parses the dump it
// prints. Syntax errors in the text are returned in the document, whereas a failing tool throws.
QmlDocument parseQml(const std::string& text) {
    norv::test::TempDir dir;
    norv::test::writeFile(dir / "Preview.qml", text);
    const auto run = norv::test::runCommand(norv::test::shellQuote(NORV_QMLDOM) + " --dump --dependencies none " +
                                            norv::test::shellQuote((dir / "Preview.qml").string()) + " 2>/dev/null");
    if (run.exitCode != 0) throw std::runtime_error("qmldom failed");
    const auto file = nlohmann::json::parse(run.output).at("currentItem");
    QmlDocument document;
    for (const auto& [where, error] : file.at("errors").items()) document.errors.push_back(error.at("message").get<std::string>());
    // A missing isValid counts as false, so a dump without it is not mistaken for a good one.
    if (!file.value("isValid", false)) document.errors.push_back("not a valid QML file");
    // Imports without a uri are skipped, and a version without a major number is stored as -1.
    for (const auto& import : member(file, "imports"))
        if (import.contains("uri"))
            document.imports[import.at("uri").get<std::string>()] = import.at("version").value("majorVersion", -1);
    if (document.errors.empty()) document.root = readQmlObject(file.at("components").at("").at(0).at("objects").at(0));
    return document;
}

// What the preview shows once QGIS answers its expression with `bytes`
// (a field's value in base64): its bindings run in a JavaScript engine.
struct PreviewShows {
    std::string askedFor;  // the expression handed to QGIS
    std::string source;    // the image's source
    bool noteVisible = false;
    std::string note;
};

// Stands in for QGIS with an expression object whose evaluate method notes the text it is given
// and returns the prepared answer. Plain JavaScript does not re-evaluate bindings as QML does, so
// they run here in a fixed order.
PreviewShows runPreview(const QmlObject& root, const std::string& bytes) {
    // The engine needs an application object; this program has none of its own.
    int argc = 1;
    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    char name[] = "norv_reports_tests";
    char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    // Qt permits one application object at a time, so an existing one is reused.
    if (!QCoreApplication::instance()) application.emplace(argc, argv);
    QJSEngine engine;
    QJSValue global = engine.globalObject();
    // QJSEngine reports a script error as a returned value; this turns it into an exception that
    // carries the failing code.
    const auto run = [&](const std::string& code) {
        const QJSValue value = engine.evaluate(QString::fromStdString(code));
        if (value.isError()) throw std::runtime_error(code + ": " + value.toString().toStdString());
        return value;
    };
    QJSValue expression = engine.newObject();
    global.setProperty("expression", expression);
    global.setProperty("answer", QString::fromStdString(bytes));
    run("expression.evaluate = function(text) { expression.askedFor = text; return answer; }");
    // Both properties must be globals before the Image and Text bindings run, so that those
    // scripts can read them by name.
    global.setProperty("imageBytes", run(root.bindings.at("imageBytes")).toString());
    global.setProperty("imageMime", run(root.bindings.at("imageMime")).toString());
    // Pointing parent at the global object lets a child's script reach the root's properties
    // through parent as well.
    global.setProperty("parent", global);
    const QmlObject& note = root.child("Text");
    return {expression.property("askedFor").toString().toStdString(),
            run(root.child("Image").bindings.at("source")).toString().toStdString(),
            run(note.bindings.at("visible")).toBool(), run(note.bindings.at("text")).toString().toStdString()};
}

TEST(GeoPackageStyle, ImagePreviewIsAQtQuickProgram) {
    // The second name holds quotes, a backslash, an apostrophe and a newline, which would break a
    // script string if pasted in raw.
    for (const std::string source : {"image_1", "photo \"2\" \\ it's\nnext"}) {
        SCOPED_TRACE(source);
        const QmlDocument document = parseQml(qmlImagePreview({source, "Photo", 22}));
        // Stops here on errors, because the root would be empty and the lookups below would throw.
        ASSERT_EQ(document.errors, std::vector<std::string>{});
        EXPECT_EQ(document.imports.at("QtQuick"), 2);
        EXPECT_EQ(document.root.type, "Rectangle");
        EXPECT_EQ(document.root.properties,
                  (std::map<std::string, std::string>{{"imageBytes", "string"}, {"imageMime", "string"}}));

        struct Case {
            std::string bytes;
            std::string source;
            bool noteVisible;
        };
        // The image type has to follow from the start of the base64 text, as nothing else differs
        // between the cases. An empty answer gives an empty source and shows the note.
        const Case cases[] = {
            {"iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo=", false},
            {"/9j/4AAQ", "data:image/jpeg;base64,/9j/4AAQ", false},
            {"Qk02AAAA", "data:image/bmp;base64,Qk02AAAA", false},
            {"", "", true},
        };
        for (const Case& c : cases) {
            const PreviewShows shows = runPreview(document.root, c.bytes);
            EXPECT_EQ(shows.askedFor, "coalesce(to_base64(\"" + source + "\"), '')");
            EXPECT_EQ(shows.source, c.source);
            EXPECT_EQ(shows.noteVisible, c.noteVisible) << c.bytes;
            EXPECT_EQ(shows.note, "No image for this inspection");
        }
    }
    // A broken preview is refused by the parser.
    EXPECT_FALSE(parseQml("import QtQuick 2.0\nRectangle {\n Text { text: \"a }\n}\n").errors.empty());

    // The result includes its surrounding double quotes. Backslash, double quote, newline and
    // carriage return are escaped, while the apostrophe stays as it is.
    EXPECT_EQ(qmlString("a\\b\"c\nd\re'"), "\"a\\\\b\\\"c\\nd\\re'\"");
}

}  // namespace
