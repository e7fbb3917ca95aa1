/*
 * Checks the Excel writer by reading its files back with other tools: openpyxl for values and
 * styles, zipfile and unzip for the archive, xmllint for the sheet's XML; these must be installed
 * where the tests run. `saveXlsx` is the full export, which works through a temporary beside the
 * target. `xlsxParts` and `writeSheetRow` are called directly where raw markup or a single row
 * matters. Where an export is refused, the tests also look at the folder, since a failure must
 * leave no partial file and no damage to an older one.
 */
#include "Reports/XlsxExport.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using nlohmann::json;
using norv::test::refusalOf;
using norv::test::folderContents;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::TempDir;

ExportTable table(std::vector<std::string> sources, std::vector<std::vector<std::string>> rows) {
    ExportTable t;
    for (const auto& source : sources) {
        // EDM is the column whose data cells are written as numbers, and its caption equals its
        // source; the other captions get a prefix. The 22 is the column width.
        t.fields.push_back({source, source == "EDM" ? "EDM" : "Col " + source, 22});
        t.header.push_back(t.fields.back().column);
    }
    t.rows = std::move(rows);
    return t;
}

TEST(XlsxExport, OpenpyxlReadsEveryCellBack) {
    TempDir dir;
    // The texts hold XML's special characters, a tab, a line feed and a character beyond the
    // 16-bit range. The second row leaves EDM empty, which must come back as an empty text, not as
    // a number.
    ExportTable t =
        table({"pole_number", "notes", "EDM"},
              {{"P1", "a & b < c > d \"q\" 'x'\ttab\nline", "120"}, {"P2", "Grüße ☃ 𝄞", ""}, {"", "", "7"}});
    t.name = "Poles & <More>";
    t.fields[0].width = 12;
    t.fields[1].width = 8.43;
    const fs::path target = dir / "out.xlsx";
    saveXlsx(target, t);
    // The temporary must be gone once the export succeeds.
    EXPECT_EQ(folderContents(dir.path()), std::vector<std::string>{"out.xlsx"});

    const auto output =
        norv::test::systemPython(readFile(norv::test::sourceDir() / "tests/Reports/xlsx_dump.py"), {target.string()});
    const json read = json::parse(output);
    EXPECT_EQ(read["sheets"], json::array({"Poles & <More>"}));
    const auto text = [](const std::string& value) { return json{{"type", "str"}, {"value", value}}; };
    const auto number = [](int value) { return json{{"type", "int"}, {"value", value}}; };
    json expected = json::array();
    expected.push_back({text("Col pole_number"), text("Col notes"), text("EDM")});
    for (const auto& row : t.rows) {
        expected.push_back({text(row[0]), text(row[1]), row[2].empty() ? text("") : number(std::stoi(row[2]))});
    }
    EXPECT_EQ(read["rows"], expected);
    EXPECT_EQ(read["header"],
              (json{{"bold", true}, {"color", "FFFFFFFF"}, {"fill", "solid"}, {"fillColor", "FF147337"}}));
    // Freezing at A2 keeps row 1 in view. The filter spans three columns and four rows, the header
    // and three records, hence A1:C4.
    EXPECT_EQ(read["freeze"], "A2");
    EXPECT_EQ(read["filter"], "A1:C4");
    EXPECT_EQ(read["widths"]["A"], 12);
    EXPECT_EQ(read["widths"]["B"], 8.43);
    EXPECT_EQ(read["widths"]["C"], 22);
}

TEST(XlsxExport, ArchiveHoldsTheSixStoredPartsInOrder) {
    TempDir dir;
    const fs::path target = dir / "out.xlsx";
    // Enough rows that the sheet is written in several pieces.
    ExportTable t = table({"pole_number", "notes"}, {});
    // These rows make a sheet of more than 2**21 bytes, which the last check confirms; with the
    // header there are 20001 rows.
    for (int i = 0; i < 20000; ++i) t.rows.push_back({"P" + std::to_string(i), "note & <text> " + std::to_string(i)});
    saveXlsx(target, t);
    const auto test = runCommand("/usr/bin/python3 -m zipfile -t " + shellQuote(target.string()) + " 2>&1");
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const auto listing = norv::test::systemPython(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.testzip())\n"
        "for i in z.infolist(): print(i.filename, i.compress_type, i.date_time, i.file_size == len(z.read(i)))\n",
        {target.string()});
    // `testzip` gives None when no part has a bad CRC, and compression type 0 means stored. The
    // dates are zero, which zipfile shows as year 1980 with month and day 0, so no entry carries
    // the time of writing.
    EXPECT_EQ(listing,
              "None\n"
              "[Content_Types].xml 0 (1980, 0, 0, 0, 0, 0) True\n"
              "_rels/.rels 0 (1980, 0, 0, 0, 0, 0) True\n"
              "xl/workbook.xml 0 (1980, 0, 0, 0, 0, 0) True\n"
              "xl/_rels/workbook.xml.rels 0 (1980, 0, 0, 0, 0, 0) True\n"
              "xl/styles.xml 0 (1980, 0, 0, 0, 0, 0) True\n"
              "xl/worksheets/sheet1.xml 0 (1980, 0, 0, 0, 0, 0) True\n");
    const auto unzip = runCommand("unzip -tq " + shellQuote(target.string()) + " 2>&1");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_EQ(norv::test::systemPython(
                  "import sys, zipfile, openpyxl\n"
                  "print(zipfile.ZipFile(sys.argv[1]).getinfo('xl/worksheets/sheet1.xml').file_size > 2**21)\n"
                  "s = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                  "rows = list(s.values)\n"
                  "print(len(rows), rows[-1])\n",
                  {target.string()}),
              "True\n20001 ('P19999', 'note & <text> 19999')\n");
}

// Bytes that are not UTF-8, or code points XML forbids, never reach the
// sheet as they are: each bad byte reads back as U+FFFD, a forbidden
// character is left out, and the sheet stays well-formed.
TEST(XlsxExport, DamagedTextStillGivesAWellFormedSheet) {
    TempDir dir;
    const std::string fffd = "\xEF\xBF\xBD";
    // C3 lacks its second byte, C0 AF is an overlong slash and ED A0 80 is the surrogate U+D800,
    // so they give one, two and three U+FFFD, one per byte. EF BF BE is valid UTF-8 for U+FFFE,
    // which XML forbids, so it vanishes. That literal is split before "char" because the c would
    // otherwise be read as a hex digit of the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"cut \xC3", "cut " + fffd},
        {"\xFF\xFEx", fffd + fffd + "x"},
        {"over\xC0\xAFlong", "over" + fffd + fffd + "long"},
        {"sur\xED\xA0\x80rogate", "sur" + fffd + fffd + fffd + "rogate"},
        {"non\xEF\xBF\xBE" "char", "nonchar"},
        {"carriage\rreturn", "carriage\rreturn"},
    };
    std::vector<std::vector<std::string>> rows;
    for (const auto& [cell, read] : cases) rows.push_back({cell});
    const fs::path target = dir / "damaged.xlsx";
    saveXlsx(target, table({"notes"}, rows));

    // The exit code of the pipe is that of xmllint, which is non-zero for XML that is not
    // well-formed.
    const auto lint = runCommand("unzip -p " + shellQuote(target.string()) +
                                 " xl/worksheets/sheet1.xml | xmllint --noout - 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    const json read = json::parse(
        norv::test::systemPython(readFile(norv::test::sourceDir() / "tests/Reports/xlsx_dump.py"), {target.string()}));
    // An ASSERT, because the loop below indexes the rows. The extra row is the header, hence `i +
    // 1`.
    ASSERT_EQ(read["rows"].size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read["rows"][i + 1][0]["value"], cases[i].second) << i;
}

TEST(XlsxExport, SheetOptionsAndCellKinds) {
    TempDir dir;
    ExportTable t = table({"pole_number", "EDM"}, {{"P1", " 42x"}, {"P2", ""}});
    t.freezeHeader = false;
    t.autoFilter = false;
    xlsxParts(dir / "plain.xlsx", t);
    const auto sheet =
        runCommand("unzip -p " + shellQuote((dir / "plain.xlsx").string()) + " xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.output.find("sheetViews"), std::string::npos);
    EXPECT_EQ(sheet.output.find("autoFilter"), std::string::npos);
    // The header "EDM" stays text; a data cell under it is a number cell
    // whatever its text; an empty one is an empty string.
    EXPECT_NE(sheet.output.find(R"(<c r="B1" t="inlineStr" s="1"><is><t xml:space="preserve">EDM</t></is></c>)"),
              std::string::npos);
    EXPECT_NE(sheet.output.find(R"(<c r="B2"><v> 42x</v></c>)"), std::string::npos);
    EXPECT_NE(sheet.output.find(R"(<c r="B3" t="inlineStr"><is><t xml:space="preserve"></t></is></c>)"),
              std::string::npos);
    const auto lint = runCommand("unzip -p " + shellQuote((dir / "plain.xlsx").string()) +
                                 " xl/worksheets/sheet1.xml | xmllint --noout - 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

// Each header cell, found by openpyxl under its column's letters.
TEST(XlsxExport, ColumnLetters) {
    // The letters count in base 26 without a zero digit: Z is index 25 and AA is 26. XFD is 24*676
    // + 6*26 + 4 = 16384, thus index 16383, the last column Excel has.
    const std::pair<std::size_t, std::string> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                                         {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    TempDir dir;
    ExportTable wide;
    for (std::size_t i = 0; i < maxSheetColumns; ++i) {
        wide.fields.push_back({"notes", "c", 22});
        // Each header text is its column's index, so the cell found under given letters tells
        // which column was written there. The captions are all "c", which shows that the header
        // row comes from `header`, not from `fields`.
        wide.header.push_back(std::to_string(i));
    }
    saveXlsx(dir / "wide.xlsx", wide);
    std::vector<std::string> arguments{(dir / "wide.xlsx").string()};
    for (const auto& [index, letters] : cases) arguments.push_back(letters);
    const json read = json::parse(norv::test::systemPython(
        "import json, sys, openpyxl\n"
        "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "print(json.dumps([s[letters + '1'].value for letters in sys.argv[2:]]))\n",
        arguments));
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read[i], std::to_string(cases[i].first)) << cases[i].second;
}

TEST(XlsxExport, RefusesCellsExcelCannotHold) {
    // The limit counts UTF-16 units, not bytes or code points: this letter is two bytes but one
    // unit, and the astral character is one code point but two units.
    const std::string twoByte = "é";
    const std::string astral = "𝄞";
    std::string longest;
    for (int i = 0; i < 32767; ++i) longest += twoByte;
    // The leading x makes the odd total possible: 1 + 16383 * 2 = 32767, exactly at the limit.
    std::string astralLongest = "x";
    for (int i = 0; i < 16383; ++i) astralLongest += astral;
    struct Case {
        std::string cell;
        std::string expected;  // empty: written
    };
    // The text with the NUL is given its length, since a plain literal would end at that byte.
    // Tab, line feed and carriage return are the control characters below U+0020 that XML 1.0
    // allows.
    const Case cases[] = {
        {longest, ""},
        {longest + twoByte, "A field exceeds Excel's 32767-character cell limit."},
        {astralLongest, ""},
        {astralLongest + "y", "A field exceeds Excel's 32767-character cell limit."},
        {std::string("a\0b", 3), "A field contains an unsupported XML control character."},
        {"page\fbreak", "A field contains an unsupported XML control character."},
        {"tab\tand\r\nlines", ""},
    };
    for (const Case& c : cases) {
        std::string sheet;
        const auto t = table({"notes"}, {{c.cell}});
        // Row number 2, as row 1 is the header. A failure prints the size because a cell here can
        // be 64 KiB long.
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeSheetRow(sheet, t, t.rows[0], 2); }),
                  c.expected.empty() ? "(no error)" : c.expected)
            << c.cell.size();
    }

    // What reaches the sheet for the characters XML gives a meaning.
    TempDir dir;
    // The apostrophe and the tab go in as they are. A carriage return needs a character reference,
    // because an XML parser turns a raw one into a line feed.
    xlsxParts(dir / "escaped.xlsx", table({"notes"}, {{"<&>\"'\t\r"}}));
    const auto sheet =
        runCommand("unzip -p " + shellQuote((dir / "escaped.xlsx").string()) + " xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.output.find(R"(<c r="A2" t="inlineStr"><is><t xml:space="preserve">&lt;&amp;&gt;&quot;')"
                                "\t&#13;</t></is></c>"),
              std::string::npos)
        << sheet.output;
}

TEST(XlsxExport, WorksheetLimitsAreCheckedBeforeAnyOutput) {
    TempDir dir;
    const fs::path target = dir / "out.xlsx";
    // An older export at the target shows whether a refused one touches it.
    norv::test::writeFile(target, "old");

    ExportTable wide;
    for (std::size_t i = 0; i < maxSheetColumns; ++i) {
        wide.fields.push_back({"notes", "c", 22});
        wide.header.push_back("c");
    }
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(dir / "wide.xlsx", wide); }), "(no error)");
    // Exactly the limit was accepted above; one column more is refused.
    wide.fields.push_back({"notes", "c", 22});
    wide.header.push_back("c");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(target, wide); }), "Data exceeds Excel worksheet limits.");

    ExportTable tall = table({"notes"}, {});
    // The rows have no cells, which the export accepts and which keeps a table of this height
    // cheap to build.
    tall.rows.resize(maxSheetDataRows);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(dir / "tall.xlsx", tall); }), "(no error)");
    tall.rows.emplace_back();
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(target, tall); }), "Data exceeds Excel worksheet limits.");

    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(target, table({"notes"}, {{"bad\x01"}})); }),
              "A field contains an unsupported XML control character.");
    // The old text survives all three refusals, and the folder holds no temporary from any of
    // them.
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"out.xlsx", "tall.xlsx", "wide.xlsx"}));
}

TEST(XlsxExport, UnwritableFolderFailsWithoutOutput) {
    TempDir dir;
    // The missing folder is not created on the way; the export fails and leaves nothing.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveXlsx(dir / "missing" / "out.xlsx", table({"notes"}, {{"x"}})); }),
              "Cannot write Excel file.");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// An export killed while it writes leaves its temporary; the next export to
// the same target removes it, and only names of its own pattern.
TEST(XlsxExport, TheNextExportRemovesWhatAKilledOneLeft) {
    TempDir dir;
    const fs::path target = dir / "records.xlsx";
    const ExportTable t = table({"pole_number"}, {{"P1"}, {"P2"}});
    // Unless the export really dies part-way, there is no leftover for the rest of the test to
    // look at.
    ASSERT_TRUE(norv::test::killedWhileWriting(1024, [&] { saveXlsx(target, t); }));
    const auto left = folderContents(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("records-{") && left[0].ends_with("}.xlsx")) << left[0];
    // Near misses that must survive: another stem, the right stem without braces, and the right
    // pattern with another extension.
    const std::vector<std::string> others = {"notes-{00000000-0000-4000-8000-000000000001}.xlsx",
                                             "records-copy.xlsx",
                                             "records-{00000000-0000-4000-8000-000000000001}.xls"};
    for (const auto& name : others) norv::test::writeFile(dir / name, "kept");
    saveXlsx(target, t);
    std::vector<std::string> expected = others;
    expected.push_back("records.xlsx");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderContents(dir.path()), expected);
}

}  // namespace
