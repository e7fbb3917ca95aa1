#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "InvoiceRules/Design.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// Invoice designs, their background images and the history of generated
// invoices, over the database's connection. Each write runs inside one
// "pole_transaction" savepoint and leaves no trace when it fails; a
// background stays stored while a design or a run names it. SQLite failures
// throw std::runtime_error with SQLite's message; the design reader's,
// writer's and validator's refusals pass through.
class InvoiceStore {
public:
    explicit InvoiceStore(Database& database) : database_(database) {}

    // Every stored design, by name key.
    std::vector<invoice::rules::Design> listInvoiceDesigns() const;
    // The design whose name has the same comparison key, if any.
    std::optional<invoice::rules::Design> loadInvoiceDesign(std::string_view name) const;
    // Stores the design (a new one, or over the one with its id) with its
    // label trimmed and revision 0, and returns it so. A design naming a
    // background needs that background. Refuses a name another design has:
    // "A template with this name already exists. Enter a different name.".
    invoice::rules::Design saveInvoiceDesign(invoice::rules::Design design,
                                             const std::optional<invoice::BackgroundAsset>& background);
    // Removes the design with that id (none is not an error); recorded runs
    // keep their evidence and background.
    void deleteInvoiceDesign(std::string_view id);
    // Records a generated invoice with its evidence (the run evidence text of
    // the calculation, at most 64 MiB) and returns the run's new id; evidence
    // that would pass the limit is refused before it is written whole.
    std::string recordInvoiceRun(const invoice::Calculation& calculation,
                                 const std::optional<invoice::BackgroundAsset>& background);

private:
    std::string recordInvoiceRun(const invoice::Calculation& calculation, std::string_view evidence,
                                 const std::optional<invoice::BackgroundAsset>& background);

    Database& database_;
};

}  // namespace pole
