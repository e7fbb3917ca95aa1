/*
 * Compares the texts and neighbour ids derived from records with fixed expected values, without a
 * database or a window. Records are filled in memory with just the fields a case needs, so the
 * expected strings also pin what an absent field leaves behind. Navigation is tested from a list
 * of ids and a selected one, the card and construction texts from single records.
 */
#include "App/RecordSummary.h"

#include <gtest/gtest.h>

namespace {

using pole::Inspection;

TEST(RecordNavigation, SortsByIdAndStepsBetweenNeighbours) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::int64_t selected;
        std::optional<std::int64_t> shown, previous, next;
    };
    // The ids are handed over as 7, 3, 5. In that order 5 would have no next, so the expected 7
    // after it holds only once they are sorted.
    const Case cases[] = {
        {{7, 3, 5}, 5, 5, 3, 7},                     // middle
        {{7, 3, 5}, 7, 7, 5, std::nullopt},          // highest: no next
        {{7, 3, 5}, 3, 3, std::nullopt, 5},          // lowest: no previous
        {{7, 3, 5}, 99, 3, std::nullopt, 5},         // unknown id: the oldest
        {{7, 3, 5}, 0, 3, std::nullopt, 5},          // never-saved current record
        {{4}, 4, 4, std::nullopt, std::nullopt},     // one record
        {{}, 4, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<pole::RecordListing> records;
        for (auto id : c.ids) records.push_back({id, pole::InspectionStatus::Completed});
        const pole::RecordNavigation navigation(std::move(records), c.selected);
        // The selected id in the message points to the failing row; 4 stands for two rows, the
        // single record and the empty list.
        EXPECT_EQ(navigation.selectedId(), c.shown) << c.selected;
        EXPECT_EQ(navigation.previousId(), c.previous) << c.selected;
        EXPECT_EQ(navigation.nextId(), c.next) << c.selected;
    }
}

TEST(RecordSummaryText, LocationLineOfAbsentAndPresentParts) {
    Inspection empty;
    // A direction without its number is left out: the line keeps a bare T, not TN.
    empty.header.township_direction = "N";
    EXPECT_EQ(pole::recordSummaryText(empty).plssLine, "T R Sect  Side ");

    Inspection full;
    full.header.township = 14;
    full.header.township_direction = "N";
    full.header.range_number = 35;
    full.header.range_direction = "E";
    full.header.section = 7;
    EXPECT_EQ(pole::recordSummaryText(full).plssLine, "T14N R35E Sect 7 Side ");
    full.header.side = "East";
    EXPECT_EQ(pole::recordSummaryText(full).plssLine, "T14N R35E Sect 7 Side East");

    EXPECT_EQ(pole::plssPartText(std::nullopt, "S"), "");
    EXPECT_EQ(pole::plssPartText(999, "W"), "999W");
}

TEST(RecordSummaryText, CardTextsOfAFullRecord) {
    Inspection record;
    record.header.map_number = "M-12";
    record.header.location = "Elm St";
    record.pole_number = "P-100";
    record.fields = {{"vintage", "1975"}, {"species", "SP"},   {"preservative", "CCA"},
                     {"class", "4"},      {"height", "40"},    {"original", "41.5"},
                     {"effective", "38"}, {"construction_mode", "codes"}, {"construction_order", "C2, A1"}};
    // B9 is missing from construction_order, so it follows the ordered C2 and A1 in the detail
    // line.
    record.construction_codes = {"A1", "B9", "C2"};
    record.inspection_methods = {"Sound", "Excavate", "Bore"};
    // Every line break or tab character turns into one space, so the \r\n pair leaves two.
    record.notes = "cracked\nat\tgroundline\r\nsee photo";
    const auto summary = pole::recordSummaryText(record);
    EXPECT_EQ(summary.mapLine, "Map #: M-12");
    EXPECT_EQ(summary.detailLine, "P-100 Elm St | 1975 | SPCCA | 4\\40 | C2, A1, B9 | 41.5-38 ");
    EXPECT_EQ(summary.methodsLine, "Bore, Excavate, Sound");
    EXPECT_EQ(summary.notes, "cracked at groundline  see photo");
    EXPECT_FALSE(summary.flagged);
}

TEST(RecordSummaryText, UnsetFieldsLeaveTheirSeparators) {
    EXPECT_EQ(pole::recordSummaryText(Inspection{}).detailLine, "  |  |  | \\ |  | - ");
    EXPECT_EQ(pole::recordSummaryText(Inspection{}).methodsLine, "");
}

TEST(RecordSummaryText, OnlyExactRejectOrDangerIsFlagged) {
    // The match is on the whole text: small letters or one space at either end leave the record
    // unflagged.
    const std::pair<const char*, bool> cases[] = {{"REJECT", true},   {"DANGER", true},  {"reject", false},
                                                  {" REJECT", false}, {"DANGER ", false}, {"", false}};
    for (const auto& [disposition, flagged] : cases) {
        Inspection record;
        record.fields["disposition"] = disposition;
        EXPECT_EQ(pole::recordSummaryText(record).flagged, flagged) << '"' << disposition << '"';
    }
}

TEST(ConstructionText, ManualTextCodesAndFreeTextOrder) {
    struct Case {
        pole::FieldMap fields;
        std::set<std::string> codes;
        std::string expected;
    };
    // Manual text wins over the codes and keeps its spaces. In the second row the order is
    // trimmed, ZZ is dropped because it is not among the codes, the repeated B2 counts once, and
    // C3 goes to the end. With no codes the order text comes back unchanged.
    const Case cases[] = {
        {{{"construction_mode", "manual"}, {"construction_manual", " 3-ph x "}}, {"A1"}, " 3-ph x "},
        {{{"construction_order", " B2 ,A1,ZZ,B2"}}, {"A1", "B2", "C3"}, "B2, A1, C3"},
        {{}, {"C3", "A1"}, "A1, C3"},
        {{{"construction_order", "old free text"}}, {}, "old free text"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        Inspection record;
        record.fields = c.fields;
        record.construction_codes = c.codes;
        EXPECT_EQ(pole::constructionText(record), c.expected);
    }
}

}  // namespace
