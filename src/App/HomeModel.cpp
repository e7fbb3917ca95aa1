#include "App/HomeModel.h"

#include "Configuration/Text.h"

#include <algorithm>
#include <fmt/format.h>

namespace pole {

std::uint32_t integrityMarkColour(std::string_view integrityText) {
    return integrityText == "ok" ? integritySoundColour : integrityFaultColour;
}

HomeModel homeModel(const Inspection& current, std::vector<RecordListing> records, std::optional<std::int64_t> recordId,
                    const std::string& inspector, const std::string& headerMessages) {
    const auto completed = std::count_if(records.begin(), records.end(), [](const RecordListing& record) {
        return record.status == InspectionStatus::Completed;
    });
    HomeModel model;
    model.navigation = RecordNavigation(std::move(records), recordId.value_or(current.id));
    const RecordNavigation& navigation = model.navigation;

    const bool continuing = current.id != 0 && current.status == InspectionStatus::Draft;
    model.start = {"new.png", continuing ? "Continue inspection" : "New inspection", "", true,
                   current.id != 0 && headerMessages.empty(), std::nullopt};

    const auto previousId = navigation.previousId();
    const auto nextId = navigation.nextId();
    const auto selected = navigation.selectedId();
    model.previous = {previousId ? "previous active.png" : "previous inactive.png", "Previous record", "",
                      previousId.has_value(), true, previousId};
    model.edit = {selected ? "edit active.png" : "edit inactive.png", "Edit record", "", selected.has_value(),
                  selected.has_value(), selected};
    model.next = {nextId ? "next active.png" : "next inactive.png", "Next record", "", nextId.has_value(), true,
                  nextId};
    // The header's image marks it red while entries are missing, the
    // settings' while no inspector is set: the description says which.
    model.header = {headerMessages.empty() ? "header_001.png" : "header required_001.png", "Header information",
                    trim(headerMessages), true, true, std::nullopt};
    const bool noInspector = trim(inspector).empty();
    model.settings = {noInspector ? "settings focus.png" : "settings.png", "Settings",
                      noInspector ? "INSPECTOR REQUIRED" : "", true, true, std::nullopt};
    model.recordsLine = fmt::format("Records:  {}", completed);
    model.afterDeleteId = nextId ? nextId : previousId;
    return model;
}

int homeLogoWidth(int bandWidth) {
    return std::max(0, (bandWidth - 72) / 2);
}

int homeGraphicImageHeight(int buttonWidth, bool large) {
    const int divisor = large ? 3 : 1;
    const int cap = large ? 96 : 88;
    return std::max(24, std::min(buttonWidth / divisor, cap));
}

}  // namespace pole
