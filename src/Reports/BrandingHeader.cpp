/*
 * Paints a company's logo and address lines into a rectangle of a QPainter. The branding file is
 * tested for existence and read first, so absent or disabled branding returns before the painter
 * is touched. The logo then takes its share of the rectangle and the text lines are stacked in
 * what is left. SavedState puts the clip, pen and render hint back on return and on exception.
 */
#include "Reports/BrandingHeader.h"

#include "Configuration/CompanyBranding.h"
#include "Configuration/Text.h"
#include "Platform/FontFamilies.h"
#include "Reports/ReportFont.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

QImage readLogo(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    // The decoder is picked from the file's bytes, so a logo with a wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    // The limit counts megabytes: 8000 x 8000 pixels at 8 bytes each need about 488.
    reader.setAllocationLimit(512);  // logos up to 8000 x 8000
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw std::runtime_error("Company logo is unavailable.");
    return image;
}

// Restores the painter on every exit.
class SavedState {
public:
    explicit SavedState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~SavedState() { painter_.restore(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    QPainter& painter_;
};

}  // namespace

void drawBrandingHeader(QPainter& painter, const std::filesystem::path& brandingPath, const QRectF& rect,
                        bool fillWhite, BrandingLayout layout) {
    std::error_code error;
    const bool exists = std::filesystem::exists(brandingPath, error);
    // These three errors mean that there is no such file, which counts as no branding. Others,
    // such as a denied permission, are thrown.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
        error != std::errc::filename_too_long)
        throw std::filesystem::filesystem_error("exists", brandingPath, error);
    if (!exists) return;

    const config::Company company = config::readCompanyBranding(brandingPath);
    if (!company.enabled) return;

    SavedState state(painter);
    painter.setClipRect(rect, Qt::IntersectClip);
    if (fillWhite) painter.fillRect(rect, Qt::white);

    QRectF text = rect;
    const bool hasLogo = !company.logo.empty() && layout != BrandingLayout::TextOnly;
    if (hasLogo) {
        const QImage logo = readLogo(brandingPath.parent_path() / company.logo);
        QRectF box = rect;
        if (layout == BrandingLayout::LogoLeft) box.setWidth(rect.width() * 0.48);
        if (layout == BrandingLayout::LogoAbove) box.setHeight(rect.height() * 0.48);
        // The smaller ratio shows the whole logo in its proportions: a 400 x 100 logo in a 96 x 50
        // box gets min(0.5, 0.24) = 0.24, is drawn 96 x 24 and centred with 13 above and below.
        const double scale = std::min(box.height() / logo.height(), box.width() / logo.width());
        const QSizeF drawn(logo.width() * scale, logo.height() * scale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(box.x() + (box.width() - drawn.width()) * 0.5,
                                         box.y() + (box.height() - drawn.height()) * 0.5),
                                 drawn),
                          logo);
        if (layout == BrandingLayout::LogoLeft) text.adjust(box.width() + 5, 0, 0, 0);
        if (layout == BrandingLayout::LogoAbove) text.adjust(0, box.height() + 3, 0, 0);
    }

    std::vector<std::string> lines;
    // Without a logo this layout falls back to the company name, so the block is not left blank.
    if (layout == BrandingLayout::LogoOnly) {
        if (hasLogo) return;
        lines.push_back(company.name);
    } else {
        lines = company.addressLines();
    }

    // The lines share the height, at most 12 each: four lines in 40 get 10 and a font size of 7.6.
    // Counting at least one line avoids a division by zero.
    const double lineHeight =
        std::min(text.height() / static_cast<double>(std::max<std::size_t>(lines.size(), 1)), 12.0);
    const reports::ReportFont font(std::max(lineHeight * 0.76, 5.0));
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromStdU16String(utf8ToWide(lines[i]));
        const QRectF box(text.x(), text.y() + static_cast<double>(i) * lineHeight, text.width(), lineHeight);
        font.draw(painter, box, Qt::AlignLeft | Qt::AlignTop, font.elided(line, box.width()));
    }
}

}  // namespace pole
