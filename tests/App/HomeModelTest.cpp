/*
 * Checks the function that turns the current record, the list of saved records, an asked-for id,
 * the inspector and the header messages into what HOME shows, along with the helpers for its
 * colours and sizes. Everything goes in as plain values, so no window or database is needed. Most
 * tests walk a table of cases and compare captions, images, visibility and target ids.
 */
#include "App/HomeModel.h"

#include <gtest/gtest.h>

namespace {

using pole::Inspection;
using pole::InspectionStatus;

Inspection record(std::int64_t id, InspectionStatus status) {
    Inspection r;
    r.id = id;
    r.status = status;
    return r;
}

// Deliberately not in id order, while the neighbours expected below follow the ids 1, 2, 3. Two
// are completed and one is a draft, so a count of 2 shows that drafts are left out.
std::vector<pole::RecordListing> threeRecords() {
    return {{3, InspectionStatus::Completed}, {1, InspectionStatus::Completed}, {2, InspectionStatus::Draft}};
}

TEST(HomeModel, IntegrityMarkIsGreenOnlyForExactlyOk) {
    EXPECT_EQ(pole::integrityMarkColour("ok"), 0xFF149637u);
    // Near misses count as failures too: capitals or a trailing blank must not turn the mark
    // green.
    for (const char* text : {"", "OK", "ok ", "Unavailable", "*** in database main ***"}) {
        EXPECT_EQ(pole::integrityMarkColour(text), 0xFFC81E1E) << text;
    }
}

TEST(HomeModel, StartButtonCaptionAndVisibility) {
    struct Case {
        std::int64_t id;
        InspectionStatus status;
        std::string headerMessages;
        const char* caption;
        bool shown;
    };
    // The caption follows the record: a saved draft is continued, a completed or never saved one
    // leads to a new inspection. Visibility is separate: id 0 or any header message hides the
    // button, whatever its caption.
    const Case cases[] = {
        {0, InspectionStatus::Draft, "", "New inspection", false},  // never saved
        {2, InspectionStatus::Draft, "", "Continue inspection", true},
        {3, InspectionStatus::Completed, "", "New inspection", true},
        {2, InspectionStatus::Draft, "Enter job number. ", "Continue inspection", false},
    };
    for (const Case& c : cases) {
        const auto model = pole::homeModel(record(c.id, c.status), threeRecords(), std::nullopt, "Pat", c.headerMessages);
        EXPECT_EQ(model.start.caption, c.caption) << c.id;
        EXPECT_EQ(model.start.shown, c.shown) << c.id;
        EXPECT_EQ(model.start.image, "new.png");
        EXPECT_EQ(model.header.image, c.headerMessages.empty() ? "header_001.png" : "header required_001.png");
    }
}

TEST(HomeModel, EmptyDatabaseDisablesNavigationAndHidesEdit) {
    // An unsaved record and an empty list: no record is selected, so there is no neighbour and
    // nothing to show after a delete.
    const auto model = pole::homeModel(Inspection{}, {}, std::nullopt, "Pat", "");
    EXPECT_EQ(model.recordsLine, "Records:  0");
    EXPECT_EQ(model.navigation.selectedId(), std::nullopt);
    EXPECT_FALSE(model.previous.enabled);
    EXPECT_EQ(model.previous.image, "previous inactive.png");
    EXPECT_FALSE(model.next.enabled);
    EXPECT_EQ(model.next.image, "next inactive.png");
    EXPECT_FALSE(model.edit.enabled);
    EXPECT_FALSE(model.edit.shown);
    EXPECT_EQ(model.edit.image, "edit inactive.png");
    EXPECT_EQ(model.afterDeleteId, std::nullopt);
}

TEST(HomeModel, NavigationFromTheShownRecord) {
    // An empty optional means that there is no such neighbour, and the button is then expected to
    // be disabled.
    struct Case {
        std::optional<std::int64_t> asked;
        std::int64_t currentId;
        std::int64_t shown;
        std::optional<std::int64_t> previous, next, afterDelete;
    };
    // An asked-for id wins over the current record. After a delete the next record is shown, or
    // the previous one at the newest end: deleting 2 leads to 3, deleting 3 leads to 2.
    const Case cases[] = {
        {std::nullopt, 2, 2, 1, 3, 3},
        {3, 2, 3, 2, std::nullopt, 2},  // newest: NEXT inactive, after delete the previous one
        {std::nullopt, 0, 1, std::nullopt, 2, 2},   // unsaved current: the oldest
        {std::nullopt, 42, 1, std::nullopt, 2, 2},  // current not among them: the oldest
    };
    for (const Case& c : cases) {
        const auto model =
            pole::homeModel(record(c.currentId, InspectionStatus::Draft), threeRecords(), c.asked, "Pat", "");
        EXPECT_EQ(model.navigation.selectedId(), c.shown);
        // EDIT acts on the record shown, which need not be the current one: in the second case 3
        // is shown while 2 is current.
        EXPECT_EQ(model.edit.target, c.shown);
        EXPECT_EQ(model.previous.target, c.previous);
        EXPECT_EQ(model.previous.enabled, c.previous.has_value());
        EXPECT_EQ(model.previous.image, c.previous ? "previous active.png" : "previous inactive.png");
        EXPECT_EQ(model.next.target, c.next);
        EXPECT_EQ(model.next.image, c.next ? "next active.png" : "next inactive.png");
        EXPECT_EQ(model.afterDeleteId, c.afterDelete);
        EXPECT_EQ(model.recordsLine, "Records:  2") << "only completed records count";
    }
}

TEST(HomeModel, SettingsAsksForAttentionWithoutAnInspector) {
    // Blanks and tabs alone count as no inspector.
    for (const auto& [inspector, image] : std::vector<std::pair<std::string, std::string>>{
             {"Pat", "settings.png"}, {"", "settings focus.png"}, {" \t ", "settings focus.png"}}) {
        EXPECT_EQ(pole::homeModel(Inspection{}, {}, std::nullopt, inspector, "").settings.image, image);
    }
}

TEST(HomeModel, SizesFollowTheWidth) {
    EXPECT_EQ(pole::homeLogoWidth(0), 0);
    EXPECT_EQ(pole::homeLogoWidth(72), 0);
    // Fits half of the width beyond 72: (372 - 72) / 2 = 150.
    EXPECT_EQ(pole::homeLogoWidth(372), 150);
    // The small sizes fit the width itself held between 24 and 88. The large ones fit a third of
    // it held between 24 and 96: 60 gives 20, raised to 24; 240 gives 80; 600 gives 200, cut to
    // 96.
    const std::tuple<int, bool, int> heights[] = {{0, false, 24},   {60, false, 60}, {200, false, 88},
                                                  {60, true, 24},   {240, true, 80}, {600, true, 96}};
    for (const auto& [width, large, height] : heights) {
        EXPECT_EQ(pole::homeGraphicImageHeight(width, large), height) << width << ' ' << large;
    }
}

}  // namespace
