// Times an invoice of 20 items over 50,000 completed records (45,000 of the
// design's job) as the invoice designer works it out: the preview
// (calculateInvoiceStreamed over invoice::savedRecords, which the designer's
// "Preview" runs on its thread pool), then the final invoice's check
// ("Generate PDF": recalculatePreview over the saved records, then
// sameInvoiceRun against the preview, both runs held), each with the peak
// resident memory of the process so far, and last the history record of
// the saved invoice with its evidence (refused here as too large). The goals:
// each of the first two under 1 s and the peak under 200 MB. For comparison, all records read
// into a list before calculating. Wall-clock and processor seconds are both
// given: on a busy machine they part.
//
// usage: bench_invoice [work folder [record count]]
//        (default: a new folder under $TMPDIR and 50,000 records)

#include "BenchSupport.h"
#include "Invoice/Calculation.h"
#include "Invoice/FinalInvoice.h"
#include "Invoice/InvoiceStore.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using pole::invoice::rules::Branch;
using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;
using pole::invoice::rules::Design;

// The default, which main may replace before makeData reads it.
int recordCount = 50000;
// Shared by the records and the customer passed to the calculations, so the two cannot drift
// apart.
const std::string customerName = "Wrenholt Electric Cooperative";

// Inserts the records with one prepared statement instead of going through the record methods,
// which keeps the preparation short. Values repeat with different periods, so the design's
// conditions meet many combinations, and the totals are the same for the same count.
void makeData(const std::filesystem::path& file) {
    pole::Database database(file, "Pat", "Eastern Standard Time", false);
    // One savepoint spans the inserts up to the release below, so SQLite does not commit row by
    // row.
    pole::SavepointGuard guard(database.connection());
    pole::Statement insert(
        database.connection(),
        "INSERT INTO inspections(uuid,created_local,status,customer,inspector,weather,location,job_number,"
        "pole_number,notes,vintage,species,preservative,class,height,original,decay_this,disposition,"
        "internal_treat,boron_count,tamblex_count,reading1,clearance,ground_wire,ground_rods,guy_markers,"
        "construction_codes,inspection_methods) "
        "VALUES(?,?,'Completed',?,'Pat','Sunny 8mph-NW 61F',?,?,?,?,'1975','SP','CCA','4',?,'40',?,?,?,?,?,?,?,"
        "'0','1','2',?,?)");
    static const char* dispositions[] = {"", "OK", "REJECT", "RESTORE"};
    static const char* methods[] = {"Sound & Bore", "Visual", "Sound & Bore,Visual", "Partial Excavate,Visual"};
    for (int i = 0; i < recordCount; ++i) {
        // SQLite numbers parameters from 1. The bindings below must stay in the order of the
        // question marks in the statement, since nothing else ties a value to its column.
        int column = 1;
        // Doubled braces print as single ones, and the zero-padded index makes each uuid distinct.
        insert.bindText(column++, fmt::format("{{00000000-0000-4000-8000-{:012}}}", i));
        // Days stop at 28, so every month gets valid dates.
        insert.bindText(column++, fmt::format("2024-{:02}-{:02}T09:00:00.000", 1 + i % 12, 1 + i % 28));
        insert.bindText(column++, customerName);
        insert.bindText(column++, fmt::format("Line {}", i % 300));
        // Every tenth record belongs to another job, so the calculation has to pass over records
        // as well as use them: 5,000 of the default 50,000.
        insert.bindText(column++, i % 10 == 0 ? "J-8" : "J-7");
        insert.bindText(column++, fmt::format("P-{:06}", i));
        insert.bindText(column++, i % 50 == 0 ? "pole leaning" : "routine inspection");
        // The remainder gives quarters: record 3 has "33.75" and record 0 has "30.0".
        insert.bindText(column++, fmt::format("{}.{}", 30 + i % 40, i % 4 * 25));
        insert.bindText(column++, std::to_string(i % 13));
        insert.bindText(column++, dispositions[i % 4]);
        insert.bindText(column++, i % 3 == 0 ? "1" : "0");
        // Some counts and readings are left empty, so the sums and formulas also meet fields
        // without a value.
        insert.bindText(column++, i % 5 == 0 ? "" : std::to_string(3 + i % 6));
        insert.bindText(column++, i % 7 == 0 ? std::to_string(3 + i % 4) : "");
        insert.bindText(column++, i % 9 == 0 ? "" : fmt::format("{}.{}", 5 + i % 30, i % 10));
        insert.bindText(column++, fmt::format("{}", 20 + i % 15));
        insert.bindText(column++, i % 11 == 0 ? "A1,C5" : "");
        insert.bindText(column++, methods[i % 4]);
        insert.stepDone();
        // The statement must be reset before it can be bound and run again. A reset keeps the old
        // bindings, but each one is replaced in the next round.
        sqlite3_reset(insert.handle());
    }
    guard.release();
}

// Sets what every item needs and leaves the rest at the defaults of Charge; design() then changes
// the kind, reducer and conditions. Amounts are in cents, so 1250 is 12.50.
Charge item(const std::string& id, std::int64_t cents) {
    Charge charge;
    charge.id = id;
    charge.description = "Item " + id;
    charge.cents = cents;
    return charge;
}

// Twenty items of every kind and reducer, with rules over several fields.
Design design() {
    // The items add up to 20: three counts, construction, wires, four sums, heights, four treat
    // items, three formulas, setup, admin and tax. Adding or dropping one changes the load that
    // the goals are measured with.
    Design design;
    design.id = "{6F1C2B9A-0D3E-4A5B-8C7D-1E2F3A4B5C6D}";
    design.label = "Bench";
    design.layout.mode = "bands";
    design.layout.bindings = {
        {"invoice.customer", 40, 120, 260, 16, 11, "left"},  {"invoice.address", 40, 140, 260, 48, 10, "left"},
        {"invoice.date", 420, 120, 150, 16, 10, "right"},    {"invoice.number", 420, 140, 150, 16, 10, "right"},
        {"invoice.total", 420, 0, 150, 20, 12.5, "right"},   {"line.quantity", 40, 0, 60, 20, 10, "center"},
        {"line.description", 110, 0, 290, 20, 10, "left"},   {"line.unitPrice", 410, 0, 70, 20, 10, "right"},
        {"line.total", 490, 0, 80, 20, 10, "right"},
    };
    design.job = "J-7";
    // An average depends on every record it covers, so the treat formulas that divide by
    // mean_height cannot be settled while the records behind it are still being read.
    design.variables = {{"rate", "1.0004"}, {"mean_height", "avg(height)"}};
    std::vector<Charge>& items = design.items;
    // Built once and reused in the excludes, the branches and the "none" groups below.
    const auto rejected = Condition::leaf("equals", "disposition", "REJECT");
    for (const char* method : {"Sound and Bore", "Visual", "Partial"}) {
        // The current list size makes the id distinct: count-0 to count-2 here. The formula items
        // further down start at formula-14 for the same reason.
        Charge count = item(fmt::format("count-{}", items.size()), 1250);
        count.taxable = true;
        count.include = Condition("all", {Condition::leaf("has", "methods", method)});
        // Either condition is enough to drop a record that the include has let in.
        count.exclude = Condition("any", {rejected, Condition::leaf("contains", "notes", "leaning")});
        items.push_back(count);
    }
    Charge construction = item("construction", 4000);
    construction.include = Condition("all", {Condition::leaf("has", "construction", "A1")});
    items.push_back(construction);
    Charge wires = item("wires", 1800);
    wires.include = Condition("all", {Condition::leaf("equals", "ground_wire", "true"),
                                      Condition::leaf("equals", "weather", "Sunny")});
    items.push_back(wires);
    // Of these fields, the first two vary and are often empty, while the last two hold the same
    // number in each record.
    for (const char* field : {"boron_count", "tamblex_count", "guy_markers", "ground_rods"}) {
        Charge sum = item(fmt::format("sum-{}", field), 675);
        sum.reducer = "sum";
        sum.sumFields = {field};
        sum.include = Condition("all", {Condition::leaf("greater", "height", "35")});
        items.push_back(sum);
    }
    Charge heights = item("heights", 2);
    heights.reducer = "sum";
    // Two fields in one item, so the sum adds two values for a record.
    heights.sumFields = {"height", "clearance"};
    items.push_back(heights);
    for (int i = 0; i < 4; ++i) {
        Charge treat = item(fmt::format("treat-{}", i), 1999);
        treat.reducer = "record-formula";
        // Mixes the record's own fields with both variables of the design.
        treat.expression = "reading1 * rate + height / mean_height";
        // The decay threshold rises from 4 to 7 over the four items, so each selects a different
        // set of records.
        treat.include = Condition("any", {Condition::leaf("equals", "internal_treat", "true"),
                                          Condition::leaf("at-least", "decay_this", std::to_string(4 + i))});
        // One record can meet both branches: number 38 is a REJECT with a decay of 12. Their order
        // therefore deserves care. The second formula turns a decay of 10 into 3.33.
        treat.branches = {
            Branch{"Rejected", Condition("all", {rejected}), "0.5"},
            Branch{"Deep decay", Condition("all", {Condition::leaf("at-least", "decay_this", "10")}),
                   "round(decay_this / 3, 2)"},
        };
        items.push_back(treat);
    }
    // These formulas work on figures over many records, unlike the treat items, whose formula is
    // for a single record. The "none" group lets in the records that are not rejected.
    for (const char* formula : {"sum(height) / count", "max(reading1) - min(reading1)", "avg(decay_this) * 3"}) {
        Charge total = item(fmt::format("formula-{}", items.size()), 150);
        total.reducer = "formula";
        total.expression = formula;
        total.include = Condition("none", {rejected});
        items.push_back(total);
    }
    Charge setup = item("setup", 25000);
    setup.kind = "fixed";
    setup.taxable = true;
    items.push_back(setup);
    Charge discount = item("admin", 0);
    discount.kind = "percentage";
    discount.rateBps = 500;
    discount.percentageBase = "selected";
    // These ids must match items made above: the first comes from the loop over the sum fields,
    // the second from the heights item. Renaming either there means changing it here.
    discount.percentageItems = {"sum-boron_count", "heights"};
    items.push_back(discount);
    Charge tax = item("tax", 0);
    // Names no base or items, unlike the percentage above, so the defaults of Charge apply.
    tax.kind = "percentage";
    tax.rateBps = 825;
    items.push_back(tax);
    return design;
}

// Processor seconds (user and system) the process has used so far.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Joins seconds and microseconds: 1 s and 250,000 µs give 1.25.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    // The usage covers all threads of the process, so with parallel work it can exceed the
    // wall-clock time.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and processor seconds of one call; the second tells a busy
// machine from a slow program.
struct Timing {
    double wall;
    double processor;
};

Timing timed(const std::function<void()>& work) {
    // The processor time is read outside the wall-clock measurement, so reading it does not
    // lengthen that figure.
    const double before = processorSeconds();
    const double wall = norv::bench::seconds(work);
    return {wall, processorSeconds() - before};
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// freed, so each figure includes everything before it and the order of the steps in main matters.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path work = norv::bench::workFolder(argc, argv);
        // Must come before makeData, which takes its row count from this variable.
        if (argc > 2) recordCount = std::stoi(argv[2]);
        const auto file = work / "inspections.sqlite3";
        // A database left in a named work folder would otherwise receive the same uuids a second
        // time, beside its old rows.
        std::filesystem::remove(file);
        const double making = norv::bench::seconds([&] { makeData(file); });
        // Shows how much of the later peaks was already reached while making the data.
        const double afterMaking = peakMegabytes();

        const Design invoice = design();
        const pole::config::Customer customer{customerName, "12 Main St", std::nullopt, "Alder", "MN", "55001"};
        pole::Database database(file, "Pat", "Eastern Standard Time", false);

        // The designer's preview, then the final invoice's calculation of
        // the published design, both over the saved records.
        pole::invoice::Calculation preview;
        const Timing previewing = timed([&] {
            // The last two arguments are repeated in the comparison over the list below; the
            // totals can be compared only while both calls get the same input.
            preview = pole::invoice::calculateInvoiceStreamed(invoice, pole::invoice::savedRecords(database),
                                                              customer, 19800, "INV-1");
        });
        const double afterPreview = peakMegabytes();
        preview.design.published = true;
        pole::invoice::Calculation final;
        // Gets just the preview and a new pass over the records, so the design and the other input
        // have to come from the preview itself.
        const Timing recalculating =
            timed([&] { final = pole::invoice::recalculatePreview(preview, pole::invoice::savedRecords(database)); });
        const double afterRecalculating = peakMegabytes();
        bool same = false;
        const Timing comparing = timed([&] { same = pole::invoice::sameInvoiceRun(preview, final); });
        const double afterFinal = peakMegabytes();
        // Stops before any result is printed, so times appear only when both runs agree.
        if (!same || final.total != preview.total) throw std::runtime_error("the preview and the final invoice differ");
        // The goal applies to recalculation and check together: 0.6 s and 0.1 s would count as 0.7
        // s.
        const Timing finalising{recalculating.wall + comparing.wall, recalculating.processor + comparing.processor};
        // Copied now because the preview is emptied before the comparison and the printing.
        const std::int64_t total = preview.total;
        const std::size_t kept = preview.sources.size();
        // The saved invoice goes into the history with its evidence, once
        // the recalculated run is gone; this one's is too large to keep.
        final = {};
        std::string history;
        const Timing recording = timed([&] {
            // A refusal is an expected outcome here. Its message is kept in place of the result
            // and printed, so the benchmark goes on and still times the attempt.
            try {
                history = pole::InvoiceStore(database).recordInvoiceRun(preview, std::nullopt);
            } catch (const std::runtime_error& error) {
                history = error.what();
            }
        });
        const double afterHistory = peakMegabytes();
        // Frees the preview so that the list of records does not come on top of it in the last
        // peak.
        preview = {};

        // For comparison: all records held first, as a list.
        std::vector<pole::Inspection> records;
        // Reading and calculating are timed apart, to show how much of the cost lies in building
        // the list.
        const Timing reading = timed([&] { records = database.searchInspections(""); });
        pole::invoice::Calculation calculation;
        const Timing calculating =
            timed([&] { calculation = pole::invoice::calculateInvoice(invoice, records, customer, 19800, "INV-1"); });
        const double afterHolding = peakMegabytes();
        // Checks the streamed calculation against the one over the list, so the comparison covers
        // equal work.
        if (calculation.total != total) throw std::runtime_error("the two calculations differ");

        std::cout << fmt::format("records {}, items {}, sources kept {}, total {}\n", records.size(),
                                 invoice.items.size(), kept, pole::invoice::moneyText(total))
                  << fmt::format("making the database            {:6.2f} s  (peak {:4.0f} MB)\n", making, afterMaking)
                  << fmt::format("preview over the saved records {:6.2f} s  (cpu {:5.2f} s, peak {:4.0f} MB)\n",
                                 previewing.wall, previewing.processor, afterPreview)
                  << fmt::format("final invoice's recalculation  {:6.2f} s  (cpu {:5.2f} s, peak {:4.0f} MB)\n",
                                 recalculating.wall, recalculating.processor, afterRecalculating)
                  << fmt::format("  and its check on the preview {:6.2f} s  (cpu {:5.2f} s, peak {:4.0f} MB)\n",
                                 comparing.wall, comparing.processor, afterFinal)
                  << fmt::format("the history record             {:6.2f} s  (cpu {:5.2f} s, peak {:4.0f} MB): {}\n",
                                 recording.wall, recording.processor, afterHistory, history)
                  << fmt::format("for comparison: read all records {:4.2f} s (cpu {:5.2f} s), then\n", reading.wall,
                                 reading.processor)
                  << fmt::format("  calculate over the list       {:6.2f} s  (cpu {:5.2f} s, peak {:4.0f} MB)\n",
                                 calculating.wall, calculating.processor, afterHolding)
                  << std::flush;
        norv::bench::printGoal("invoice preview, s", previewing.wall, true, 1.0);
        norv::bench::printGoal("final invoice's recalculation and check, s", finalising.wall, true, 1.0);
        // Uses the peak taken before the list was read. The later figure would count all records
        // held in memory, which belongs to the comparison alone.
        norv::bench::printGoal("invoice peak memory, MB", afterHistory, true, 200);
        // The database is still open at this point; Linux allows open files to be removed. A named
        // folder is kept.
        if (argc <= 1) std::filesystem::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
