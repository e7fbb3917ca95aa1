#pragma once

#include "Configuration/Catalogs.h"
#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"

#include <QRectF>
#include <Qt>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPainter;

namespace pole::invoice {

// Writes the invoice as a PDF whose pages are JPEG images drawn three times
// the page size: the design's background with the bound fields over it, or
// the built-in plain form when the design has none. The file is written
// beside the target, flushed and moved over it; after a failure the target
// is unchanged and nothing of the temporary is left. The company block
// comes from "CompanyBranding.xml" in force. Throws std::runtime_error with
// the user's sentence (and passes the validator's, the background rule's and
// the branding reader's through). Needs a QGuiApplication (fonts); any
// thread may call it.
void writeInvoicePdf(const std::filesystem::path& target, const Calculation& calculation,
                     const std::optional<BackgroundAsset>& background);
// The same with the branding file given; an empty path draws no branding.
void writeInvoicePdf(const std::filesystem::path& target, const Calculation& calculation,
                     const std::optional<BackgroundAsset>& background, const std::filesystem::path& brandingPath);

// The first form run on a pool thread from copies, the thread's crypto state
// released after; answers the failure text, nothing when the PDF was written.
std::optional<std::string> writeInvoicePdfOnPool(std::filesystem::path target, Calculation calculation,
                                                 std::optional<BackgroundAsset> background);

// The lines an invoice prints: those whose item shows zero amounts or whose
// quantity is not 0, in order.
std::vector<const Line*> printedLines(const Calculation& calculation);
// ceil(printed / capacity), at least 1.
std::size_t invoicePageCount(std::size_t printed, std::int32_t capacity);

// Draws page `page` of `pages` (printed lines [first, end)) onto a page
// bitmap three times the layout's size.
void renderInvoicePage(QPainter& painter, const QImage* background, const Calculation& calculation,
                       const std::vector<const Line*>& printed, std::size_t first, std::size_t end, std::size_t page,
                       std::size_t pages, const std::filesystem::path& brandingPath);

// Draws a text into a box in page points at the largest size from `size`
// down to 6, in steps of 0.5, at which it fits; throws "Invoice text does
// not fit the template. Shorten the invoice number or customer contact
// field." when none does and "Invalid invoice text." for invalid UTF-8.
// Wrapping text breaks at words, and inside a word only where the word alone
// is wider than the box. Answers the size drawn (0 for an empty text).
double fitText(QPainter& painter, std::string_view text, const QRectF& box, double size,
               Qt::Alignment horizontal, bool bold, bool wrap, bool top);

// Address line 1, line 2 when there is one, then "city, state zip".
std::string addressText(const config::Customer& customer);

// "Monday, March 4, 2024" for a day number (days since 1970-01-01).
std::string longDateText(std::int32_t day);

}  // namespace pole::invoice
