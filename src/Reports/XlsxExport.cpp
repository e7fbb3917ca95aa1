/*
 * Turns a table into a one-sheet workbook: a ZIP of XML parts. saveXlsx hands xlsxParts a
 * temporary path; xlsxParts keeps the small parts as ready strings and gives the worksheet as a
 * producer, so a big sheet is not built in memory. writeZipStored runs that producer twice, once
 * for checksum and size and once for the bytes. The table is borrowed by reference throughout and
 * must stay unchanged until saveXlsx returns, or the second run would no longer match the measured
 * values.
 */
#include "Reports/XlsxExport.h"

#include "Configuration/Files.h"
#include "Configuration/ZipWriter.h"
#include "Platform/XmlWriter.h"
#include "Records/Leftovers.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pole::exports {
namespace {

constexpr std::string_view mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view contentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

// Cells refer to these entries by position: cellXfs 0 is the plain body style, cellXfs 1 the
// header style with font 1 (bold, white) and fill 2 (solid). Fills 0 and 1 are the two that Excel
// reserves, so a custom fill has to start at 2. Inserting an entry shifts the indexes, and the
// count attributes must follow.
constexpr std::string_view styles =
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/>)"
    R"(<name val="Calibri"/><color rgb="FFFFFFFF"/></font></fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>)"
    R"(</fill><fill><patternFill patternType="solid"><fgColor rgb="FF147337"/><bgColor indexed="64"/></patternFill>)"
    R"(</fill></fills>)"
    R"(<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="49" fontId="0" fillId="0" borderId="0"/>)"
    R"(<xf numFmtId="49" fontId="1" fillId="2" borderId="0" applyFont="1" applyFill="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)";

// UTF-16 code units of a UTF-8 text: lead and ASCII bytes count 1, four-byte
// leads 2, continuation bytes 0.
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;
        // "é" (C3 A9) gives 1 because A9 was skipped above; an emoji such as F0 9F 98 80 gives 2,
        // its surrogate pair.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Tab, line feed and carriage return are the only control characters a
// cell may hold.
void refuseControlCharacters(std::string_view text) {
    for (const char c : text) {
        // Without the cast, a signed char would make every byte from 0x80 up negative, and
        // non-ASCII text would be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            throw std::runtime_error("A field contains an unsupported XML control character.");
    }
}

// Escapes &, <, > and double quotes, writes CR as a reference and replaces
// bytes that are not UTF-8 by U+FFFD; tab and LF pass; any other byte below
// 0x20 throws.
void appendEscaped(std::string& out, std::string_view text) {
    refuseControlCharacters(text);
    platform::appendXmlText(out, text);
}

// Spreadsheet letters of a 0-based column, appended.
void appendColumnLetters(std::string& out, std::size_t index) {
    // A 64-bit index needs at most 14 letters, so 16 are enough.
    char letters[16];
    std::size_t count = 0;
    // Counts in base 26 without a zero digit, last letter first, hence the reversed copy below.
    // Index 25 gives m = 26 and "Z"; index 27 gives m = 28, which yields 'B', then m = 1, which
    // yields 'A', so "AB".
    for (std::size_t m = index + 1; m > 0; m = (m - 1) / 26) letters[count++] = static_cast<char>('A' + (m - 1) % 26);
    while (count > 0) out += letters[--count];
}

// Hands the worksheet to the sink in pieces of about a megabyte, so even a
// sheet of hundreds of megabytes is never held whole.
void produceWorksheet(const ExportTable& table, const PieceSink& sink) {
    constexpr std::size_t piece = 1 << 20;
    std::string sheet;
    // The buffer is emptied after the row that takes it past one piece, so the second megabyte is
    // room for that overshoot; a longer row just makes it grow.
    sheet.reserve(2 * piece);
    fmt::format_to(std::back_inserter(sheet), R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{}">)",
                   mainNamespace);
    if (table.freezeHeader) {
        sheet += R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" )"
                 R"(activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)";
    }
    // The worksheet schema fixes the order of these elements: sheetViews, cols, sheetData,
    // autoFilter. Excel may reject a sheet that has them in another order.
    sheet += "<cols>";
    for (std::size_t j = 0; j < table.fields.size(); ++j) {
        fmt::format_to(std::back_inserter(sheet), R"(<col min="{0}" max="{0}" width="{1:.6g}" customWidth="1"/>)",
                       j + 1, table.fields[j].width);
    }
    sheet += "</cols><sheetData>";
    writeSheetRow(sheet, table, table.header, 1);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // Sheet rows count from 1 and the header takes row 1, so data row 0 becomes sheet row 2.
        writeSheetRow(sheet, table, table.rows[i], i + 2);
        if (sheet.size() >= piece) {
            // The buffer is reused right after the call, so a sink must consume or copy the bytes
            // before it returns.
            sink(sheet);
            sheet.clear();
        }
    }
    sheet += "</sheetData>";
    // The check for an empty header also keeps size() - 1 below from wrapping around.
    if (table.autoFilter && !table.header.empty()) {
        fmt::format_to(std::back_inserter(sheet), R"(<autoFilter ref="A1:)");
        appendColumnLetters(sheet, table.header.size() - 1);
        // The range covers the header and all data rows: 3 columns and 10 rows give "A1:C11".
        fmt::format_to(std::back_inserter(sheet), R"({}"/>)", table.rows.size() + 1);
    }
    sheet += "</worksheet>";
    sink(sheet);
}

}  // namespace

void writeSheetRow(std::string& sheet, const ExportTable& table, const std::vector<std::string>& cells,
                   std::size_t rowNumber) {
    char number[24];
    // to_chars writes no terminating zero, so the length comes from the returned end pointer. The
    // digits are made once and serve the row and each of its cells.
    const std::string_view row(
        number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, rowNumber).ptr - number));
    sheet += R"(<row r=")";
    sheet += row;
    sheet += R"(">)";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& text = cells[i];
        // Only a non-empty data cell whose field has the source "EDM" becomes a number. The header
        // row, empty texts and cells beyond the last field are written as inline strings.
        const bool numberCell =
            rowNumber > 1 && !text.empty() && i < table.fields.size() && table.fields[i].source == "EDM";
        // Excel counts the limit in UTF-16 units, not bytes, so a text of 20,000 "é" passes
        // although it takes 40,000 bytes. A throw here leaves an unfinished row in `sheet`, which
        // the caller must discard.
        if (!numberCell && utf16Length(text) > 32767)
            throw std::runtime_error("A field exceeds Excel's 32767-character cell limit.");
        sheet += R"(<c r=")";
        // Letters plus row digits form the reference: i = 2 in row 5 gives "C5".
        appendColumnLetters(sheet, i);
        sheet += row;
        if (numberCell) {
            sheet += R"("><v>)";
            appendEscaped(sheet, text);
            sheet += "</v></c>";
        } else {
            // s="1" picks the header style; without it a cell uses style 0. xml:space="preserve"
            // keeps leading and trailing blanks that a reader could otherwise drop.
            sheet += rowNumber == 1 ? R"(" t="inlineStr" s="1"><is><t xml:space="preserve">)"
                                    : R"(" t="inlineStr"><is><t xml:space="preserve">)";
            appendEscaped(sheet, text);
            sheet += "</t></is></c>";
        }
    }
    sheet += "</row>";
}

void xlsxParts(const std::filesystem::path& path, const ExportTable& table) {
    // The row limit is one below Excel's 1,048,576 because the header takes a row.
    if (table.header.size() > maxSheetColumns || table.rows.size() > maxSheetDataRows)
        throw std::runtime_error("Data exceeds Excel worksheet limits.");
    std::string name;
    // The name lands inside a quoted attribute of workbook.xml, so it has to be escaped first.
    appendEscaped(name, table.name);
    std::vector<XlsxPart> parts;
    parts.push_back(
        {"[Content_Types].xml",
         fmt::format(
             R"(<Types xmlns="{}">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/xl/workbook.xml")"
             R"( ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
             R"(<Override PartName="/xl/worksheets/sheet1.xml")"
             R"( ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
             R"(<Override PartName="/xl/styles.xml")"
             R"( ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
             R"(</Types>)",
             contentTypesNamespace),
         {}});
    parts.push_back(
        {"_rels/.rels",
         fmt::format(
             R"(<Relationships xmlns="{}">)"
             R"(<Relationship Id="rId1" Type="{}/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
             packageRelationshipsNamespace, relationshipsNamespace),
         {}});
    parts.push_back(
        {"xl/workbook.xml",
         fmt::format(
             R"(<workbook xmlns="{}" xmlns:r="{}"><sheets><sheet name="{}" sheetId="1" r:id="rId1"/></sheets>)"
             R"(</workbook>)",
             mainNamespace, relationshipsNamespace, name),
         {}});
    // rId1 here is what r:id="rId1" in workbook.xml points to; the two must change together.
    // Targets are relative to the xl folder.
    parts.push_back(
        {"xl/_rels/workbook.xml.rels",
         fmt::format(
             R"(<Relationships xmlns="{0}">)"
             R"(<Relationship Id="rId1" Type="{1}/worksheet" Target="worksheets/sheet1.xml"/>)"
             R"(<Relationship Id="rId2" Type="{1}/styles" Target="styles.xml"/></Relationships>)",
             packageRelationshipsNamespace, relationshipsNamespace),
         {}});
    parts.push_back(
        {"xl/styles.xml", fmt::format(R"(<styleSheet xmlns="{}">{}</styleSheet>)", mainNamespace, styles), {}});
    parts.push_back(
        {"xl/worksheets/sheet1.xml", {}, [&table](const PieceSink& sink) { produceWorksheet(table, sink); }});
    writeZipStored(path, parts);
}

void writeZipStored(const std::filesystem::path& path, const std::vector<XlsxPart>& parts) {
    // Produced parts are measured first, so their cell checks fail before
    // the file is opened.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> measured(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Parts with ready content keep a zero entry here, so that `measured` and `parts` share
        // the same index.
        if (!parts[i].produce) continue;
        zip::Crc32 crc;
        std::uint64_t size = 0;
        parts[i].produce([&](std::string_view bytes) {
            crc.update(bytes);
            size += bytes.size();
        });
        measured[i] = {crc.value(), size};
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot write Excel file.");
    try {
        zip::StoredArchiveWriter writer(out);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].produce) {
                writer.add(parts[i].name, parts[i].content);
                continue;
            }
            // A stored entry's checksum and size stand in front of its data, which is why they had
            // to be measured beforehand.
            writer.begin(parts[i].name, measured[i].first, measured[i].second);
            parts[i].produce([&writer](std::string_view bytes) { writer.write(bytes); });
        }
        writer.finish();
    } catch (const zip::ArchiveTooLarge&) {
        throw std::runtime_error("Excel export exceeds the supported file size.");
    }
    // Buffered bytes may fail only when they reach the disk, so the stream is flushed before its
    // state is tested.
    out.flush();
    if (!out) throw std::runtime_error("Cannot write Excel file.");
}

void saveXlsx(const std::filesystem::path& target, const ExportTable& table) {
    removeTemporariesOf(target);  // what an interrupted export to this target left
    replaceFile(target, [&table](const std::filesystem::path& temporary) { xlsxParts(temporary, table); });
}

}  // namespace pole::exports
