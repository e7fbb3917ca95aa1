/*
 * Stores versioned reference data in SQLite and judges an inspection's entered circumference
 * against it. A row in reference_sets heads each installed set, and the detail rows point to it by
 * set_id. Imports add a new set and leave earlier ones in place, so the lookups pick the highest
 * id of a category. The import path reads back through the same lookup to see whether anything
 * changed. Measurements are whole hundredths throughout, which keeps the range arithmetic in
 * integers.
 */
#include "Records/ReferenceStore.h"

#include "Configuration/Text.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

namespace {

// The code table of each code-list category.
std::optional<std::string> codeTable(const std::string& category) {
    // The result is spliced into SQL text, so a table name must come from this fixed list. Two
    // callers dereference it unchecked, having first limited the category to species or
    // preservative; both must stay listed.
    if (category == "species") return "pole_species";
    if (category == "preservative") return "preservative_codes";
    if (category == "class") return "pole_classes";
    if (category == "height") return "pole_heights";
    if (category == "construction") return "construction_codes";
    return std::nullopt;
}

// Binds the texts to the placeholders in order and reads the first column of the first row. A
// COUNT(*) query yields a row even for no matches, so only the id lookup can end in the exception.
std::int64_t singleInteger(sqlite3* connection, const std::string& sql, const std::vector<std::string>& texts) {
    Statement statement(connection, sql);
    int index = 1;
    for (const auto& text : texts) statement.bindText(index++, text);
    if (!statement.stepRow()) throw std::runtime_error("Missing circumference reference set.");
    return statement.columnInt64(0);
}

// Compares the newest set of this kind with the catalogue: provenance, version prefix, then each
// code and name in order. The prefix ends in a colon, so "asset:3:" matches "asset:3:12" but not
// "asset:30:12".
bool catalogUnchanged(const ReferenceStore& store, sqlite3* connection, const config::BrandCatalog& catalog, const std::string& provenance,
                      const std::string& prefix) {
    Statement newest(connection,
                     "SELECT provenance,version FROM reference_sets WHERE category=? ORDER BY id DESC LIMIT 1");
    newest.bindText(1, catalog.kind);
    if (!newest.stepRow() || newest.columnText(0) != provenance || !newest.columnText(1).starts_with(prefix))
        return false;
    const auto stored = store.referenceValues(catalog.kind);
    // Both lengths are compared too, and stored values come in rowid order, so a brand added,
    // dropped or moved counts as a change.
    return std::equal(stored.begin(), stored.end(), catalog.brands.begin(), catalog.brands.end(),
                      [](const auto& pair, const Brand& brand) {
                          return pair.first == brand.code && pair.second == brand.name;
                      });
}

}  // namespace

void ReferenceStore::installCircumferenceReferences(const CircumferenceReferenceSet& set) {
    sqlite3* const connection = database_.connection();
    SavepointGuard guard(connection);
    execSqlWithText(connection,
                    "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
                    "VALUES('circumference_advisory',?,?,'Provisional')",
                    {set.version, set.provenance});
    // When OR IGNORE skips the insert, the last insert rowid does not name this set, so the id is
    // looked up by version.
    const auto id = singleInteger(connection,
                                  "SELECT id FROM reference_sets WHERE category='circumference_advisory' AND version=?",
                                  {set.version});
    const auto idText = std::to_string(id);
    const auto stored = singleInteger(connection, "SELECT COUNT(*) FROM circumference_references WHERE set_id=?",
                                      {idText});
    // Only the row count is compared: changed figures with the same number of rows need a new
    // version to be installed. Any other count has the set's rows deleted and written again.
    if (stored == static_cast<std::int64_t>(set.rows.size())) return guard.release();

    execSqlWithText(connection, "DELETE FROM circumference_references WHERE set_id=?", {idText});
    // Without a column list the ten values follow the table's own column order, so a schema change
    // must be matched here.
    Statement insert(connection, "INSERT INTO circumference_references VALUES(?,?,?,?,?,?,?,?,?,?)");
    for (const auto& row : set.rows) {
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        sqlite3_reset(insert.handle());
        insert.bindInt64(1, id);
        insert.bindText(2, row.species);
        insert.bindText(3, row.poleClass);
        insert.bindInt64(4, row.heightFt);
        insert.bindInt64(5, row.sixFootMinHundredths);
        insert.bindInt64(6, row.topMinHundredths);
        insert.bindInt64(7, row.groundlineDepthHundredthsFt);
        insert.bindInt64(8, row.tableNumber);
        insert.bindInt64(9, row.pdfPage);
        insert.bindText(10, row.sourceFile);
        insert.stepDone();
    }
    guard.release();
}

void ReferenceStore::importBrandCatalogs(const std::vector<config::BrandCatalog>& catalogs) {
    sqlite3* const connection = database_.connection();
    SavepointGuard guard(connection);
    for (const auto& catalog : catalogs) {
        if ((catalog.kind != "species" && catalog.kind != "preservative") || catalog.brands.empty())
            throw std::runtime_error("Invalid brand catalog.");
        // This text is part of the unchanged test, so rewording it makes the next import store
        // every catalogue again as a new set.
        const std::string provenance = std::string(catalog.kind == "species" ? "SpeciesBrands.xml" : "TreatBrands.xml") +
                                       "; supplied source: " + catalog.source +
                                       "; customer supplied, not independently verified";
        const std::string prefix = "asset:" + catalog.version + ":";
        if (catalogUnchanged(*this, connection, catalog, provenance, prefix)) continue;

        std::int64_t next = 0;
        {
            // The next number makes the version distinct when the same catalogue version is
            // imported with other content: with a largest id of 11, version 3 becomes
            // "asset:3:12". An empty table gives 1.
            Statement statement(connection, "SELECT COALESCE(MAX(id),0)+1 FROM reference_sets");
            statement.stepRow();
            next = statement.columnInt64(0);
        }
        execSqlWithText(connection,
                        "INSERT INTO reference_sets(category,version,provenance,verification) VALUES(?,?,?,'Provisional')",
                        {catalog.kind, prefix + std::to_string(next), provenance});
        // Read before the brands go in, since each of those inserts changes the last insert rowid.
        const auto setId = std::to_string(sqlite3_last_insert_rowid(connection));
        for (const auto& brand : catalog.brands)
            execSqlWithText(connection, "INSERT INTO " + *codeTable(catalog.kind) + "(set_id,code,label) VALUES(?,?,?)",
                            {setId, brand.code, brand.name});
    }
    guard.release();
}

std::vector<std::pair<std::string, std::string>> ReferenceStore::referenceValues(const std::string& category) const {
    std::vector<std::pair<std::string, std::string>> values;
    if (category != "species" && category != "preservative") return values;
    // With no set installed MAX(id) is NULL, which equals no set_id, so the result is empty.
    Statement statement(database_.connection(), "SELECT code,label FROM " + *codeTable(category) +
                                         " WHERE set_id=(SELECT MAX(id) FROM reference_sets WHERE category=?) "
                                         "ORDER BY rowid");
    statement.bindText(1, category);
    while (statement.stepRow()) values.emplace_back(statement.columnText(0), statement.columnText(1));
    return values;
}

// Serves all five categories of codeTable, where referenceValues serves two; an unknown category
// gives an empty list.
std::vector<std::string> ReferenceStore::referenceCodes(const std::string& category) const {
    std::vector<std::string> codes;
    const auto table = codeTable(category);
    if (!table) return codes;
    Statement statement(database_.connection(), "SELECT v.code FROM " + *table +
                                         " v JOIN reference_sets r ON r.id=v.set_id WHERE r.category=? AND "
                                         "r.id=(SELECT MAX(id) FROM reference_sets WHERE category=?) ORDER BY v.rowid");
    statement.bindText(1, category);
    statement.bindText(2, category);
    while (statement.stepRow()) codes.push_back(statement.columnText(0));
    return codes;
}

// Returns status 0 when no check is possible, 1 within the range and 2 outside it. The height is
// matched as text, so the field must read exactly as the stored number prints.
ReferenceCheck ReferenceStore::checkCircumference(const Inspection& record) const {
    const auto species = inspectionFieldText(record, "species");
    const auto poleClass = inspectionFieldText(record, "class");
    const auto height = inspectionFieldText(record, "height");
    Statement statement(database_.connection(),
                        "SELECT d.species,d.class,d.source_file,d.height_ft,d.six_foot_min_hundredths,"
                        "d.top_min_hundredths,d.groundline_depth_hundredths_ft,d.table_number,d.pdf_page FROM "
                        "circumference_references d WHERE d.set_id=(SELECT MAX(id) FROM reference_sets WHERE "
                        "category='circumference_advisory') AND d.species=? AND d.class=? AND "
                        "CAST(d.height_ft AS TEXT)=?");
    statement.bindText(1, species);
    statement.bindText(2, poleClass);
    statement.bindText(3, height);
    const auto entered = parseHundredths(inspectionFieldText(record, "original"));
    // An entry that does not parse as hundredths gets the same answer as a missing reference row.
    if (!statement.stepRow() || !entered) {
        return {0, "Circumference check unavailable for species " + species + ", class " + poleClass + ", height " +
                       height + " ft. No matching published reference is installed; no range was inferred. You may "
                       "continue."};
    }
    const std::int64_t sixFoot = statement.columnInt64(4);
    const std::int64_t top = statement.columnInt64(5);
    const std::int64_t heightFt = statement.columnInt64(3);
    const std::int64_t depth = statement.columnInt64(6);
    const std::int64_t value = *entered;

    // The allowance is a fifth of the six-foot minimum, rounded up, but at least 700: 3000 gives
    // 3700, and 4000 gives 4800.
    std::int64_t upper = sixFoot + std::max<std::int64_t>((sixFoot + 4) / 5, 700);
    std::int64_t lower = 0;
    // At a depth of 6.00 ft the six-foot figure applies directly, less 2 percent and rounded down:
    // 3000 gives 2940.
    if (depth == 600) {
        lower = sixFoot * 98 / 100;
    } else {
        lower = top;
        const std::int64_t span = (heightFt - 6) * 100;
        // Extends the straight taper from the top through the six-foot limit over the full height,
        // rounding up. With top 2100, limit 3700 and 40 ft, 2100 + 1600 * 40 / 34 gives 3983. The
        // height must exceed 6 ft, or the divisor is not positive.
        upper = ((top + 1) * span - 1 + (upper - top) * heightFt * 100) / span;
    }
    const bool within = lower <= value && value <= upper;
    return {within ? 1 : 2,
            std::string(within ? "Within groundline circumference entry screening range. "
                               : "Circumference entered is out of range for groundline entry screening. ") +
                "Species " + statement.columnText(0) + ", class " + statement.columnText(1) + ", height " +
                std::to_string(heightFt) + " ft: entered " + formatHundredths(value) + " in; reference " +
                formatHundredths(lower) + "-" + formatHundredths(upper) +
                " in.\n\nSource: USDA RUS Bulletin 1728F-700"};
}

// Uses only verified dimension sets, so the provisional sets written above never count here. It
// takes the newest set that holds a matching row, while checkCircumference looks in the newest
// advisory set alone.
ReferenceCheck ReferenceStore::groundlineReference(const Inspection& record) const {
    Statement statement(database_.connection(),
                        "SELECT d.min_circumference_hundredths,r.provenance,r.version FROM pole_dimensions d JOIN "
                        "reference_sets r ON r.id=d.set_id WHERE r.verification='Verified' AND r.category='dimensions' "
                        "AND d.measurement_location='Groundline' AND d.species=? AND d.class=? AND "
                        "CAST(d.height_ft AS TEXT)=? ORDER BY r.id DESC LIMIT 1");
    statement.bindText(1, inspectionFieldText(record, "species"));
    statement.bindText(2, inspectionFieldText(record, "class"));
    statement.bindText(3, inspectionFieldText(record, "height"));
    const auto original = parseHundredths(inspectionFieldText(record, "original"));
    if (!statement.stepRow() || !original)
        return {0, "Dimensional validation unavailable: no verified groundline measurement reference installed."};
    // Only a minimum is tested, and meeting it exactly passes: against 3000, 2999 gives 2 and 3000
    // gives 1.
    return {*original < statement.columnInt64(0) ? 2 : 1,
            "Groundline reference: " + statement.columnText(1) + "; version " + statement.columnText(2)};
}

}  // namespace pole
