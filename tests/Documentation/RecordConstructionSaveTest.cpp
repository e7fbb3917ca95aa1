/*
 * Checks how a construction entry is turned into a changed record and handed to the screen's save.
 * The harness plays the screen: its callback notes each record it is given, then throws, refuses,
 * or makes it the current record, as its flags say. An entry that breaks a rule, or that comes
 * after another record has become current, must not reach the callback at all. In each failure the
 * current record has to stay as it was.
 */
#include "Documentation/RecordConstructionSave.h"
#include "RecordFields.h"
#include "Records/Inspection.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::fieldOf;
using pole::ConstructionEntry;
using pole::Inspection;
using pole::RecordConstructionSave;

// A record in codes mode that also has a construction_extra value, so a test can see that saving
// new codes drops it.
Inspection storedRecord() {
    Inspection record;
    record.id = 7;
    record.construction_codes = {"A1"};
    record.fields = {{"construction_mode", "codes"}, {"construction_order", "A1"}, {"construction_extra", "x"}};
    return record;
}

struct Harness {
    Inspection current = storedRecord();
    std::vector<Inspection> savedRecords;  // the record handed over at each save
    std::vector<std::string> statusLines;
    bool saveSucceeds = true;
    bool saveThrows = false;

    RecordConstructionSave save() {
        // The saver is tied to the harness's `current` and the callbacks capture `this`, so the
        // harness must stay in place as long as the saver is used.
        return RecordConstructionSave(
            current,
            [this](Inspection changed) {
                // Noted before the throw or refusal, so that a test can see the candidate even
                // when the save fails.
                savedRecords.push_back(changed);
                if (saveThrows) throw std::runtime_error("disk full");
                if (saveSucceeds) current = std::move(changed);
                return saveSucceeds;
            },
            [this](const std::string& text) { statusLines.push_back(text); });
    }
};

TEST(RecordConstructionSave, StoredEntryBecomesTheCurrentRecord) {
    Harness harness;
    const RecordConstructionSave save = harness.save();
    EXPECT_TRUE(save(ConstructionEntry{{"B4", "A1"}, "", false}));
    ASSERT_EQ(harness.savedRecords.size(), 1u);
    EXPECT_EQ(harness.savedRecords[0], harness.current);
    // The set sorts the codes, so the order of entry, B4 before A1, survives only in
    // construction_order.
    EXPECT_EQ(harness.current.construction_codes, (std::set<std::string>{"A1", "B4"}));
    EXPECT_EQ(fieldOf(harness.current.fields, "construction_order"), "B4, A1");
    EXPECT_EQ(fieldOf(harness.current.fields, "construction_extra"), std::nullopt);
    EXPECT_TRUE(harness.statusLines.empty());
}

TEST(RecordConstructionSave, FailuresLeaveTheFormerRecord) {
    struct Case {
        const char* name;
        ConstructionEntry entry;
        bool saveSucceeds, saveThrows, switchRecord;
        std::size_t saves;
        std::vector<std::string> status;
    };
    // A save that returns false adds no status line here, while one that throws is reported with
    // the exception's text. The two refused entries, four codes and a text with a comma in it,
    // stop before the save, hence their count of 0.
    const std::vector<Case> cases = {
        {"save fails", {{"C3"}, "", false}, false, false, false, 1, {}},
        {"save throws", {{"C3"}, "", false}, true, true, false, 1, {"Construction codes were not saved: disk full"}},
        {"too many codes", {{"A1", "A2", "A3", "A4"}, "", false}, true, false, false, 0,
         {"Construction codes were not saved: Select at most three construction codes."}},
        {"manual text refused", {{}, "A,B", true}, true, false, false, 0,
         {"Construction codes were not saved: Use up to 15 letters, numbers, spaces, periods, or dashes."}},
        {"another record is current", {{"C3"}, "", false}, true, false, true, 0, {}},
    };
    for (const Case& c : cases) {
        Harness harness;
        harness.saveSucceeds = c.saveSucceeds;
        harness.saveThrows = c.saveThrows;
        const RecordConstructionSave save = harness.save();
        // The id changes after the saver was made for record 7, as when the user opens another
        // record while the entry is still open. `before` is copied after the switch, so the
        // comparison covers record 8.
        if (c.switchRecord) harness.current.id = 8;
        const Inspection before = harness.current;

        EXPECT_FALSE(save(c.entry)) << c.name;
        EXPECT_EQ(harness.current, before) << c.name;
        EXPECT_EQ(harness.savedRecords.size(), c.saves) << c.name;
        // What the failed save was asked to store was the candidate.
        if (c.saves) {
            EXPECT_EQ(fieldOf(harness.savedRecords[0].fields, "construction_order"), "C3") << c.name;
        }
        EXPECT_EQ(harness.statusLines, c.status) << c.name;
    }
}

}  // namespace
