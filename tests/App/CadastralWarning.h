#pragma once

#include "AppOutside.h"
#include "Configuration/Folders.h"
#include "OutsideSteps.h"
#include "ScreenTest.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace norv::test {

// A draft with a township group and no position, whose completion shows the
// "GPS/Cadastral warning" each time the application has not shown it yet
// for that record. Its media folder is blocked, so every completion stops
// at the drawing and the record stays a draft.
class CadastralWarning {
public:
    explicit CadastralWarning(pole::App& app) : app_(app) {
        const auto records = openRecords();
        pole::Inspection record = records->createInspection();
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = "Elm St";
        record.header.job_number = "A-1";
        record.header.township = 12;
        record.header.range_number = 5;
        record.header.section = 9;
        record.pole_number = "P-1";
        record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                         {"class", "4"},      {"height", "40"},  {"original", "40"}};
        record.inspection_methods = {"Sound & Bore"};
        records->saveInspection(record);
        id_ = record.id;
        const std::filesystem::path media = pole::dataDirectory() / "media" / std::to_string(id_);
        std::filesystem::create_directories(media.parent_path());
        writeFile(media, "in the way");
    }

    // Completes the record in the handheld layout with the location check
    // on; true when the warning was shown, which is then dismissed. The check
    // is put in force as a start-up does, from a settings file with it on,
    // which leaves the warnings shown known (a settings screen's change of
    // it would forget them). Afterwards the start-up runs again on the
    // settings file as it was: the current record is then the start-up's
    // and HOME is shown.
    bool shownOnCompletion() {
        pole::DeviceSettings checking = settingsInForce();
        const std::string keptFile = readFile(pole::settingsPath());
        checking.checkGpsCadastral = true;
        checking.save(pole::settingsPath());
        app_.loadData();
        EXPECT_TRUE(openForEditing(app_, id_)) << "the record opens for editing";
        statusLabel()->clear();
        actionsOf(app_).completeInspection();
        bool warned = false;
        const bool ended = waitUntil([&] {
            if (pole::ui::ContentDialog* dialog = openDialog();
                dialog && titleOf(dialog) == "GPS/Cadastral warning - may continue") {
                warned = true;
                return true;
            }
            return stoppedAtTheDrawing();
        });
        EXPECT_TRUE(ended) << "the completion neither warned nor reached the drawing";
        if (warned) {
            EXPECT_TRUE(pressDialogButton("Dismiss"));
            EXPECT_TRUE(waitUntil([] { return stoppedAtTheDrawing(); }));
        }
        writeFile(pole::settingsPath(), keptFile);
        app_.loadData();
        return warned;
    }

private:
    static bool stoppedAtTheDrawing() { return statusText().startsWith("Drawing save failed: "); }

    pole::App& app_;
    std::int64_t id_ = 0;
};

}  // namespace norv::test
