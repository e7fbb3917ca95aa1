#pragma once

#include "Records/Inspection.h"
#include "Records/ProviderInterfaces.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pole {

// The inspection database "inspections.sqlite3": one connection, opened and
// brought to the current schema by the constructor.
class Database : public ICadastralProvider, public IStandardsProvider {
public:
    // An empty timeZone means the machine's default zone. Throws
    // std::runtime_error; a constructor that throws leaves nothing open.
    Database(const std::filesystem::path& path, std::string inspector, std::string timeZone,
             bool preserveSnapshots);
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Inspector and zone of new records; "Select a supported US time zone."
    void setRecordDefaults(std::string inspector, std::string timeZone);

    std::filesystem::path fileName() const;

    // The first row of "PRAGMA integrity_check" ("ok" for a sound file).
    std::string integrityCheck() const;

    sqlite3* connection() const { return connection_; }
    const std::string& inspector() const { return inspector_; }
    const std::string& timeZone() const { return timeZone_; }

    using WeatherProvider = std::function<std::string(const Header&)>;
    // Supplies the weather text of newly created records once set.
    void setWeatherProvider(WeatherProvider provider) { weatherProvider_ = std::move(provider); }
    const WeatherProvider& weatherProvider() const { return weatherProvider_; }

    // When false, saving a record leaves its GPS columns alone.
    bool gpsEnabled = true;

    // Backup and restore.
    // Writes a verified backup file of the whole database and the media files
    // its records name; an existing target is replaced only by a sound file.
    void createBackup(const std::filesystem::path& target) const;
    // Replaces every record by those of a backup file; their media files go
    // to a new folder under dataFolder/"media", which loses what the former
    // records used. Until the final copy the database is untouched.
    void restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder);

private:
    WeatherProvider weatherProvider_;
    sqlite3* connection_ = nullptr;
    std::string inspector_;
    std::string timeZone_;
};

}  // namespace pole
