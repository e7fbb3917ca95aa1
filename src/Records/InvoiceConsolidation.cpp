#include "Configuration/Text.h"
#include "InvoiceRules/DesignXml.h"
#include "InvoiceRules/FieldCatalog.h"
#include "Records/SchemaMigration.h"
#include "Records/Statement.h"

#include <set>
#include <string>
#include <vector>

namespace pole {

namespace {

constexpr const char* builtInDesignId = "dwks-standard-v1";
constexpr std::size_t maxBaseBytes = 60;

// Cuts whole UTF-8 characters off the end until at most `limit` bytes remain.
std::string cutToBytes(std::string text, std::size_t limit) {
    while (text.size() > limit) {
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

// Gives the design a label whose name key no earlier design uses.
void makeLabelUnique(invoice::rules::Design& design, std::set<std::string>& usedKeys) {
    design.label = trim(design.label);
    const std::string base = cutToBytes(design.label, maxBaseBytes);
    for (int attempt = 2;; ++attempt) {
        if (usedKeys.insert(invoice::rules::templateNameKey(design.label)).second) return;
        design.label = base + " (" + std::to_string(attempt) + ")";
    }
}

}  // namespace

void consolidateInvoiceDesigns(sqlite3* connection) {
    std::vector<invoice::rules::Design> designs;
    {
        Statement newest(connection,
                         "SELECT v.payload FROM invoice_design_versions v WHERE v.revision=(SELECT MAX(x.revision) "
                         "FROM invoice_design_versions x WHERE x.design_id=v.design_id) ORDER BY v.design_id");
        while (newest.stepRow()) designs.push_back(invoice::readDesign(newest.columnText(0)));
    }
    std::set<std::string> usedKeys;
    for (auto& design : designs) {
        if (design.id == builtInDesignId) continue;
        makeLabelUnique(design, usedKeys);
        Statement insert(connection,
                         "INSERT INTO invoice_designs(design_id,name_key,label,published,payload,background_hash) "
                         "VALUES(?,?,?,?,?,?)");
        insert.bindText(1, design.id);
        insert.bindText(2, invoice::rules::templateNameKey(design.label));
        insert.bindText(3, design.label);
        insert.bindInt64(4, design.published ? 1 : 0);
        insert.bindText(5, invoice::writeDesign(design));
        insert.bindText(6, design.layout.background);
        insert.stepDone();
    }
    execSql(connection, "DROP TABLE invoice_design_versions");
    execSql(connection,
            "DELETE FROM invoice_design_assets WHERE hash NOT IN(SELECT background_hash FROM invoice_designs "
            "UNION SELECT background_hash FROM invoice_runs)");
}

}  // namespace pole
