/*
 * Checks how an export definition is read from XML: which documents are refused and with what
 * sentence, which defaults fill the gaps, and which source keys exist. The helpers document and
 * field assemble the XML text, a test writes it to a temporary folder, and readExportDefinition
 * either returns a definition or throws. refusalOf turns the outcome into text, so accepted and
 * refused cases share one comparison. The file name is an input too: the standard names make the
 * reader add an EDM field, so tests of the plain rules use definition.xml.
 */
#include "Configuration/ExportDefinition.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using norv::test::refusalOf;
using norv::test::TempDir;
using norv::test::writeFile;

constexpr int excel = excelFormat;
constexpr int access = accessFormat;

// The attributes go in verbatim, so a case can leave out or misspell any of them. The line breaks
// around the body also mean that every accepted document proves white space between elements to be
// allowed.
std::string document(const std::string& rootAttributes, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Export " + rootAttributes + ">\n" + body + "</Export>\n";
}

// Gives a self-closing element. Nothing is filled in, which lets a case omit the source or the
// name to provoke that refusal.
std::string field(const std::string& attributes) { return "  <Field " + attributes + "/>\n"; }

TEST(ExportDefinition, RefusesEachFaultWithItsSentence) {
    // A valid, enabled field. Cases add it so that the fault under test is what decides the
    // result, not the rule that at least one field must be enabled.
    const std::string pole = field(R"(source="pole_number" name="Pole")");
    // These two lengths straddle the Excel limit for worksheet names: 31 characters pass and 32
    // are refused. The same 32 characters are accepted for an Access table.
    const std::string name31(31, 'n');
    const std::string name32(32, 'n');
    struct Case {
        std::string xml;
        // The format the caller selected, which has to agree with the format attribute in the XML;
        // a missing attribute counts as a mismatch.
        int format;
        std::string expected;  // empty: accepted
    };
    // Widths run from 5 to 80 inclusive and the whole text must be a plain number, so 22.5 passes
    // while "+5", " 5", "5px", "inf" and "nan" do not. Column names collide regardless of case
    // ("Pole" and "POLE"), but the format and source keys are case-sensitive, so "UUID" is
    // unknown. A disabled field still needs a known source that the format supports; its width,
    // its name and any duplication go unchecked. A missing source is reported as an unknown one
    // with an empty key, hence the sentence that ends in a blank.
    const Case cases[] = {
        {document(R"(format="excel")", pole), excel, ""},
        {document("", pole), excel, "Export XML format does not match the selected export."},
        {document(R"(format="Excel")", pole), excel, "Export XML format does not match the selected export."},
        {document(R"(format="excel")", pole), access, "Export XML format does not match the selected export."},
        {document(R"(format="excel" name="")", pole), excel, "Invalid worksheet/table name."},
        {document(R"(format="excel" name=")" + name31 + "\"", pole), excel, ""},
        {document(R"(format="excel" name=")" + name32 + "\"", pole), excel, "Invalid worksheet/table name."},
        {document(R"(format="access" name=")" + name32 + "\"", pole), access, ""},
        {document(R"(format="access" name="a.b")", pole), access, "Invalid worksheet/table name."},
        {document(R"(format="excel" name="a.b")", pole), excel, "Invalid worksheet/table name."},
        {document(R"(format="excel" records="some")", pole), excel, "Export records must be all or saved."},
        {document(R"(format="excel" freezeHeader="yes")", pole), excel, "Export XML boolean values must be true or false."},
        {document(R"(format="excel" colour="red")", pole), excel, "Unknown export option: colour"},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="5")")), excel, ""},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="80")")), excel, ""},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="22.5")")), excel, ""},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="4.9")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="80.5")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="inf")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="nan")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="+5")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width=" 5")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", field(R"(source="pole_number" name="Pole" width="5px")")), excel,
         "Column width must be between 5 and 80."},
        {document(R"(format="excel")", pole + field(R"(source="pole_number" name="Other")")), excel,
         "Duplicate export source or column name."},
        {document(R"(format="excel")", pole + field(R"(source="location" name="POLE")")), excel,
         "Duplicate export source or column name."},
        {document(R"(format="excel")", pole + field(R"(source="pole_number" name="Pole" enabled="false")")), excel, ""},
        {document(R"(format="excel")", field(R"(source="nope" name="x" enabled="false")") + pole), excel,
         "Unknown export source: nope"},
        {document(R"(format="excel")", field(R"(source="image_1" name="x" enabled="false")") + pole), excel,
         "Excel export does not support image fields."},
        {document(R"(format="access")", field(R"(source="image_1" name="Photo")") + pole), access, ""},
        {document(R"(format="excel")", field(R"(source="location" width="bad" enabled="false")") + pole), excel, ""},
        {document(R"(format="excel")", field(R"(source="location")") + pole), excel, "Invalid export column name."},
        {document(R"(format="excel")", field(R"(source="location" name="a!b")") + pole), excel,
         "Invalid export column name."},
        {document(R"(format="excel")", field(R"(source="location" name="x" hidden="1")")), excel,
         "Unknown Field option: hidden"},
        {document(R"(format="excel")", field(R"(name="x")")), excel, "Unknown export source: "},
        {document(R"(format="excel")", field(R"(source="ext_int_5" name="a")") + field(R"(source="ext_bool_1" name="b")")),
         excel, ""},
        {document(R"(format="excel")", field(R"(source="ext_int_6" name="a")")), excel, "Unknown export source: ext_int_6"},
        {document(R"(format="excel")", field(R"(source="ext_date_1" name="a")")), excel,
         "Unknown export source: ext_date_1"},
        {document(R"(format="excel")", field(R"(source="UUID" name="a")")), excel, "Unknown export source: UUID"},
        {document(R"(format="excel")", "  <Field source=\"location\" name=\"L\"><Field source=\"notes\" name=\"N\"/></Field>\n"),
         excel, "Unexpected element in export XML."},
        {document(R"(format="excel")", "  <Column/>\n" + pole), excel, "Unexpected element in export XML."},
        {document(R"(format="excel")", pole + "x\n"), excel, "Unexpected text in export XML."},
        {document(R"(format="excel")", "  <!-- a comment -->\n\n" + pole), excel, ""},
        {"<Other format=\"excel\"/>", excel, "Export XML must have one Export root."},
        {document(R"(format="excel")", ""), excel, "Export XML must enable at least one field."},
        {"<!DOCTYPE Export [<!ENTITY x \"y\">]>" + document(R"(format="excel")", pole), excel,
         "Cannot read export XML. Check file permissions and XML syntax."},
        {"<Export format=\"excel\">", excel, "Cannot read export XML. Check file permissions and XML syntax."},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // One file is overwritten for each case. Its name must not be a standard one: the reader
        // would then add an EDM field, and the case without fields would be accepted instead of
        // refused.
        writeFile(dir / "definition.xml", c.xml);
        const std::string error = refusalOf<std::runtime_error>([&] { readExportDefinition(dir / "definition.xml", c.format); });
        // refusalOf gives "(no error)" when nothing is thrown, so an empty expectation is
        // translated to that text. The XML is printed on failure because the table rows have no
        // names.
        EXPECT_EQ(error, c.expected.empty() ? "(no error)" : c.expected) << c.xml;
    }
    // A file that cannot be opened gets the same sentence as one with broken syntax, so callers
    // cannot tell the two apart by the message.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readExportDefinition(dir / "missing.xml", excel); }),
              "Cannot read export XML. Check file permissions and XML syntax.");
}

TEST(ExportDefinition, ReadsDefaultsAndFieldsInOrder) {
    TempDir dir;
    // The root has no name and no freezeHeader, and the last field has no width, so those three
    // values must come from defaults. The autoFilter option is set to false, against the true that
    // freezeHeader falls back to.
    writeFile(dir / "definition.xml",
              document(R"(format="access" records="saved" autoFilter="false")",
                       field(R"(source="pole_number" name="Pole" width="12.5")") +
                           field(R"(source="notes" name="Notes" enabled="false")") +
                           field(R"(source="uuid" name="Id")")));
    const ExportDefinition definition = readExportDefinition(dir / "definition.xml", access);
    EXPECT_EQ(definition.format, access);
    EXPECT_EQ(definition.name, "Inspections");
    EXPECT_EQ(definition.records, "saved");
    EXPECT_TRUE(definition.freezeHeader);
    EXPECT_FALSE(definition.autoFilter);
    // Three fields are written but two returned: the disabled one is left out of the result, not
    // flagged. Index 1 is therefore the third element, "Id", and the order of the others is kept.
    ASSERT_EQ(definition.fields.size(), 2u);
    EXPECT_EQ(definition.fields[0].source, "pole_number");
    // 12.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(definition.fields[0].width, 12.5);
    EXPECT_EQ(definition.fields[1].column, "Id");
    // 22 is the width a field gets when the XML gives none.
    EXPECT_EQ(definition.fields[1].width, 22);
}

// The extra field depends on the file name and on what the XML already says about EDM. The Access
// file name is read with the Excel format here, which shows that the name decides and not the
// format.
TEST(ExportDefinition, AppendsTheAutomaticEdmFieldToStandardFiles) {
    const std::string pole = field(R"(source="pole_number" name="Pole")");
    struct Case {
        std::string fileName;
        std::string body;
        std::size_t fields;  // 0: refused for having no field
        // Whether the last field has the source EDM, be it added by the reader or listed in the
        // XML.
        bool edmLast;
    };
    // A field with the source EDM suppresses the automatic one even when disabled, which lets a
    // user turn it off. A column already named "Edm" suppresses it too, so pole plus location
    // stays at two fields. The automatic field counts towards the minimum: with the pole field
    // disabled it stands alone and the file is accepted, but with EDM itself disabled nothing
    // remains and the file is refused.
    const Case cases[] = {
        {"ExcelExportFields.xml", pole, 2, true},
        {"AccessExportFields.xml", pole, 2, true},
        {"other.xml", pole, 1, false},
        {"ExcelExportFields.xml", pole + field(R"(source="EDM" name="Edm" enabled="false")"), 1, false},
        {"ExcelExportFields.xml", pole + field(R"(source="EDM" name="Measure")"), 2, true},
        {"ExcelExportFields.xml", pole + field(R"(source="location" name="Edm")"), 2, false},
        {"ExcelExportFields.xml", field(R"(source="pole_number" name="Pole" enabled="false")"), 1, true},
        {"ExcelExportFields.xml", field(R"(source="EDM" name="E" enabled="false")"), 0, false},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, since the file names differ and the name is part of what
        // is tested.
        TempDir dir;
        writeFile(dir / c.fileName, document(R"(format="excel")", c.body));
        if (c.fields == 0) {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { readExportDefinition(dir / c.fileName, excel); }),
                      "Export XML must enable at least one field.")
                << c.body;
            // A refused file has no definition to inspect.
            continue;
        }
        const ExportDefinition definition = readExportDefinition(dir / c.fileName, excel);
        // Fatal on purpose: the counts reaching this point are at least 1, so back() below never
        // runs on an empty list.
        ASSERT_EQ(definition.fields.size(), c.fields) << c.fileName << c.body;
        EXPECT_EQ(definition.fields.back().source == "EDM", c.edmLast) << c.fileName << c.body;
        // The automatic field brings the column name "EDM", whereas a field listed in the XML
        // keeps its own, "Measure" in this table. That case is left out of the check.
        if (c.edmLast && c.body.find("Measure") == std::string::npos) {
            EXPECT_EQ(definition.fields.back().column, "EDM");
        }
    }
}

TEST(ExportDefinition, SourceVocabulary) {
    // Keys match exactly, so "EDM" is known and "edm" is not. Numbered families start at 1 and end
    // at a fixed last number: image_3 exists, image_4 does not, and ext_int_0 is refused as well.
    for (const char* key : {"pole_number", "uuid", "status", "EDM", "ext_float_3", "gps_hdop", "image_3"}) {
        EXPECT_TRUE(isKnownSource(key)) << key;
    }
    for (const char* key : {"", "edm", "ext_int_0", "ext_text_6", "Pole_Number", "image_4"}) {
        EXPECT_FALSE(isKnownSource(key)) << key;
    }
    // decay_diagram counts as an image although its name lacks the image_ prefix, so a test on the
    // prefix alone would miss it.
    for (const char* key : {"decay_diagram", "image_1", "image_2", "image_3"}) EXPECT_TRUE(isImageSource(key));
    EXPECT_FALSE(isImageSource("notes"));
}

}  // namespace
