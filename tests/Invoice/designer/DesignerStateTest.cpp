/*
 * Tests of the designer's state and of small helpers for ids, invoice days and customer lookup.
 * The state tests give a DesignerState a temporary program folder holding the real background
 * image, open a template, then edit, undo, redo or publish and compare the template, the unsaved
 * mark, the history and the preview. The template's label serves as the marker that tells which
 * version is the edited one. The image has to be in the folder first, because opening a template
 * reads it and puts its hash into the layout.
 */
#include "Invoice/designer/DesignerState.h"

#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pole::invoice::DesignerState;
using pole::invoice::rules::Design;

// A program folder holding the shipped background image.
struct ProgramFolder {
    norv::test::TempDir folder;
    ProgramFolder() {
        fs::create_directories(folder / "invoices");
        fs::copy_file(pole::assetsDirectory() / "invoices" / "invoice-background.png",
                      folder / "invoices" / "invoice-background.png");
    }
};

Design labelled(const std::string& label) {
    Design design;
    design.label = label;
    return design;
}

// One step of a sequence: an edit renaming the template, an undo or a redo.
struct Step {
    char kind;  // 'e' edit, 'u' undo, 'r' redo
    std::string label;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::string label;  // of the edited template afterwards
    std::size_t undo;
    std::size_t redo;
    bool published;
    std::string oldestUndo;  // label at the front of the undo side, when any
};

std::vector<Step> edits(int count) {
    std::vector<Step> steps;
    for (int i = 1; i <= count; ++i) steps.push_back({'e', "edit " + std::to_string(i)});
    return steps;
}

std::vector<Sequence> sequences() {
    // Each row starts from a published template labelled "Opened". Rows that end on that version
    // expect the published flag to be set, while a row that ends on an edited version expects a
    // draft.
    std::vector<Sequence> table{
        {"one edit", {{'e', "A"}}, "A", 1, 0, false, "Opened"},
        {"undo of one edit", {{'e', "A"}, {'u', ""}}, "Opened", 0, 1, true, ""},
        {"undo then redo", {{'e', "A"}, {'u', ""}, {'r', ""}}, "A", 1, 0, false, "Opened"},
        {"edit after undos clears redo",
         {{'e', "A"}, {'e', "B"}, {'u', ""}, {'u', ""}, {'e', "C"}},
         "C",
         1,
         0,
         false,
         "Opened"},
        {"undo on empty side", {{'u', ""}}, "Opened", 0, 0, true, ""},
        {"redo on empty side", {{'e', "A"}, {'r', ""}}, "A", 1, 0, false, "Opened"},
        {"two undos, one redo", {{'e', "A"}, {'e', "B"}, {'u', ""}, {'u', ""}, {'r', ""}}, "A", 1, 1, false, "Opened"},
    };
    // The 41 edits put "Opened" and "edit 1" to "edit 40" on the undo side, 41 entries in all.
    // With a cap of 40 the oldest one, "Opened", falls off and "edit 1" is at the front.
    Sequence capped{"41 edits keep 40", edits(41), "edit 41", 40, 0, false, "edit 1"};
    table.push_back(capped);
    // Of the 41 undos 40 succeed and end on "edit 1", and the last finds an empty side. "Opened"
    // can no longer be reached, so the template stays a draft, and the 40 undone versions wait on
    // the redo side.
    Sequence cappedUndone{"41 edits then 41 undos stop at the cap", edits(41), "edit 1", 0, 40, false, ""};
    for (int i = 0; i < 41; ++i) cappedUndone.steps.push_back({'u', ""});
    table.push_back(cappedUndone);
    return table;
}

TEST(DesignerState, UndoAndRedoFollowEditSequences) {
    ProgramFolder program;
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        DesignerState state(program.folder.path());
        Design opened = labelled("Opened");
        opened.published = true;
        state.open(opened);
        ASSERT_FALSE(state.dirty());
        bool changed = false;
        for (const Step& step : sequence.steps) {
            // A preview is set before each step, so whether it is still there afterwards tells if
            // the step counted as a change.
            state.showPreview(pole::invoice::Calculation(), std::string());
            const bool wasDirty = state.dirty();
            bool stepChanged = true;
            if (step.kind == 'e') {
                state.edit([&](Design& design) { design.label = step.label; });
            } else {
                // The argument picks the direction, true for redo, and the result is false when
                // that side of the history is empty.
                stepChanged = state.undo(step.kind == 'r');
            }
            if (stepChanged) {
                // An undo back to the opened version still counts as unsaved: the mark follows the
                // act of changing, not a comparison with the stored template.
                EXPECT_TRUE(state.dirty());
                EXPECT_FALSE(state.previewResult().has_value()) << "a preview outlived a change";
            } else {
                EXPECT_EQ(state.dirty(), wasDirty) << "an empty side changed the flags";
                EXPECT_TRUE(state.previewResult().has_value()) << "an empty side dropped the preview";
            }
            changed = changed || stepChanged;
        }
        EXPECT_EQ(state.design().label, sequence.label);
        EXPECT_EQ(state.undoSteps().size(), sequence.undo);
        EXPECT_EQ(state.redoSteps().size(), sequence.redo);
        EXPECT_EQ(state.design().published, sequence.published);
        EXPECT_EQ(state.dirty(), changed);
        if (!sequence.oldestUndo.empty()) {
            ASSERT_FALSE(state.undoSteps().empty());
            EXPECT_EQ(state.undoSteps().front().label, sequence.oldestUndo);
        }
        // Every template that became the edited one carries the built-in layout.
        EXPECT_EQ(state.design().layout.mode, "bands");
        ASSERT_TRUE(state.background().has_value());
        EXPECT_EQ(state.design().layout.background, state.background()->hash);
    }
}

TEST(DesignerState, OpeningReplacesTheLayoutAndEmptiesTheHistory) {
    ProgramFolder program;
    DesignerState state(program.folder.path());
    state.open(labelled("First"));
    state.edit([](Design& design) { design.label = "Changed"; });
    // What belongs to the template open before.
    state.select(7);
    state.showEditorPage(1);
    state.showPreview(pole::invoice::Calculation(), "{earlier run}");
    Design stored = labelled("Second");
    // A stored layout in another mode with another hash shows that opening puts the built-in
    // layout in place of what the template brought along.
    stored.layout.mode = "classic";
    stored.layout.background = std::string(64, 'a');
    state.open(stored);
    EXPECT_TRUE(state.undoSteps().empty());
    EXPECT_TRUE(state.redoSteps().empty());
    EXPECT_FALSE(state.dirty());
    EXPECT_EQ(state.selectedItem(), 0u);
    EXPECT_EQ(state.editorPage(), 0);
    EXPECT_FALSE(state.previewResult().has_value());
    EXPECT_EQ(state.recordedRunId(), "");
    EXPECT_EQ(state.design().label, "Second");
    EXPECT_EQ(state.design().layout.mode, "bands");
    EXPECT_EQ(state.design().layout.bindings, pole::invoice::classicTemplate().bindings);
    EXPECT_EQ(state.design().layout.background, pole::invoice::assetHash(state.background()->png));
}

TEST(DesignerState, AMissingBackgroundKeepsTheEditedTemplate) {
    ProgramFolder program;
    DesignerState state(program.folder.path());
    state.open(labelled("Kept"));
    // The image goes away only after the first template is open. The second open has to read it
    // again and throws, and must do so before it replaces the edited template.
    fs::remove(program.folder / "invoices" / "invoice-background.png");
    EXPECT_ANY_THROW(state.open(labelled("Other")));
    EXPECT_EQ(state.design().label, "Kept");
}

TEST(DesignerState, ReplacedBackgroundReachesTheRestoredTemplate) {
    ProgramFolder program;
    DesignerState state(program.folder.path());
    state.open(labelled("First"));
    const std::string before = state.background()->hash;
    state.edit([](Design& design) { design.label = "Edited"; });
    // Same image with a trailing byte after its end chunk: another hash.
    std::ofstream(program.folder / "invoices" / "invoice-background.png", std::ios::binary | std::ios::app) << '\0';
    // The earlier version was recorded with the old hash; undo reads the image again and puts the
    // new hash into the restored template.
    ASSERT_TRUE(state.undo(false));
    EXPECT_NE(state.background()->hash, before);
    EXPECT_EQ(state.design().layout.background, state.background()->hash);
}

// Each call of the state's API after one edit and a preview: what it leaves
// of the template, the unsaved mark, the history and the preview.
TEST(DesignerState, EachCallKeepsTheFlagsHistoryAndPreviewInStep) {
    ProgramFolder program;
    struct Case {
        const char* name;
        std::function<void(DesignerState&)> call;
        std::string label;
        bool dirty;
        std::size_t undo;
        bool preview;
        bool published;
    };
    const auto stored = [] {
        Design design = labelled("Stored");
        design.published = true;
        return design;
    };
    // Before its call each state has label "A", is unsaved, holds one undo step and a preview, and
    // is a draft. The rows differ from that by what their call changes: leave, for example, clears
    // the unsaved mark and drops the preview but keeps the undo step.
    const std::vector<Case> cases{
        {"edit", [](DesignerState& state) { state.edit([](Design& design) { design.label = "B"; }); }, "B", true, 2,
         false, false},
        {"published", [&](DesignerState& state) { state.published(stored()); }, "Stored", false, 0, false, true},
        // An edit that copies a whole published template in still leaves a draft.
        {"edit after publishing",
         [&](DesignerState& state) {
             // Publishing empties the history, so the edit after it is the one undo step this row
             // expects.
             state.published(stored());
             state.edit([&](Design& design) { design = stored(); });
         },
         "Stored", true, 1, false, false},
        {"leave", [](DesignerState& state) { state.leave(); }, "A", false, 1, false, false},
        {"new template", [](DesignerState& state) { state.markNew(); }, "A", true, 1, true, false},
        {"preview dropped", [](DesignerState& state) { state.showPreview(std::nullopt, std::string()); }, "A", true, 1,
         false, false},
        {"selection", [](DesignerState& state) { state.select(3); }, "A", true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignerState state(program.folder.path());
        state.open(labelled("Opened"));
        state.edit([](Design& design) { design.label = "A"; });
        state.showPreview(pole::invoice::Calculation(), "{run}");
        c.call(state);
        EXPECT_EQ(state.design().label, c.label);
        EXPECT_EQ(state.dirty(), c.dirty);
        EXPECT_EQ(state.undoSteps().size(), c.undo);
        EXPECT_EQ(state.previewResult().has_value(), c.preview);
        EXPECT_EQ(state.design().published, c.published);
    }
}

TEST(DesignerText, IdentifiersAreBracedUpperCaseGuids) {
    const std::string id = pole::invoice::newId();
    // 36 characters of a GUID with its hyphens, plus the two braces.
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    EXPECT_EQ(id.back(), '}');
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(id, pole::invoice::newId());
}

TEST(DesignerText, InvoiceDayFollowsThisComputersZone) {
    // 2025-03-09 04:30 UTC as a file time.
    const std::int64_t fileTime = (1741494600LL + 11644473600LL) * 10000000LL;
    {
        norv::test::ScopedEnv zone("TZ", "UTC");
        // The C library keeps the zone it read last, so a changed TZ takes effect with this call.
        tzset();
        EXPECT_EQ(pole::invoice::invoiceDay(fileTime), 20156);
    }
    {
        norv::test::ScopedEnv zone("TZ", "America/Chicago");
        tzset();
        // Chicago is six hours behind UTC at this moment, so it is 22:30 on day 20155.
        EXPECT_EQ(pole::invoice::invoiceDay(fileTime), 20155) << "still the evening before in Chicago";
    }
    tzset();
    EXPECT_THROW(pole::invoice::invoiceDay(-1), std::runtime_error);
}

TEST(DesignerText, CustomersAreFoundByTheirExactName) {
    std::vector<pole::config::Customer> customers(3);
    customers[0].name = "Wrenholt Electric";
    customers[1].name = "Dalby Power";
    customers[2].name = "Dalby Power";
    customers[2].city = "second";
    // Two customers share the name; the first one wins, and the result points into the caller's
    // list. Case and a trailing space count as differences.
    EXPECT_EQ(pole::config::findCustomer(customers, "Dalby Power"), &customers[1]);
    EXPECT_EQ(pole::config::findCustomer(customers, "dalby power"), nullptr);
    EXPECT_EQ(pole::config::findCustomer(customers, "Dalby Power "), nullptr);
    EXPECT_EQ(pole::config::findCustomer({}, "Dalby Power"), nullptr);
}

}  // namespace
