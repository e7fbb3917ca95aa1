/*
 * Draws a timesheet onto bitmaps, one per 13 rows, and stores them as the JPEG pages of a PDF.
 * writePdf checks the sheet and the target first, then for each page paints the logo, lets
 * renderPage add the form and its rows, encodes the bitmap and appends it; the commit comes last.
 * Layout is written in page units of 612 by 792, and a painter scale of 3 turns these into pixels.
 * drawText steps outside that scale and places its text in device pixels. Failures travel as
 * exceptions whose text is meant for the user.
 */
#include "Timesheet/TimesheetPdf.h"

#include "Configuration/CompanyBranding.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Platform/FontFamilies.h"
#include "Reports/BrandingHeader.h"
#include "Reports/JpegPdf.h"
#include "Reports/PdfFile.h"
#include "Reports/ReportBitmap.h"
#include "Timesheet/Hours.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef NORV_TIMESHEET_ADDRESS
// A comma-separated list of string literals that becomes the initialiser of defaultAddress.
// renderPage reads entries 0 to 2, so a replacement must supply at least three.
#define NORV_TIMESHEET_ADDRESS "P.O. Box 1450", "Fargo, ND 58107", "www.fenwold.example"
#endif

namespace pole::timesheet {

namespace {

// Shared by the logo, painter, text and JPEG steps, so these failures read the same to the user.
const char* const renderFailure = "Cannot render the timesheet PDF.";
const char* const defaultAddress[] = {NORV_TIMESHEET_ADDRESS};
const char* const dayHeadings[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Replaces whatever the conversion throws with one sentence fit to show the user.
QString decode(std::string_view utf8) {
    try {
        const std::u16string wide = toWide(utf8);
        return QString::fromStdU16String(wide);
    } catch (const std::exception&) {
        throw std::runtime_error("Invalid timesheet text.");
    }
}

// The lines of wrapped text within `width`; the last one that fits cut with
// an ellipsis when more follow.
std::vector<QString> wrappedLines(const QString& text, const QFont& font, double width, std::size_t maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Start and length of each laid-out line within the text. The whole text is laid out first, so
    // the loop below knows whether anything follows the last line it may keep.
    std::vector<std::pair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();

    const QFontMetricsF metrics(font);
    std::vector<QString> lines;
    for (std::size_t i = 0; i < spans.size() && i < maxLines; ++i) {
        QString line = text.mid(spans[i].first, spans[i].second);
        if (i + 1 == maxLines && i + 1 < spans.size()) {
            // Takes everything from this line's start to the end of the text, not just the line's
            // own span, with breaks turned to spaces so it can be cut as one line. The added
            // ellipsis matters when the rest is short: "a", a break and "b" would fit the width
            // uncut, and nothing would show that lines were joined.
            QString rest = text.mid(spans[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            line = metrics.elidedText(rest.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        }
        // A span includes the break or spaces that ended its line; left on, they would go into the
        // drawn text and could shift centred or right-aligned lines.
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back() == QLatin1Char(' ')))
            line.chop(1);
        lines.push_back(line);
    }
    return lines;
}

void drawPage(QPainter& painter, PageContext& context, const Sheet& sheet, std::size_t first, std::size_t count,
              std::size_t pageIndex, std::size_t pages, const QImage& logo) {
    // 612 by 792 units times 3 fills the 1836 by 2376 bitmap. drawText reads this factor back from
    // the painter's transform, so it must be set before renderPage runs.
    painter.scale(3.0, 3.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painted before renderPage, because enabled branding whites out this area and draws its own
    // header there.
    painter.drawImage(QRectF(42, 36, 160, 78), logo);
    renderPage(context, sheet, first, count, pageIndex, pages);
}

}  // namespace

std::string weekEndingText(const std::string& weekEnding) {
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // The parsed value is a day count from 1970-01-01, which sys_days turns into a calendar date.
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{parseWeekEndingDate(weekEnding)}}};
    const unsigned day = static_cast<unsigned>(date.day());
    // Months count from 1, the table from 0. The zero is added by hand because to_string does not
    // pad.
    return std::string(months[static_cast<unsigned>(date.month()) - 1]) + " " + (day < 10 ? "0" : "") +
           std::to_string(day) + ", " + std::to_string(static_cast<int>(date.year()));
}

std::size_t pageCount(const Sheet& sheet) {
    // Division rounded up: 13 rows give 25 / 13 = 1 page, 14 rows give 26 / 13 = 2, and no rows
    // give 0.
    return (sheet.rows.size() + rowsPerPage - 1) / rowsPerPage;
}

void drawText(QPainter& painter, std::string_view utf8, const QRectF& rect, double size, Align align, bool bold,
              bool wrap) {
    QString text = decode(utf8);
    if (text.isEmpty()) return;
    // Dropping carriage returns first makes a CR LF pair one break. The text layout starts a new
    // line at LineSeparator, which is why line feeds are replaced by it.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    // Font sizes are points at 96 pixels an inch of page units, as the
    // bitmap's default resolution makes them; glyphs are sized in device
    // pixels so they come from the glyph cache.
    const QTransform world = painter.worldTransform();
    // From here on box is in device pixels while rect stays in page units; the drawing below runs
    // with the transform reset and so needs box.
    const QRectF box = world.mapRect(rect);
    QFont font(QString::fromLatin1(platform::arialFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // Size 10 at scale 3 gives 10 * 96 / 72 * 3 = 40 pixels. The lower bound of 1 is there because
    // Qt refuses a pixel size of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 96.0 / 72.0 * world.m11()))));
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();

    std::vector<QString> lines;
    if (wrap) {
        // The number of whole lines the box holds, but at least one, so a box lower than a line
        // still shows text.
        const auto fitting = static_cast<std::size_t>(std::max(1.0, std::floor(box.height() / lineHeight)));
        lines = wrappedLines(text, font, box.width(), fitting);
    } else {
        text.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.push_back(metrics.elidedText(text, Qt::ElideRight, box.width()));
    }
    const double height = lineHeight * static_cast<double>(lines.size());
    // The limit of 40 is in page units. Wrapped text in a taller box, such as the 109-unit notes,
    // starts at the top; the 26-unit "Total\nHours" heading and single lines are centred
    // vertically.
    double y = wrap && rect.height() > 40 ? box.top() : box.top() + (box.height() - height) / 2.0;
    const Qt::Alignment horizontal =
        align == Align::Centre ? Qt::AlignHCenter : align == Align::Right ? Qt::AlignRight : Qt::AlignLeft;

    // Keeps the caller's scale, clip, font and pen, which the next lines replace, and restore()
    // brings them back. Without it, everything drawn afterwards would land at a third of its size.
    painter.save();
    painter.resetTransform();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Glyphs that reach past the rectangle are cut here, so they cannot run into the neighbouring
    // table cells.
    painter.setClipRect(box, Qt::IntersectClip);
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight), horizontal | Qt::AlignTop | Qt::TextSingleLine,
                         line);
        y += lineHeight;
    }
    painter.restore();
    if (!painter.isActive()) throw std::runtime_error(renderFailure);
}

void drawLine(PageContext& context, double x1, double y1, double x2, double y2) {
    // Set on each call, so a line does not depend on the pen an earlier drawing step left behind.
    context.painter.setPen(context.pen);
    context.painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void drawRectangle(PageContext& context, double x, double y, double width, double height) {
    context.painter.setPen(context.pen);
    // Outline only: a brush left on the painter would fill the box and cover what lies beneath.
    context.painter.setBrush(Qt::NoBrush);
    context.painter.drawRect(QRectF(x, y, width, height));
}

void renderPage(PageContext& context, const Sheet& sheet, std::size_t first, std::size_t count,
                std::size_t pageIndex, std::size_t pages) {
    QPainter& painter = context.painter;
    drawText(painter, "PAYROLL", {230, 36, 342, 65}, 32, Align::Centre, true, false);
    drawRectangle(context, 40, 123, 190, 57);
    drawText(painter, defaultAddress[0], {48, 127, 175, 15}, 10, Align::Left, true, false);
    drawText(painter, defaultAddress[1], {48, 143, 175, 15}, 10, Align::Left, true, false);
    drawText(painter, defaultAddress[2], {48, 159, 175, 14}, 10, Align::Left, true, false);

    if (!context.brandingPath.empty() && config::readCompanyBranding(context.brandingPath).enabled) {
        // The white area spans x 39 to 231 and y 31 to 182, which covers the default logo and the
        // address box with its border. It must therefore follow those and come before the branding
        // header. If a position above changes, this rectangle has to change with it.
        painter.fillRect(QRectF(39, 31, 192, 151), Qt::white);
        drawBrandingHeader(painter, context.brandingPath, QRectF(40, 32, 190, 148), false, BrandingLayout::LogoAbove);
    }

    drawText(painter, "Job Number: " + sheet.jobNumber, {282, 170, 292, 19}, 10, Align::Left, false, false);
    drawText(painter, "Customer: " + sheet.customer, {282, 190, 292, 19}, 10, Align::Left, false, false);
    drawText(painter, "Week Ending: " + weekEndingText(sheet.weekEnding), {282, 210, 292, 19}, 10, Align::Left, false,
             false);
    drawLine(context, 282, 231, 574, 231);

    // Column edges: the name from 38 to 282, seven days of 30 up to 492, then 44 for the total and
    // 38 for office use. The cell rectangles below repeat these numbers and must move with them.
    for (const double x : {38, 282, 312, 342, 372, 402, 432, 462, 492, 536, 574}) drawLine(context, x, 242, x, 502);
    drawLine(context, 38, 242, 574, 242);
    // Fourteen lines bound 13 rows of 18 units; the last, at 268 + 18 * 13 = 502, meets the foot
    // of the vertical lines. A change to rowsPerPage needs this grid changed too.
    for (int k = 0; k <= 13; ++k) drawLine(context, 38, 268 + 18 * k, 574, 268 + 18 * k);

    drawText(painter, "Employee Name", {41, 242, 238, 26}, 10, Align::Centre, true, false);
    for (int d = 0; d < 7; ++d) drawText(painter, dayHeadings[d], {282.0 + 30 * d, 242, 30, 26}, 8, Align::Centre, true, false);
    drawText(painter, "Total\nHours", {492, 242, 44, 26}, 8, Align::Centre, true, true);
    drawText(painter, "Office\nUse", {536, 242, 38, 26}, 8, Align::Centre, true, true);

    // Rows beyond count keep their empty grid cells, so a short last page still shows the full
    // table.
    for (std::size_t r = 0; r < count; ++r) {
        const Row& row = sheet.rows.at(first + r);
        const double y = 268.0 + 18.0 * static_cast<double>(r);
        drawText(painter, row.name, {41, y, 238, 18}, 9, Align::Left, false, false);
        for (int d = 0; d < 7; ++d) {
            // A day without a value stays empty, while an entered 0 is printed; the two are
            // different on the sheet.
            if (const auto& value = row.quarters[static_cast<std::size_t>(d)])
                drawText(painter, quartersText(*value), {282.0 + 30 * d, y, 30, 18}, 9, Align::Centre, false, false);
        }
        drawText(painter, quartersText(totalQuarters(row.quarters)), {492, y, 44, 18}, 9, Align::Centre, true, false);
    }

    drawText(painter, "Notes:", {40, 511, 60, 18}, 10, Align::Left, true, false);
    drawRectangle(context, 40, 533, 534, 125);
    drawText(painter, sheet.notes, {48, 541, 518, 109}, 10, Align::Left, false, true);
    drawText(painter, "Page " + std::to_string(pageIndex + 1) + " of " + std::to_string(pages), {40, 715, 534, 16}, 8,
             Align::Centre, false, false);
}

std::size_t writePdf(const std::filesystem::path& target, const std::filesystem::path& defaultLogo,
                     const Sheet& sheet) {
    // Passes the branding path in force; the other overload does the work.
    return writePdf(target, defaultLogo, sheet, config::companyBrandingPath());
}

std::size_t writePdf(const std::filesystem::path& target, const std::filesystem::path& defaultLogo,
                     const Sheet& sheet, const std::filesystem::path& brandingPath) {
    // The checks from here to the logo all run before the output file object exists, so a refusal
    // leaves the target alone.
    if (sheet.inspector.empty() || sheet.rows.empty())
        throw std::runtime_error("Set an inspector in Settings before generating a timesheet.");
    // The result is dropped; the call is made so that a date it refuses stops the work here and
    // not halfway through a page.
    parseWeekEndingDate(sheet.weekEnding);
    // quartersText indexes a table by the remainder and relies on counts that are not negative; 96
    // is 24 hours.
    for (const Row& row : sheet.rows)
        for (const auto& value : row.quarters)
            if (value && (*value < 0 || *value > 96)) throw std::runtime_error("Invalid timesheet hours.");
    // Saving would otherwise replace the logo that the pages are drawn from.
    if (isSameFile(target, defaultLogo)) throw std::runtime_error("Choose a different output filename.");

    QImageReader reader(QString::fromStdString(defaultLogo.string()));
    const QImage logo = reader.read();
    if (logo.isNull()) throw std::runtime_error(renderFailure);

    const std::size_t pages = pageCount(sheet);
    reports::PdfMessages messages;
    messages.temporaryName = "Cannot create temporary filename.";
    messages.create = "Cannot create the timesheet PDF.";
    messages.write = "Timesheet PDF write failed.";
    messages.flushOpen = messages.flush = "Cannot flush output file.";
    messages.move = "Cannot save output. Close any viewer using the file and check folder permissions.";
    reports::PdfFile file(target, pages, {pageWidth, pageHeight, bitmapWidth, bitmapHeight}, messages);

    // One buffer serves all pages; each encode refills it before addPage reads it.
    std::vector<std::uint8_t> jpeg;
    for (std::size_t page = 0; page < pages; ++page) {
        QImage bitmap(bitmapWidth, bitmapHeight, reports::reportPageFormat);
        if (bitmap.isNull()) throw std::runtime_error("Cannot allocate timesheet image.");
        bitmap.fill(Qt::white);
        {
            // Lives in its own block so that painting has ended before the bitmap is encoded.
            QPainter painter;
            if (!painter.begin(&bitmap)) throw std::runtime_error(renderFailure);
            PageContext context{painter, brandingPath, QPen(Qt::black, 0.7)};
            // With 20 rows, page 0 takes 13 from row 0 and page 1 takes the remaining 7 from row
            // 13.
            const std::size_t first = page * rowsPerPage;
            drawPage(painter, context, sheet, first, std::min(rowsPerPage, sheet.rows.size() - first), page, pages,
                     logo);
        }
        encodePageJpeg(bitmap, jpeg);
        file.addPage(jpeg);
    }
    // Reached only when each page was drawn and added; an exception before this skips the commit.
    file.commit();
    return pages;
}

// Adds this report's own error sentences to the shared encoder.
void encodePageJpeg(const QImage& bitmap, std::vector<std::uint8_t>& bytes) {
    reports::encodePageJpeg(bitmap, bytes, {renderFailure, "Timesheet page is too large."});
}

void checkPdfTarget(const std::filesystem::path& target, const std::filesystem::path& databaseFile,
                    const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder) {
    // Compares files through isSameFile and not by path text. A file that saving must not
    // overwrite belongs in this list.
    for (const auto& own : {databaseFile, settingsFile, programFolder / "timesheet" / "TimeSheet.pdf"})
        if (isSameFile(target, own))
            throw std::runtime_error("Choose a filename other than application data or the source form.");
}

}  // namespace pole::timesheet
