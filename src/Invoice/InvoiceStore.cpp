/*
 * Moves invoice designs, background images and invoice run records to and from SQLite. A design is
 * kept as one serialized payload with a few of its values copied into columns beside it, while
 * designs and runs both refer to an image by its hash, so rows can share one stored copy. A write
 * opens a savepoint guard, runs its statements and releases the guard as its last database step,
 * so an exception on the way undoes them together. Saving or deleting a design ends with a sweep
 * of images that no row names.
 */
#include "Invoice/InvoiceStore.h"

#include "Configuration/Text.h"
#include "Invoice/RunEvidence.h"
#include "InvoiceRules/DesignXml.h"
#include "InvoiceRules/FieldCatalog.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <stdexcept>

namespace pole {

namespace {

// 64 * 1024 * 1024 bytes. The limit is inclusive: evidence of exactly this size is accepted.
constexpr std::size_t maxEvidenceBytes = 67108864;
const char* const evidenceTooLarge = "Invoice evidence exceeds 64 MB; narrow its scope.";

// Expects the statement to stand on a row with the payload as column 0, which is why both SELECTs
// below ask for that column alone. A NULL payload reaches the reader as empty text.
invoice::rules::Design readPayload(const Statement& row) {
    return invoice::readDesign(row.columnView(0).value_or(std::string_view()));
}

// Stores the background the design names, which must be given and sound; an
// asset already stored under its hash is kept as it is.
void storeBackground(sqlite3* connection, const invoice::rules::Design& design,
                     const std::optional<invoice::BackgroundAsset>& background) {
    // A design without a background needs no image, and one passed along with it is ignored.
    if (design.layout.background.empty()) return;
    // Comparing hashes keeps an image that belongs to another design from being stored in this
    // one's place.
    if (!background || background->hash != design.layout.background)
        throw std::runtime_error("Invoice background is missing.");
    invoice::checkBackground(*background);
    Statement insert(connection, "INSERT OR IGNORE INTO invoice_design_assets(hash,png) VALUES(?,?)");
    insert.bindText(1, background->hash);
    insert.bindBlob(2, background->png);
    insert.stepDone();
}

// Deletes the images that neither a design nor a run names; the run half of the UNION keeps the
// image of an old invoice after its design has changed or gone. Neither background_hash column may
// hold NULL: one NULL in the list makes NOT IN true for no row, and nothing would be deleted.
void removeOrphanedAssets(sqlite3* connection) {
    Statement(connection,
              "DELETE FROM invoice_design_assets WHERE hash NOT IN(SELECT background_hash FROM invoice_designs "
              "UNION SELECT background_hash FROM invoice_runs)")
        .stepDone();
}

}  // namespace

// Parses each payload as it goes, so one that the reader refuses ends the whole listing with its
// exception.
std::vector<invoice::rules::Design> InvoiceStore::listInvoiceDesigns() const {
    Statement rows(database_.connection(), "SELECT payload FROM invoice_designs ORDER BY name_key");
    std::vector<invoice::rules::Design> designs;
    while (rows.stepRow()) designs.push_back(readPayload(rows));
    return designs;
}

std::optional<invoice::rules::Design> InvoiceStore::loadInvoiceDesign(std::string_view name) const {
    // The key comes from the same function that saving uses, so a lookup and a stored row agree on
    // which names are equal.
    const std::string key = invoice::rules::templateNameKey(name);
    Statement row(database_.connection(), "SELECT payload FROM invoice_designs WHERE name_key=?");
    row.bindText(1, key);
    if (!row.stepRow()) return std::nullopt;
    return readPayload(row);
}

invoice::rules::Design InvoiceStore::saveInvoiceDesign(invoice::rules::Design design,
                                                       const std::optional<invoice::BackgroundAsset>& background) {
    // Label and revision are settled before validation, so the design that is checked, keyed,
    // stored and returned is the same one.
    design.label = trim(std::move(design.label));
    design.revision = 0;
    design.validate();
    sqlite3* connection = database_.connection();
    SavepointGuard guard(connection);
    const std::string key = invoice::rules::templateNameKey(design.label);
    {
        // Leaving out the design's own id lets it be saved again under its present name; only a
        // different design with the same key is refused.
        Statement clash(connection, "SELECT design_id FROM invoice_designs WHERE name_key=? AND design_id<>?");
        clash.bindText(1, key);
        clash.bindText(2, design.id);
        if (clash.stepRow())
            throw std::runtime_error("A template with this name already exists. Enter a different name.");
    }
    storeBackground(connection, design, background);
    {
        // The upsert resolves a conflict on design_id only: a known id has its whole row replaced,
        // a new id adds one. Equal names are not its concern, which is why the check above comes
        // first.
        Statement save(connection,
                       "INSERT INTO invoice_designs(design_id,name_key,label,published,payload,background_hash) "
                       "VALUES(?,?,?,?,?,?) ON CONFLICT(design_id) DO UPDATE SET name_key=excluded.name_key,"
                       "label=excluded.label,published=excluded.published,payload=excluded.payload,"
                       "background_hash=excluded.background_hash");
        save.bindText(1, design.id);
        save.bindText(2, key);
        save.bindText(3, design.label);
        save.bindInt64(4, design.published ? 1 : 0);
        save.bindText(5, invoice::writeDesign(design));
        save.bindText(6, design.layout.background);
        save.stepDone();
    }
    // Has to follow the upsert. Before it, no row might name the image just stored, and the sweep
    // would delete it; after it, an image that this save replaced is no longer held by the design.
    removeOrphanedAssets(connection);
    guard.release();
    return design;
}

// An unknown id deletes no row and the call still succeeds.
void InvoiceStore::deleteInvoiceDesign(std::string_view id) {
    sqlite3* connection = database_.connection();
    SavepointGuard guard(connection);
    {
        Statement remove(connection, "DELETE FROM invoice_designs WHERE design_id=?");
        remove.bindText(1, id);
        remove.stepDone();
    }
    removeOrphanedAssets(connection);
    guard.release();
}

std::string InvoiceStore::recordInvoiceRun(const invoice::Calculation& calculation, std::string_view evidence,
                                           const std::optional<invoice::BackgroundAsset>& background) {
    const invoice::rules::Design& design = calculation.design;
    design.validate();
    // Checked before the savepoint opens, so oversized evidence is refused without touching the
    // database.
    if (evidence.size() > maxEvidenceBytes) throw std::runtime_error(evidenceTooLarge);
    const std::string id = platform::newGuid();
    sqlite3* connection = database_.connection();
    SavepointGuard guard(connection);
    // The design comes from the calculation, and the stored one may have changed since, so the run
    // brings its own image. No sweep is needed afterwards, because adding a run never removes a
    // reference.
    storeBackground(connection, design, background);
    {
        Statement insert(connection,
                         "INSERT INTO invoice_runs(id,number,customer,date,design_label,total_cents,evidence,"
                         "background_hash) VALUES(?,?,?,?,?,?,?,?)");
        insert.bindText(1, id);
        insert.bindText(2, calculation.number);
        insert.bindText(3, calculation.customer.name);
        insert.bindText(4, formatDate(calculation.date));
        // The label is copied into the run, so the history still shows it after the design is
        // renamed or deleted.
        insert.bindText(5, design.label);
        insert.bindInt64(6, calculation.total);
        insert.bindText(7, evidence);
        insert.bindText(8, design.layout.background);
        insert.stepDone();
    }
    guard.release();
    return id;
}

std::string InvoiceStore::recordInvoiceRun(const invoice::Calculation& calculation,
                                           const std::optional<invoice::BackgroundAsset>& background) {
    // The limit is passed to the writer, which gives no text when the evidence would exceed it.
    const std::optional<std::string> evidence = invoice::invoiceRunXmlWithin(calculation, maxEvidenceBytes);
    if (!evidence) throw std::runtime_error(evidenceTooLarge);
    return recordInvoiceRun(calculation, *evidence, background);
}

}  // namespace pole
