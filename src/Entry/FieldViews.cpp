/*
 * Reruns the display callbacks registered for one key, or all of them for wholeRecord; an unknown
 * key runs none.
 */
#include "Entry/FieldViews.h"

#include "Entry/RecordEditor.h"

namespace pole {

void FieldViews::refresh(const std::string& key) const {
    if (key == wholeRecord) {
        for (const auto& [shown, show] : views_) show();
        return;
    }
    const auto [first, last] = views_.equal_range(key);
    for (auto it = first; it != last; ++it) it->second();
}

}  // namespace pole
