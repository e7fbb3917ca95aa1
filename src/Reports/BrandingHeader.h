#pragma once

#include <QRectF>

#include <filesystem>

class QPainter;

namespace pole {

// How the company logo and text share the block.
enum class BrandingLayout : int { LogoLeft = 0, LogoAbove = 1, LogoOnly = 2, TextOnly = 3 };

// Draws the company block of "CompanyBranding.xml" into `rect` (painter
// units). Nothing is drawn when the file is absent or branding is switched
// off. Throws the branding reader's errors, the file-system error of the
// existence test, "Company logo is unavailable." and "Invalid UTF-8.".
void drawBrandingHeader(QPainter& painter, const std::filesystem::path& brandingPath, const QRectF& rect,
                        bool fillWhite, BrandingLayout layout);

}  // namespace pole
