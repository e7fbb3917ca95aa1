#pragma once

#include "AppFakes.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "OwnContext.h"
#include "Records/Database.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace norv::test {

// Record entry alone over a window of the test's own (see OwnContext.h),
// with the configuration folders of the test's program and data folders in
// force. The other rooms' calls do nothing: asked for HOME, the screen shown
// stays, and HOME is only counted.
class OwnRecordEntry {
public:
    explicit OwnRecordEntry(const AppFakes& fakes)
        : folders_(),
          own_(fakes),
          entry_(own_.context().partsFor<pole::RecordEntry::Parts>(),
                 {.showHome = [this](std::optional<std::int64_t>) { ++homes_; },
                  .showWeatherStatus = [] {},
                  .refreshWeather = [] {},
                  .numericDialog = [](const pole::Inspection&, std::string, QString)
                      -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }}) {}
    OwnRecordEntry(const OwnRecordEntry&) = delete;
    OwnRecordEntry& operator=(const OwnRecordEntry&) = delete;

    pole::RecordEntry& entry() { return entry_; }
    pole::ScreenContext& context() { return own_.context(); }
    QString status() const { return own_.status(); }
    // How often record entry asked for HOME.
    int homesShown() const { return homes_; }
    // The saved record `id`, read from the records file, becomes the one
    // the screens work on.
    void useRecord(std::int64_t id) { context().record().replace(context().openDatabase().get()->loadInspection(id)); }

private:
    // Set before the room exists and reset after it is gone.
    struct Folders {
        Folders() { pole::config::setConfigurationFolders(pole::assetsDirectory(), pole::dataDirectory()); }
        ~Folders() { pole::config::setConfigurationFolders({}, {}); }
    };

    Folders folders_;
    OwnContext own_;
    int homes_ = 0;
    pole::RecordEntry entry_;
};

}  // namespace norv::test
