#pragma once

#include "Records/Inspection.h"
#include "Reports/ReportPage.h"
#include "Reports/ReportPages.h"
#include "Reports/ReportRow.h"

#include <QImage>

#include <filesystem>
#include <vector>

namespace pole::reports {

// The report page: 1008 x 612 points carrying a 4200 x 2550 pixel image.
inline constexpr int reportPageWidth = 1008;
inline constexpr int reportPageHeight = 612;
inline constexpr int reportImageWidth = 4200;
inline constexpr int reportImageHeight = 2550;

// The completed records in creation order (then by id), one row each.
std::vector<Row> rowsFromRecords(std::vector<Inspection> records, Layout layout);

// Draws one page's rows and, when `branding` is given, the company block
// onto a bitmap that shows the form (4200 x 2550).
void drawReportPage(QImage& bitmap, const std::vector<Row>& pageRows, const Page& page, Layout layout,
                    const std::filesystem::path& branding, Result& result);

// Writes the inspection report of the completed records to `target`, every
// page drawn on the form background with the company block. Pages are drawn
// and encoded on worker threads and written in order. Needs a
// QGuiApplication; runs on any thread. A failure leaves an existing target
// untouched and no temporary file.
Result exportPdf(const std::filesystem::path& target, const std::filesystem::path& background,
                 std::vector<Inspection> records, Layout layout);

}  // namespace pole::reports
