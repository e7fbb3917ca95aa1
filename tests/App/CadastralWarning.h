#pragma once

#include "AppFixture.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"

#include <QLabel>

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
    explicit CadastralWarning(pole::ScreenContext& context) : context_(context) {
        pole::Inspection record = context.database()->createInspection();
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
        context.database()->saveInspection(record);
        id_ = record.id;
        const std::filesystem::path media = pole::dataDirectory() / "media" / std::to_string(id_);
        std::filesystem::create_directories(media.parent_path());
        writeFile(media, "in the way");
    }

    // Completes the record with the location check on (the settings in
    // force are kept otherwise); true when the warning was shown, which is
    // then dismissed.
    bool shownOnCompletion() {
        const pole::DeviceSettings kept = context_.settings();
        changeSettings(context_, [](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
        context_.setCurrent(context_.database()->loadInspection(id_));
        norv::test::statusLine(context_)->clear();
        context_.actions().completeInspection();
        bool warned = false;
        const bool ended = waitUntil([&] {
            if (pole::ui::ContentDialog* dialog = openDialog();
                dialog && norv::test::titleOf(dialog) == "GPS/Cadastral warning - may continue") {
                warned = true;
                return true;
            }
            return stoppedAtTheDrawing();
        });
        EXPECT_TRUE(ended) << "the completion neither warned nor reached the drawing";
        if (warned) {
            EXPECT_TRUE(pressDialogButton("Dismiss"));
            EXPECT_TRUE(waitUntil([this] { return stoppedAtTheDrawing(); }));
        }
        context_.useSettings(kept);
        return warned;
    }

private:
    bool stoppedAtTheDrawing() const { return norv::test::statusLine(context_)->text().startsWith("Drawing save failed: "); }

    pole::ScreenContext& context_;
    std::int64_t id_ = 0;
};

}  // namespace norv::test
