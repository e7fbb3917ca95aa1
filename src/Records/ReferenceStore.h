#pragma once

#include "Configuration/Catalogs.h"
#include "Records/ReferenceData.h"

#include <string>
#include <utility>
#include <vector>

namespace pole {

class Database;

// Reference data over the database's connection: the circumference screening
// table, the brand catalogues and the code lists. Writes open their own
// savepoint; SQLite failures throw std::runtime_error with SQLite's message.
class ReferenceStore : public IStandardsProvider {
public:
    explicit ReferenceStore(Database& database) : database_(database) {}

    void installCircumferenceReferences(const CircumferenceReferenceSet& set);
    void importBrandCatalogs(const std::vector<config::BrandCatalog>& catalogs);
    std::vector<std::pair<std::string, std::string>> referenceValues(const std::string& category) const;
    std::vector<std::string> referenceCodes(const std::string& category) const;
    ReferenceCheck checkCircumference(const Inspection& record) const;
    ReferenceCheck groundlineReference(const Inspection& record) const override;

private:
    Database& database_;
};

}  // namespace pole
