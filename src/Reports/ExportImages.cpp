#include "Reports/ExportImages.h"

#include "Configuration/ExportDefinition.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole::exports {

std::u16string toWide(std::string_view text) {
    auto wide = platform::decodeUtf8(text);
    if (!wide) throw std::runtime_error("Invalid UTF-8 export text.");
    return std::move(*wide);
}

std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source) {
    if (!isImageSource(source)) throw std::runtime_error("Not an image export source.");
    const bool drawing = source == "decay_diagram";
    const int slot = drawing ? 0 : source.back() - '0';
    if (!drawing) {
        if (auto stored = database.photo(record.id, slot)) return stored;
    }
    const std::string path =
        inspectionFieldText(record, drawing ? std::string("drawing_path") : fmt::format("photo{}", slot));
    if (path.empty()) return std::nullopt;
    toWide(path);
    Photo image;
    image.data = readStoredMediaFile(database.mediaFolder().parent_path(), path);
    if (drawing)
        image.mime = "image/bmp";
    else
        image.mime = image.data.size() > 1 && image.data[0] == 0x89 ? "image/png" : "image/jpeg";
    return image;
}

}  // namespace pole::exports
