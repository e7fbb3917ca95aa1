#pragma once

#include "App/ui/RecordEntry.h"
#include "Records/Inspection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace norv::test {

// What record entry made alone asks of the other rooms, answered by
// nothing: no home to go to, no weather, and a keypad closed at once.
inline pole::RecordEntry::OtherRooms idleRooms() {
    return {.showHome = [](std::optional<std::int64_t>) {},
            .showWeatherStatus = [] {},
            .refreshWeather = [] {},
            .numericDialog = [](const pole::Inspection&, std::string, QString)
                -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
}

}  // namespace norv::test
