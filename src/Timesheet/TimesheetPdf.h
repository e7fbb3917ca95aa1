#pragma once

#include "Records/Timesheets.h"

#include <QPen>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPainter;

namespace pole::timesheet {

// US Letter in page units (points), drawn at 3 pixels per unit.
inline constexpr int pageWidth = 612;
inline constexpr int pageHeight = 792;
inline constexpr int bitmapWidth = 1836;
inline constexpr int bitmapHeight = 2376;
inline constexpr std::size_t rowsPerPage = 13;

enum class Align { Left = 0, Centre = 1, Right = 2 };

// What the drawing functions of one page share.
struct PageContext {
    QPainter& painter;
    std::filesystem::path brandingPath;  // empty: none in force
    QPen pen;
};

// "2025-03-08" as "March 08, 2025".
std::string weekEndingText(const std::string& weekEnding);

// The pages a sheet needs.
std::size_t pageCount(const Sheet& sheet);

// Writes the sheet as a PDF of JPEG pages through a temporary file moved
// over the target; returns the page count. The branding in force is used
// unless one is given. Throws std::runtime_error or std::invalid_argument
// with the user's sentence; after a failure the target is as it was and no
// temporary file is left.
std::size_t writePdf(const std::filesystem::path& target, const std::filesystem::path& defaultLogo,
                     const Sheet& sheet);
std::size_t writePdf(const std::filesystem::path& target, const std::filesystem::path& defaultLogo,
                     const Sheet& sheet, const std::filesystem::path& brandingPath);

// Everything of one page but the default logo; rows [first, first + count).
void renderPage(PageContext& context, const Sheet& sheet, std::size_t first, std::size_t count,
                std::size_t pageIndex, std::size_t pages);

// The page as JPEG bytes into `bytes` (cleared on failure). Throws "Cannot
// render the timesheet PDF." or "Timesheet page is too large.".
void encodePageJpeg(const QImage& bitmap, std::vector<std::uint8_t>& bytes);

// Text in a page rectangle: one line cut with an ellipsis, or wrapped at
// words and cut at the bottom. Throws "Invalid timesheet text." for text
// that is not UTF-8.
void drawText(QPainter& painter, std::string_view utf8, const QRectF& rect, double size, Align align, bool bold,
              bool wrap);
void drawLine(PageContext& context, double x1, double y1, double x2, double y2);
void drawRectangle(PageContext& context, double x, double y, double width, double height);

// Refuses, with "Choose a filename other than application data or the
// source form.", a target that is the database, the settings file or the
// paper form in the program folder's "timesheet" folder.
void checkPdfTarget(const std::filesystem::path& target, const std::filesystem::path& databaseFile,
                    const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder);

}  // namespace pole::timesheet
