/*
 * Draws a calculated invoice as a PDF made of one JPEG image per page. writeInvoicePdf checks the
 * design and its background, divides the printed lines into pages and paints each into a bitmap of
 * three pixels to a page point. Each page is layered in a fixed order, background, classic form,
 * branding, then the bound values, so a later layer covers an earlier one. The invoice's text goes
 * through fitText, which shrinks the font until the text fits its box and throws if it cannot. The
 * file is committed after the last page, so an error on the way skips the commit.
 */
#include "Invoice/InvoicePdf.h"

#include "Configuration/CompanyBranding.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Platform/CryptoThreadScope.h"
#include "Platform/FontFamilies.h"
#include "Reports/BrandingHeader.h"
#include "Reports/JpegPdf.h"
#include "Reports/PdfFile.h"
#include "Reports/ReportBitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace pole::invoice {

namespace {

const char* const renderFailure = "Cannot render invoice PDF.";
const char* const doesNotFit =
    "Invoice text does not fit the template. Shorten the invoice number or customer contact field.";

const QColor textColour = QColor::fromRgba(0xFF202E2A);
const QColor ruleColour = QColor::fromRgba(0xFF5A6469);

// Fonts are sized in page points. Qt sizes fonts in whole pixels, so a font
// is made this many times larger and drawn under the inverse scale, which
// keeps half-point sizes exact.
constexpr double oversampling = 16.0;

// Text that cannot be converted is reported with one message fit for the user, whatever the
// conversion threw.
QString decode(std::string_view utf8) {
    try {
        return QString::fromStdU16String(toWide(utf8));
    } catch (const std::exception&) {
        throw std::runtime_error("Invalid invoice text.");
    }
}

QFont pageFont(double size, bool bold) {
    QFont font(QString::fromLatin1(platform::arialFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // At 16 times the size 9.5 points become exactly 152 pixels; unscaled, the size would have to
    // be rounded to 9 or 10.
    font.setPixelSize(static_cast<int>(std::lround(size * oversampling)));
    return font;
}

// Lays wrapping text out in lines `width` wide: broken at word boundaries,
// and inside a word only where the word alone is wider than a line. Line
// breaks in the text are kept. Answers the size the lines take.
QSizeF layOutWrapped(QTextLayout& layout, double width) {
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the height and the natural width are read, because it
        // decides which words the line takes.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

QRectF scaled(const QRectF& box, double factor) {
    return {box.x() * factor, box.y() * factor, box.width() * factor, box.height() * factor};
}

QImage decodeBackground(const BackgroundAsset& asset) {
    QByteArray bytes(reinterpret_cast<const char*>(asset.png.data()), static_cast<qsizetype>(asset.png.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    // Qt counts this limit in megabytes. At four bytes a pixel, 24 megapixels need about 92 of
    // them.
    reader.setAllocationLimit(256);  // up to 24 megapixels
    QImage image = reader.read();
    // A null image stands for both a damaged picture and one beyond the allocation limit.
    if (image.isNull()) throw std::runtime_error("Cannot decode invoice background.");
    return image;
}

// Answers the company only if its branding is to be drawn; no path, no file and a disabled entry
// all give nothing.
std::optional<config::Company> enabledBranding(const std::filesystem::path& brandingPath) {
    if (brandingPath.empty()) return std::nullopt;
    std::error_code error;
    // Only a file known to be missing counts as no branding. If the test itself fails, the reading
    // below is still tried, so its error is not hidden.
    if (!std::filesystem::exists(brandingPath, error) && !error) return std::nullopt;
    config::Company company = config::readCompanyBranding(brandingPath);
    if (!company.enabled) return std::nullopt;
    return company;
}

// Draws what a background picture would otherwise supply: title, column heads and rules. The
// columns are fixed in page points, while the vertical places follow the layout.
void drawClassicForm(QPainter& painter, const rules::Layout& layout, std::size_t rows, bool lastPage) {
    fitText(painter, "INVOICE", {40, 35, 250, 40}, 24, Qt::AlignLeft, true, false, false);
    painter.setPen(QPen(ruleColour, 0.5));
    painter.drawLine(QPointF(40, 110), QPointF(layout.width - 40, 110));
    const double headTop = layout.rowTop - 26;
    fitText(painter, "QTY", {40, headTop, 60, 22}, 9, Qt::AlignHCenter, true, false, false);
    fitText(painter, "DESCRIPTION", {105, headTop, 265, 22}, 9, Qt::AlignLeft, true, false, false);
    fitText(painter, "UNIT PRICE", {375, headTop, 85, 22}, 9, Qt::AlignRight, true, false, false);
    fitText(painter, "AMOUNT", {470, headTop, 100, 22}, 9, Qt::AlignRight, true, false, false);
    painter.setPen(QPen(ruleColour, 0.5));
    // One rule more than there are rows, so the last row is closed too: 3 rows of height 20 from
    // 200 give rules at 200, 220, 240 and 260.
    for (std::size_t k = 0; k <= rows; ++k) {
        const double y = layout.rowTop + static_cast<double>(k) * layout.rowHeight;
        painter.drawLine(QPointF(40, y), QPointF(layout.width - 40, y));
    }
    // The amount beside it is drawn by drawBindings at the same totalTop, also on the last page
    // only.
    if (lastPage) fitText(painter, "TOTAL", {300, layout.totalTop, 110, 26}, 12, Qt::AlignRight, true, false, false);
}

void drawBranding(QPainter& painter, const std::filesystem::path& brandingPath) {
    const std::optional<config::Company> company = enabledBranding(brandingPath);
    if (!company) return;
    drawBrandingHeader(painter, brandingPath, {40, 18, 230, 87}, true, BrandingLayout::LogoOnly);
    drawBrandingHeader(painter, brandingPath, {40, 125, 265, 67}, true, BrandingLayout::TextOnly);
    // Blanks the strip first, so that a footer in the background does not show through the
    // company's own.
    painter.fillRect(QRectF(40, 735, 532, 16), Qt::white);
    const std::string footer = company->website.empty() ? company->name : company->name + "  |  " + company->website;
    fitText(painter, footer, {40, 735, 532, 16}, 8, Qt::AlignLeft, false, false, false);
}

Qt::Alignment alignmentOf(const std::string& align) {
    if (align == "right") return Qt::AlignRight;
    if (align == "center") return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// The unit price of a percentage line is its rate, as in "12.50%", since it has no price per unit.
// A key not named here gives the line's amount.
std::string lineText(const std::string& key, const Line& line) {
    if (key == "line.quantity") return quantityText(line.quantity, line.quantityScale);
    if (key == "line.description") return line.item.description;
    if (key == "line.unitPrice")
        return line.item.kind == "percentage" ? percentText(line.item.rateBps) : moneyText(line.item.cents);
    return moneyText(line.amount);
}

// `first` and `end` bound this page's part of `printed`, with `end` left out. Bindings whose key
// starts with "line." repeat for each row, and the others are drawn once per page.
void drawBindings(QPainter& painter, const Calculation& calculation, const std::vector<const Line*>& printed,
                  std::size_t first, std::size_t end, bool lastPage) {
    const rules::Layout& layout = calculation.design.layout;
    for (const rules::Binding& binding : layout.bindings) {
        const Qt::Alignment align = alignmentOf(binding.align);
        if (binding.key.starts_with("line.")) {
            for (std::size_t i = first; i < end; ++i) {
                const double y = layout.rowTop + static_cast<double>(i - first) * layout.rowHeight;
                fitText(painter, lineText(binding.key, *printed[i]), {binding.x, y, binding.w, binding.h},
                        binding.font, align, false, true, false);
            }
            continue;
        }
        const QRectF box(binding.x, binding.y, binding.w, binding.h);
        if (binding.key == "invoice.customer") {
            fitText(painter, calculation.customer.name, box, binding.font, align, false, true, false);
        } else if (binding.key == "invoice.address") {
            // Several lines long, so it is set from the top of its box; the other values are
            // centred vertically.
            fitText(painter, addressText(calculation.customer), box, binding.font, align, false, true, true);
        } else if (binding.key == "invoice.date") {
            fitText(painter, longDateText(calculation.date), box, binding.font, align, false, true, false);
        } else if (binding.key == "invoice.number") {
            fitText(painter, calculation.number, box, binding.font, align, false, true, false);
        } else if (lastPage) {
            // The keys not handled above end here and print the total, on the last page only. Its
            // height comes from the layout's totalTop, not from the binding's y, to stay level
            // with the classic form's label.
            fitText(painter, moneyText(calculation.total), {binding.x, layout.totalTop, binding.w, binding.h},
                    binding.font, align, true, true, false);
        }
    }
}

}  // namespace

std::string addressText(const config::Customer& customer) {
    std::string text = customer.addressLine1;
    // Without a second address line its row is left out instead of staying blank.
    if (customer.addressLine2) text += "\n" + *customer.addressLine2;
    return text + "\n" + customer.city + ", " + customer.state + " " + customer.zipCode;
}

std::string longDateText(std::int32_t day) {
    static const char* const weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const std::chrono::sys_days days{std::chrono::days{day}};
    const std::chrono::year_month_day date{days};
    const std::chrono::weekday weekday{days};
    // c_encoding counts from Sunday as 0, which matches the table, while months count from 1 and
    // need the subtraction. Day 0 gives "Thursday, January 1, 1970".
    return std::string(weekdays[weekday.c_encoding()]) + ", " + months[static_cast<unsigned>(date.month()) - 1] + " " +
           std::to_string(static_cast<unsigned>(date.day())) + ", " + std::to_string(static_cast<int>(date.year()));
}

// Answers the font size used, or 0 for empty text, which draws nothing. The box is in page points
// and `size` is the largest size tried. The painter's own state is the same afterwards.
double fitText(QPainter& painter, std::string_view text, const QRectF& box, double size, Qt::Alignment horizontal,
               bool bold, bool wrap, bool top) {
    if (text.empty()) return 0;
    QString string = decode(text);
    const int flags = static_cast<int>(horizontal) | (top ? Qt::AlignTop : Qt::AlignVCenter);
    // QTextLayout does not break lines at a newline character but does at Unicode's line
    // separator.
    if (wrap) string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Measuring and drawing happen 16 times enlarged. The inverse scale set on the painter before
    // drawing brings the text back into the box.
    const QRectF target = scaled(box, oversampling);
    const auto fits = [&box](const QSizeF& needed) {
        // The small allowance keeps rounding in the font metrics from rejecting text that just
        // fills its box.
        return needed.width() / oversampling <= box.width() + 0.05 &&
               needed.height() / oversampling <= box.height() + 0.05;
    };
    // Half-point steps counted in whole numbers, so 9.5 stays 9.5.
    for (int step = 0; size - 0.5 * step >= 6; ++step) {
        // Starting at 8 the sizes tried are 8, 7.5, 7, 6.5 and 6. A starting size below 6 tries
        // nothing and ends in the error.
        const double tried = size - 0.5 * step;
        const QFont font = pageFont(tried, bold);
        if (!wrap) {
            // Measured with the same font, box and flags as the drawing below, so the test speaks
            // for what is drawn.
            if (!fits(QFontMetricsF(font).boundingRect(target, flags, string).size())) continue;
            // Saved so that the scale, font and pen set here do not reach the next drawing, which
            // expects page points.
            painter.save();
            painter.scale(1.0 / oversampling, 1.0 / oversampling);
            painter.setFont(font);
            painter.setPen(textColour);
            painter.drawText(target, flags, string);
            painter.restore();
            return tried;
        }
        QTextLayout layout(string, font);
        QTextOption option(horizontal);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const QSizeF needed = layOutWrapped(layout, target.width());
        if (!fits(needed)) continue;
        const double offset = top ? 0 : (target.height() - needed.height()) / 2;
        painter.save();
        painter.scale(1.0 / oversampling, 1.0 / oversampling);
        painter.setPen(textColour);
        layout.draw(&painter, QPointF(target.left(), target.top() + offset));
        painter.restore();
        return tried;
    }
    throw std::runtime_error(doesNotFit);
}

// The pointers lead into the calculation, which must stay alive and unchanged while they are used.
// Fixed and percentage lines have quantity 1 and so are kept; a unit line of 0 is dropped unless
// its item asks to show it.
std::vector<const Line*> printedLines(const Calculation& calculation) {
    std::vector<const Line*> lines;
    for (const Line& line : calculation.lines)
        if (line.item.showZero || line.quantity != 0) lines.push_back(&line);
    return lines;
}

std::size_t invoicePageCount(std::size_t printed, std::int32_t capacity) {
    // Raises a capacity of 0 or less to 1, which also keeps the division below valid.
    const auto perPage = static_cast<std::size_t>(std::max(capacity, 1));
    // Rounds up: 25 lines at 10 a page give (25 + 9) / 10 = 3 pages. Without lines there is still
    // one page, for the heading and the total.
    return std::max<std::size_t>(1, (printed + perPage - 1) / perPage);
}

// Expects a painter just begun on the page's bitmap, because it scales the painter without
// restoring it. `page` counts from 0, and a null background leaves the page white.
void renderInvoicePage(QPainter& painter, const QImage* background, const Calculation& calculation,
                       const std::vector<const Line*>& printed, std::size_t first, std::size_t end, std::size_t page,
                       std::size_t pages, const std::filesystem::path& brandingPath) {
    const rules::Design& design = calculation.design;
    const rules::Layout& layout = design.layout;
    const QRect device = painter.viewport();
    painter.fillRect(device, Qt::white);
    if (background) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn before the scale is set, since `device` is in pixels and the picture is stretched
        // over the whole bitmap.
        painter.drawImage(QRectF(device), *background);
    }
    // From here on coordinates are page points. The factor has to match the one writeInvoicePdf
    // sizes the bitmap by.
    painter.scale(3.0, 3.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const bool lastPage = page + 1 == pages;
    if (design.layout.background.empty()) drawClassicForm(painter, layout, end - first, lastPage);
    drawBranding(painter, brandingPath);
    drawBindings(painter, calculation, printed, first, end, lastPage);

    const std::string pageText = "Page " + std::to_string(page + 1) + " of " + std::to_string(pages);
    fitText(painter, pageText, {40, layout.height - 28, layout.width - 80, 16}, 8, Qt::AlignRight, false, false,
            false);
    // A calculation from sampleInvoice has its design set to unpublished, so it carries this mark
    // too.
    if (!design.published)
        fitText(painter, "DRAFT DESIGN", {40, layout.height - 28, 200, 16}, 8, Qt::AlignLeft, true, false, false);
}

void writeInvoicePdf(const std::filesystem::path& target, const Calculation& calculation,
                     const std::optional<BackgroundAsset>& background) {
    writeInvoicePdf(target, calculation, background, config::companyBrandingPath());
}

// Takes its arguments by value, so the work owns them for as long as it runs. A failure comes back
// as its text and success as nothing.
std::optional<std::string> writeInvoicePdfOnPool(std::filesystem::path target, Calculation calculation,
                                                 std::optional<BackgroundAsset> background) {
    const platform::CryptoThreadScope crypto;
    try {
        writeInvoicePdf(target, calculation, background);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

void writeInvoicePdf(const std::filesystem::path& target, const Calculation& calculation,
                     const std::optional<BackgroundAsset>& background, const std::filesystem::path& brandingPath) {
    const rules::Design& design = calculation.design;
    const rules::Layout& layout = design.layout;
    design.validate();
    // Both sides have to agree: this refuses a design that names a background when none is given,
    // and a given background that the design does not name.
    if (design.layout.background.empty() != !background) throw std::runtime_error("Invoice background is missing.");

    QImage backgroundImage;
    if (background) {
        checkBackground(*background);
        // The design names its background by hash, so a different picture cannot be drawn in its
        // place.
        if (background->hash != layout.background) throw std::runtime_error("Invoice background mismatch.");
        backgroundImage = decodeBackground(*background);
    }

    const std::vector<const Line*> printed = printedLines(calculation);
    const std::size_t pages = invoicePageCount(printed.size(), layout.capacity);
    // A classic invoice is a single page: with a capacity of 12, a thirteenth printed line is
    // refused here, before the file is begun.
    if (layout.mode == "classic" && pages > 1)
        throw std::runtime_error("The classic invoice has no space for additional items.");

    // Three pixels to a point: a page 612 points wide becomes 1836 pixels.
    const int bitmapWidth = static_cast<int>(std::lround(layout.width * 3));
    const int bitmapHeight = static_cast<int>(std::lround(layout.height * 3));
    reports::PdfMessages messages;
    messages.temporaryName = "Cannot create temporary filename.";
    messages.create = "Cannot create invoice PDF.";
    messages.write = "Invoice write failed.";
    messages.flushOpen = messages.flush = "Cannot flush output file.";
    messages.move = std::string(saveOutputFailure);
    reports::PdfFile file(target, pages,
                          {static_cast<std::int32_t>(std::lround(layout.width)),
                           static_cast<std::int32_t>(std::lround(layout.height)), bitmapWidth, bitmapHeight},
                          messages);
    file.setPointSize(layout.width, layout.height);

    const auto capacity = static_cast<std::size_t>(layout.capacity);
    std::vector<std::uint8_t> jpeg;
    for (std::size_t page = 0; page < pages; ++page) {
        QImage bitmap(bitmapWidth, bitmapHeight, reports::reportPageFormat);
        if (bitmap.isNull()) throw std::runtime_error(renderFailure);
        {
            // The inner block ends the painter before the bitmap is encoded, so the drawing is
            // finished by then.
            QPainter painter;
            if (!painter.begin(&bitmap)) throw std::runtime_error(renderFailure);
            // With 25 lines at 10 a page the ranges are 0 to 10, 10 to 20 and 20 to 25. With no
            // lines both ends are 0 and the page has no rows.
            const std::size_t first = std::min(page * capacity, printed.size());
            const std::size_t end = std::min(first + capacity, printed.size());
            renderInvoicePage(painter, background ? &backgroundImage : nullptr, calculation, printed, first, end,
                              page, pages, brandingPath);
        }
        reports::encodePageJpeg(bitmap, jpeg, {renderFailure, "Invoice image is too large."});
        file.addPage(jpeg);
    }
    file.commit();
}

}  // namespace pole::invoice
