#pragma once

#include "Reports/ExportRows.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole::exports {

// The default layer style of a GeoPackage feature table: a QGIS style (QML)
// and an SLD 1.0.0 document, black dots with REJECT and DANGER poles red.
std::pair<std::string, std::string> qgisStyle(const ExportTable& table, const std::string& featureIdName);

// True when a field's source is exactly "disposition".
bool hasDispositionColumn(const std::vector<ExportField>& fields);

// The Qt Quick program that previews an image column.
std::string qmlImagePreview(const ExportField& field);

// A double-quoted Qt Quick string literal.
std::string qmlString(std::string_view text);

}  // namespace pole::exports
