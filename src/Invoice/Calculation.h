#pragma once

#include "Configuration/Catalogs.h"
#include "InvoiceRules/Design.h"
#include "InvoiceRules/FormulaContext.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pole {
class Database;
}

namespace pole::invoice {

// How one record took part in one unit line.
// A run holds one for every record on every unit line: kept to 16 bytes.
struct Contribution {
    std::uint32_t source = 0;  // index into Calculation::sources
    bool included = false;     // the include rule said yes
    bool excluded = false;     // the exclude rule said yes
    bool unresolved = false;   // missing rule data or a missing operand
    std::int64_t quantity = 0;  // in 1/quantityScale units

    bool operator==(const Contribution&) const = default;
};

// One invoice item as calculated.
struct Line {
    rules::Charge item;
    std::int64_t quantity = 0;  // 1/quantityScale units; 1 for fixed and percentage items
    std::int64_t amount = 0;    // cents
    std::vector<Contribution> contributions;  // unit items: one per source
    std::int32_t quantityScale = 1;  // 1 or 100
    std::int64_t basisCents = 0;     // percentage items: the base
};

struct Calculation {
    rules::Design design;
    config::Customer customer;
    std::int32_t date = 0;  // days since 1970-01-01
    std::string number;
    std::vector<rules::Source> sources;
    std::vector<Line> lines;
    std::int64_t total = 0;  // cents
};

// Applies a design to saved records: keeps the completed records of the
// customer (and of the design's job and date range), each once, and works out
// every item line. Money is in cents throughout. Throws instead of returning
// a partial result.
Calculation calculateInvoice(const rules::Design& design, const std::vector<Inspection>& records,
                             config::Customer customer, std::int32_t date, std::string number);

// The same over records handed to a visitor one at a time (for example by
// Database::forEachInspection), so the caller need not hold them all.
using RecordVisitor = std::function<void(const Inspection&)>;
using RecordSource = std::function<void(const RecordVisitor&)>;
Calculation calculateInvoiceStreamed(const rules::Design& design, const RecordSource& forEachRecord,
                                     config::Customer customer, std::int32_t date, std::string number);

// Every saved record of the database, newest first, handed on one at a time;
// what the designer's preview and the final invoice calculate over.
RecordSource savedRecords(const Database& database);

// Adds the invoice fields a formula reads: those it aggregates and those it
// names directly.
void formulaIdentifiers(std::set<std::string>& fields, const std::string& formula);

// "$1,234,567.89".
std::string moneyText(std::int64_t cents);
// "12.50%".
std::string percentText(std::int64_t basisPoints);
// A quantity of 1/scale units: "7", or with scale 100 "1.5", "1.05", "2";
// another scale throws std::invalid_argument "Unknown quantity precision.".
std::string quantityText(std::int64_t quantity, std::int32_t scale);

}  // namespace pole::invoice
