#pragma once

#include "Platform/AccessEngine.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace norv::test {

// An Access engine that writes a transcript line for every call and answers
// with objects of its own:
//   method  `catalog.Create("…")`, property get `recordset.Fields`, put
//   `recordset.fields["Pole"].Value = "P1"`; texts quoted, objects by name.
// Objects are named after the call that made them ("connection", "database",
// "tabledefs", "tabledefs["T"]", "recordset.fields", …). "Create" makes the
// empty database file named by the connection text's Data Source and fails
// when that file exists already; "LoadFromFile" keeps the bytes of the file.
class RecordingAccessEngine : public pole::platform::AccessEngine {
public:
    struct LoadedFile {
        std::filesystem::path path;
        std::vector<std::uint8_t> bytes;
    };

    RecordingAccessEngine();

    pole::platform::AutomationObjectPtr create(std::string_view progId) override;

    // Makes create() wait, on whatever thread calls it, until releaseCreates().
    void holdCreates();
    void releaseCreates();
    // Calls of create() waiting now.
    int waitingCreates() const;

    // The next `times` calls whose transcript line begins with `prefix` fail
    // with the description; a failing "Create" still leaves its file behind.
    void failOn(const std::string& prefix, const std::string& description, int times = 1);

    std::set<std::string> registered{"ADOX.Catalog", "DAO.DBEngine.120"};
    // Size of the file "Create" makes (a sparse file when large).
    std::uintmax_t createdFileSize = 0;

    std::vector<std::string> transcript;
    std::vector<LoadedFile> loadedFiles;
    // Texts of the calls that failed, in order.
    std::vector<std::string> failures;

    // Called for every member call; returns the result.
    pole::platform::AutomationValue call(const std::string& object, const std::string& member,
                                         pole::platform::InvokeKind kind,
                                         std::span<const pole::platform::AutomationValue> arguments);

private:
    struct Failure {
        std::string prefix;
        std::string description;
        int times;
    };
    std::vector<Failure> failures_;
    mutable std::mutex holdMutex_;
    std::condition_variable released_;
    bool holding_ = false;
    int waiting_ = 0;
    int bookmarks_ = 0;
};

}  // namespace norv::test
