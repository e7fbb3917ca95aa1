/*
 * Turns a design and a stream of inspection records into a calculated invoice. Once the design is
 * validated, the fields its rules and formulas read are gathered, and each chosen record is
 * reduced to a source holding those values. Include and exclude rules are decided for the unit
 * lines while the records stream in, possibly from a second thread. The lines are then worked out
 * in design order, because a percentage line reads the amounts of lines before it. Unit lines
 * share one formula context, and an error leaves as an exception in place of a result.
 */
#include "Invoice/Calculation.h"

#include "Configuration/Text.h"
#include "Invoice/RecordValues.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FixedPoint.h"
#include "InvoiceRules/RuleMatching.h"
#include "InvoiceRules/Validation.h"
#include "Records/Database.h"
#include "Records/ParallelWork.h"
#include "Records/RecordColumns.h"
#include "Records/RecordList.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

namespace pole::invoice {

using rules::Charge;
using rules::Source;
using rules::SourceList;

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
// Counts whole units, so calculateUnit multiplies it by the line's scale before comparing.
constexpr std::int64_t maxQuantityUnits = 1'000'000'000;
constexpr std::int64_t hundredthStep = 10'000;  // one hundredth in millionths

// chooseSources copies just these keys into a source. A field that a rule or formula reads must
// therefore be gathered here, or its value is not in the source when the rule is decided. A new
// reducer that reads fields needs its own branch below.
std::set<std::string> collectFields(const rules::Design& design) {
    std::set<std::string> fields;
    // Variables are gathered whether or not an item uses them.
    for (const rules::Variable& variable : design.variables) formulaIdentifiers(fields, variable.expression);
    for (const Charge& item : design.items) {
        if (item.kind != "unit") continue;
        collectRuleFields(fields, item.include);
        collectRuleFields(fields, item.exclude);
        if (item.reducer == "sum") fields.insert(item.sumFields.begin(), item.sumFields.end());
        if (item.reducer == "formula" || item.reducer == "record-formula") {
            formulaIdentifiers(fields, item.expression);
        }
        if (item.reducer == "record-formula") {
            for (const rules::Branch& branch : item.branches) {
                collectRuleFields(fields, branch.condition);
                formulaIdentifiers(fields, branch.expression);
            }
        }
    }
    return fields;
}

// The first 10 characters of the creation time: the record's day.
std::string recordDay(const Inspection& record) { return record.created_local.substr(0, 10); }

// An empty job, from or to leaves that side open, and both date limits are inclusive. Days are
// compared as text, which gives date order as long as both sides are written year first with
// padded months and days, as in 2024-03-09.
bool isSelected(const Inspection& record, const rules::Design& design, const std::string& customer) {
    if (record.status != InspectionStatus::Completed || record.header.customer != customer) return false;
    if (!design.job.empty() && record.header.job_number != design.job) return false;
    const std::string day = recordDay(record);
    if (!design.from.empty() && day < design.from) return false;
    if (!design.to.empty() && day > design.to) return false;
    return true;
}

// The prefixes keep the two kinds of key apart: a record without a uuid and with id 12 gives
// "id:12", which cannot equal the key of a record whose uuid is the text "12".
std::string identity(const Inspection& record) {
    return record.uuid.empty() ? "id:" + std::to_string(record.id) : "uuid:" + record.uuid;
}

// Hands each chosen record, prepared as a source, to `take`.
void chooseSources(const rules::Design& design, const RecordSource& forEachRecord, const std::string& customer,
                   const std::set<std::string>& fields, const std::function<void(Source)>& take) {
    // Slots are looked up once here instead of once per record. The pointers lead into `fields`,
    // which has to stay unchanged while the records are read.
    std::vector<std::pair<int, const std::string*>> keys;
    for (const std::string& key : fields) keys.emplace_back(rules::fieldSlot(key), &key);
    std::unordered_set<std::string> taken;
    forEachRecord([&](const Inspection& record) {
        // The selection is tested first, so a record that is not selected does not use up its
        // identity. Of several selected records with the same identity the first one visited is
        // kept.
        if (!isSelected(record, design, customer) || !taken.insert(identity(record)).second) return;
        Source source{record.id, record.uuid, record.pole_number, {}};
        source.values.reserve(keys.size());
        for (const auto& [slot, key] : keys) source.values.emplaceSlot(slot, *key, sourceValue(record, *key));
        source.values.shrinkToFit();
        take(std::move(source));
    });
}

// Sources handed in batches from the thread that prepares them to the one
// that decides their rules.
class SourceBatches {
public:
    // Batches spare a lock and a wake-up per record: 600 sources travel as 256, 256 and 88.
    static constexpr std::size_t batchSize = 256;

    void push(std::vector<Source> batch) {
        {
            const std::lock_guard guard(lock_);
            batches_.push_back(std::move(batch));
        }
        // Notified after the lock is released, so the woken thread need not wait for it again.
        changed_.notify_one();
    }
    // No more batches; `failure` is what stopped the preparing, if anything.
    void end(std::exception_ptr failure) {
        {
            const std::lock_guard guard(lock_);
            ended_ = true;
            failure_ = std::move(failure);
        }
        changed_.notify_one();
    }
    // The next batch, empty at the end; rethrows what stopped the preparing.
    std::vector<Source> next() {
        std::unique_lock guard(lock_);
        // The condition is tested under the lock, so a batch pushed before the wait began is not
        // missed and a wake-up without cause goes back to waiting.
        changed_.wait(guard, [this] { return !batches_.empty() || ended_; });
        // Batches still queued are handed out before a failure is looked at, so the failure
        // surfaces after the sources prepared ahead of it. Because an empty vector means the end,
        // an empty batch must not be pushed.
        if (batches_.empty()) {
            if (failure_) std::rethrow_exception(failure_);
            return {};
        }
        std::vector<Source> batch = std::move(batches_.front());
        batches_.pop_front();
        return batch;
    }

private:
    // Guards batches_, ended_ and failure_, which both threads use.
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<Source>> batches_;
    bool ended_ = false;
    std::exception_ptr failure_;
};

// Adds up amounts of lines before `index`. Lines from `index` on have not been calculated yet and
// still hold 0, so reading them would give too small a base without any error.
std::int64_t percentageBasis(const std::vector<Line>& lines, std::size_t index) {
    const Charge& item = lines[index].item;
    std::int64_t basis = 0;
    const auto add = [&](std::int64_t amount) {
        // Compares against the room left instead of adding first, so the overflow is found before
        // it happens.
        if (amount > int64Max - basis) throw std::runtime_error("Invoice percentage base overflow.");
        basis += amount;
    };
    // The taxable base leaves out percentage lines, so one percentage does not build on another.
    // The listed base below may name an earlier percentage line.
    if (item.percentageBase == "taxable") {
        for (std::size_t j = 0; j < index; ++j) {
            if (lines[j].item.kind != "percentage" && lines[j].item.taxable) add(lines[j].amount);
        }
        return basis;
    }
    for (const std::string& id : item.percentageItems) {
        std::size_t j = 0;
        while (j < index && lines[j].item.id != id) ++j;
        // The search stops at the line itself, so an unknown id, a later item and the item's own
        // id all end here. An id listed twice is added twice.
        if (j == index) throw std::invalid_argument("Percentage bases must refer to earlier invoice items.");
        add(lines[j].amount);
    }
    return basis;
}

void calculatePercentage(std::vector<Line>& lines, std::size_t index) {
    Line& line = lines[index];
    const std::int64_t basis = percentageBasis(lines, index);
    const std::int64_t rate = line.item.rateBps;
    // Keeps rate * basis + 5000 within 64 bits. The test for zero comes first because the division
    // would fail on it.
    if (rate != 0 && basis > (int64Max - 5000) / rate) throw std::runtime_error("Invoice percentage amount overflow.");
    line.quantity = 1;
    line.basisCents = basis;
    // The rate is in hundredths of a percent, and 5000 is half the divisor, so halves round up. At
    // 825 (8.25%) on 19999 cents: 16499175 + 5000 = 16504175, which gives 1650 cents.
    line.amount = (rate * basis + 5000) / 10000;
}

// Hundredths of a formula value, halves away from zero; never negative.
std::int64_t formulaQuantity(std::int64_t millionths) {
    if (millionths < 0) throw std::runtime_error("Calculated invoice quantity cannot be negative.");
    // 1235000 millionths round to 1240000, which is 124 hundredths, or 1.24.
    return roundToStep(millionths, hundredthStep) / hundredthStep;
}

// Decides whether the line's quantity has scale 100 or 1. A sum stays in whole units if each of
// its fields is an installed count; a single other field moves the whole line to hundredths. A
// "count" line is whole.
bool countsInHundredths(const Charge& item) {
    if (item.reducer == "formula" || item.reducer == "record-formula") return true;
    if (item.reducer != "sum") return false;
    for (const std::string& key : item.sumFields) {
        if (!rules::findField(key).installedCount) return true;
    }
    return false;
}

// The record's part of a "sum" line.
std::int64_t summedQuantity(const Charge& item, const Source& source, std::int32_t scale) {
    std::int64_t quantity = 0;
    for (const std::string& key : item.sumFields) {
        const rules::FieldView value = source.value(key);
        const auto number = value.number();
        // A blank or non-numeric field adds nothing and does not make the record unresolved,
        // unlike a blank operand in a record formula.
        if (!value.present() || !number) continue;
        if (scale == 1 && *number % 100 != 0) {
            throw std::runtime_error(fmt::format("Installed counts must be whole numbers in record {}", source.id));
        }
        quantity += scale == 1 ? *number / 100 : *number;
    }
    return quantity;
}

// The record's part of a "record-formula" line; empty when undecided.
std::optional<std::int64_t> recordFormulaQuantity(const Charge& item, const Source& source,
                                                  rules::FormulaContext& context, const SourceList& counted) {
    // The item's own expression applies when no branch condition holds.
    const std::string* formula = &item.expression;
    for (const rules::Branch& branch : item.branches) {
        const int outcome = branch.condition.evaluate(source);
        // Branches are tried in order and the first that holds wins. An undecided one (outcome 2)
        // ends the search, since a later branch may not be taken while an earlier one might still
        // apply.
        if (outcome == 2) return std::nullopt;
        if (outcome == 1) {
            formula = &branch.expression;
            break;
        }
    }
    // A blank field the formula reads leaves the record's part undecided.
    const auto value = context.calculateUnlessMissing(*formula, counted, &source);
    if (!value) return std::nullopt;
    // Each record is rounded before the line adds it up: three records of 333333 millionths give
    // 33 + 33 + 33 = 99 hundredths, not 100.
    return formulaQuantity(*value);
}

// The include and exclude outcomes of source `k` on every unit line. Rules
// cannot fail once the design is valid, so they are decided a record at a
// time over all lines: each record is read once while it is in cache, not
// once per line.
void decideRules(const std::vector<Line*>& units, const Source& source, std::size_t k) {
    // Contribution::source has 32 bits, so a larger index would be cut off and point at another
    // record.
    if (k > std::numeric_limits<std::uint32_t>::max()) throw std::runtime_error("Too many records for one invoice.");
    for (Line* line : units) {
        const int include = line->item.include.evaluate(source);
        const int exclude = line->item.exclude.evaluate(source);
        // Outcome 1 is yes and 2 is undecided. A record is unresolved only if the missing answer
        // matters: include 2 with exclude 0 is unresolved, but include 2 with exclude 1 is out
        // either way, and so is include 0 with exclude 2.
        const bool unresolved = (include == 2 && exclude != 1) || (include == 1 && exclude == 2);
        // The quantity starts at 0 and is filled in by calculateUnit.
        line->contributions.push_back({static_cast<std::uint32_t>(k), include == 1, exclude == 1, unresolved, 0});
    }
}

// The chosen records as sources, with their rules decided on every unit
// line. With more than one processor the records are read and prepared on
// a thread of their own while the rules of those prepared are decided here.
std::vector<Source> chooseAndDecide(const rules::Design& design, const RecordSource& forEachRecord,
                                    const std::string& customer, const std::set<std::string>& fields,
                                    std::vector<Line>& lines) {
    // These pointers lead into `lines`, so no line may be added or removed until the records are
    // decided.
    std::vector<Line*> units;
    for (Line& line : lines)
        if (line.item.kind == "unit") units.push_back(&line);
    std::vector<Source> sources;
    const auto decide = [&](Source source) {
        // The size before the push is the index this source is about to get, so the rules have to
        // be decided before it is added.
        decideRules(units, source, sources.size());
        sources.push_back(std::move(source));
    };
    if (availableProcessors() < 2) {
        chooseSources(design, forEachRecord, customer, fields, decide);
        return sources;
    }
    SourceBatches batches;
    // forEachRecord runs on this thread, so what it uses must allow that. The two threads share
    // `batches`; `sources` and the lines are changed by the calling thread alone.
    std::thread preparing([&] {
        try {
            std::vector<Source> batch;
            chooseSources(design, forEachRecord, customer, fields, [&](Source source) {
                batch.push_back(std::move(source));
                // The exchange leaves an empty vector behind, ready to collect the next batch.
                if (batch.size() == SourceBatches::batchSize) batches.push(std::exchange(batch, {}));
            });
            // Passes on the last, partly filled batch. The test matters because an empty batch
            // would read as the end.
            if (!batch.empty()) batches.push(std::move(batch));
            batches.end(nullptr);
        } catch (...) {
            // An exception that left the thread function would end the program, so it is carried
            // over and thrown again by next().
            batches.end(std::current_exception());
        }
    });
    try {
        for (std::vector<Source> batch = batches.next(); !batch.empty(); batch = batches.next())
            for (Source& source : batch) decide(std::move(source));
    } catch (...) {
        // Destroying a thread that was not joined ends the program, and this one still uses
        // `batches` and the arguments. The exception therefore goes on after the reading has
        // finished.
        preparing.join();
        throw;
    }
    preparing.join();
    return sources;
}

// Works in two passes: the counted records are listed first, because a record formula is given the
// whole list even for the first record. Quantities are then added up and priced.
void calculateUnit(Line& line, const std::vector<Source>& sources, rules::FormulaContext& context) {
    const Charge& item = line.item;
    // The context is shared by the unit lines while each line has its own counted records, so
    // aggregates of the line before must not carry over.
    context.clearAggregates();
    line.quantityScale = countsInHundredths(item) ? 100 : 1;
    const std::int64_t limit = line.quantityScale * maxQuantityUnits;

    // Counted: the include rule said yes and the exclude rule no.
    SourceList counted;
    for (const Contribution& contribution : line.contributions) {
        if (contribution.included && !contribution.excluded && !contribution.unresolved) {
            counted.push_back(&sources[contribution.source]);
        }
    }

    for (Contribution& contribution : line.contributions) {
        if (!contribution.included || contribution.excluded || contribution.unresolved) continue;
        const Source& source = sources[contribution.source];
        std::int64_t quantity = 0;
        if (item.reducer == "count") {
            quantity = 1;
        } else if (item.reducer == "sum") {
            quantity = summedQuantity(item, source, line.quantityScale);
        } else if (item.reducer == "record-formula") {
            const auto part = recordFormulaQuantity(item, source, context, counted);
            if (!part) {
                // `counted` was built before this pass and is not changed here, so the record
                // stays in it for the formulas of later records but adds no quantity itself.
                contribution.unresolved = true;
                continue;
            }
            quantity = *part;
        }
        // At scale 100 the limit is 100000000000 hundredths. Comparing with the room left keeps
        // the sum from passing it.
        if (quantity > limit - line.quantity) throw std::runtime_error("Invoice quantity exceeds one billion units.");
        contribution.quantity = quantity;
        line.quantity += quantity;
    }

    // This reducer is worked out once over the counted records, not per record, so its
    // contributions keep quantity 0.
    if (item.reducer == "formula") {
        line.quantity = formulaQuantity(context.calculate(item.expression, counted, nullptr));
    }
    const std::int64_t scale = line.quantityScale;
    // Whole units and the remainder are priced apart, which keeps the rounded product small;
    // halves of a cent round up. For 2.50 units at 333 cents: (50 * 333 + 50) / 100 = 167, plus 2
    // * 333 = 666, gives 833. At scale 1 the first part is 0.
    line.amount = ((line.quantity % scale) * item.cents + scale / 2) / scale + (line.quantity / scale) * item.cents;
}

}  // namespace

void formulaIdentifiers(std::set<std::string>& fields, const std::string& formula) {
    const rules::CompiledFormula parsed = rules::FormulaParser(formula).parseFormula();
    fields.insert(parsed.aggregates.begin(), parsed.aggregates.end());
    for (const std::string& name : parsed.names) {
        // "count" is no record field. Names missing from the catalogue, such as a variable's, are
        // passed over too; collectFields gathers the expressions of variables separately.
        if (name == "count") continue;
        for (const rules::FieldInfo& field : rules::fieldCatalog()) {
            if (field.key == name) fields.insert(name);
        }
    }
}

Calculation calculateInvoice(const rules::Design& design, const std::vector<Inspection>& records,
                             config::Customer customer, std::int32_t date, std::string number) {
    // Wraps the list as a record source, so both entry points share one calculation.
    const auto each = [&](const RecordVisitor& visit) {
        for (const Inspection& record : records) visit(record);
    };
    return calculateInvoiceStreamed(design, each, std::move(customer), date, std::move(number));
}

// Nothing is read until the returned function is called. It holds a reference, so the database
// must outlive it.
RecordSource savedRecords(const Database& database) {
    return [&database](const RecordVisitor& visit) {
        // On a reader of its own, free of the shared connection's locking,
        // unless the shared connection is inside a transaction: only it sees
        // what that holds.
        ConnectionHandle reader;
        // sqlite3_get_autocommit answers zero inside a transaction. An empty file name leaves
        // nothing for a second connection to open, so the shared one is used.
        if (const auto file = database.fileName(); !file.empty() && sqlite3_get_autocommit(database.connection())) {
            try {
                reader = openSnapshotReader(file);
            } catch (const std::exception&) {
                // Failing to open a reader falls back to the shared connection. Errors while
                // reading rows lie outside this try and reach the caller.
                reader.reset();
            }
        }
        if (!reader) return database.forEachInspection("", visit);
        // With the highest id first, chooseSources keeps the newest of the records that share an
        // identity.
        static const std::string sql =
            "SELECT " + headerColumnList() + "," + recordColumnList() + " FROM inspections ORDER BY id DESC";
        Statement rows(reader.get(), sql);
        // One record for every row: each row sets every member.
        Inspection record;
        while (rows.stepRow()) {
            fillRecordRow(rows, record);
            // The next row overwrites this record, so a visitor has to copy what it wants to keep.
            visit(record);
        }
    };
}

Calculation calculateInvoiceStreamed(const rules::Design& design, const RecordSource& forEachRecord,
                                     config::Customer customer, std::int32_t date, std::string number) {
    // Comes before the first record is read, because decideRules counts on rules that cannot fail.
    design.validate();
    number = trim(std::move(number));
    if (!rules::isPlainText(number, 128, false)) throw std::invalid_argument("Enter an invoice number.");

    Calculation result{design, std::move(customer), date, std::move(number), {}, {}, 0};
    const std::set<std::string> fields = collectFields(design);
    // The list reaches its full length here, before chooseAndDecide takes pointers to its lines.
    for (const Charge& item : design.items) result.lines.push_back(Line{item, 0, 0, {}, 1, 0});

    result.sources = chooseAndDecide(design, forEachRecord, result.customer.name, fields, result.lines);
    // What the growing lists reserved beyond their records goes back.
    result.sources.shrink_to_fit();
    for (Line& line : result.lines) line.contributions.shrink_to_fit();
    // Filled after shrink_to_fit, which may move the sources and would leave earlier pointers
    // dangling.
    SourceList all;
    all.reserve(result.sources.size());
    for (const Source& source : result.sources) all.push_back(&source);
    rules::FormulaContext context(result.design, all);

    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        Line& line = result.lines[i];
        if (line.item.kind == "fixed") {
            line.quantity = 1;
            line.amount = line.item.cents;
        } else if (line.item.kind == "percentage") {
            calculatePercentage(result.lines, i);
        } else {
            calculateUnit(line, result.sources, context);
        }
        if (line.amount > int64Max - result.total) throw std::runtime_error("Invoice total overflow.");
        result.total += line.amount;
    }
    return result;
}

}  // namespace pole::invoice
