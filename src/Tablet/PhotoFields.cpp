/*
 * Clears a record's three photo path fields, then writes the unread paths after the held photos:
 * with one photo and two paths, they go to "photo2" and "photo3"; paths beyond the third slot are
 * dropped.
 */
#include "Tablet/PhotoFields.h"

#include <algorithm>
#include <array>

namespace pole {

void placePhotoFields(Inspection& record, const PhotoSlots& photos, const std::vector<std::string>& unreadFiles) {
    static const std::array<std::string, 3> keys{"photo1", "photo2", "photo3"};
    for (const std::string& key : keys) record.fields.erase(key);
    auto slot = static_cast<std::size_t>(std::count_if(photos.begin(), photos.end(), [](const auto& p) { return p.has_value(); }));
    for (const std::string& path : unreadFiles) {
        if (slot >= keys.size()) break;
        record.fields[keys[slot++]] = path;
    }
}

}  // namespace pole
