/*
 * Covers the steps around a final invoice: a sample to design with, a second calculation to
 * compare with the preview, and the saving of the drawn file. The caller keeps the order, since
 * nothing here holds state: recalculate the preview, compare the two runs, draw to a temporary
 * path, check the chosen target and copy the drawing over it.
 */
#include "Invoice/FinalInvoice.h"

#include "Configuration/Files.h"
#include "Invoice/RunEvidence.h"
#include "Platform/SystemError.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace pole::invoice {

namespace {

const char* const sampleOverflow = "Sample invoice total overflow.";

// Reports an overflow in either direction with the one message sampleInvoice lets through.
std::int64_t addChecked(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw std::runtime_error(sampleOverflow);
    return sum;
}

// The sample without records: fixed and percentage lines keep their
// amounts, unit lines are 0. Percentage bases that chain earlier
// percentage lines can grow past 64 bits; that is refused like the total.
Calculation plainSample(const rules::Design& design, std::int32_t today) {
    Calculation sample;
    sample.design = design;
    sample.design.published = false;
    sample.customer = sampleCustomer();
    sample.date = today;
    sample.number = std::string(sampleInvoiceNumber);
    if (design.items.empty()) {
        rules::Charge empty;
        empty.id = "empty-preview";
        empty.description = "Empty preview";
        sample.design.items.push_back(empty);
    }
    for (const rules::Charge& item : design.items) {
        Line line;
        line.item = item;
        // Without this, printedLines would drop the unit lines, whose quantity is 0 here.
        line.item.showZero = true;
        if (item.kind == "fixed") {
            line.quantity = 1;
            line.amount = item.cents;
        } else if (item.kind == "percentage") {
            std::int64_t basis = 0;
            if (item.percentageBase == "taxable") {
                for (const Line& earlier : sample.lines)
                    if (earlier.item.kind != "percentage" && earlier.item.taxable) basis = addChecked(basis, earlier.amount);
            } else {
                for (const std::string& id : item.percentageItems) {
                    // The first earlier line with the id counts. An id without one adds nothing,
                    // where calculateInvoice would throw: this sample has to work for designs that
                    // were refused there.
                    for (const Line& earlier : sample.lines) {
                        if (earlier.item.id != id) continue;
                        basis = addChecked(basis, earlier.amount);
                        break;
                    }
                }
            }
            line.quantity = 1;
            line.basisCents = basis;
            std::int64_t product = 0;
            if (__builtin_mul_overflow(basis, item.rateBps, &product)) throw std::runtime_error(sampleOverflow);
            // Rounds to the nearest cent as the real calculation does: 825 * 1000 + 5000 = 830000,
            // which gives 83 cents.
            line.amount = addChecked(product, 5000) / 10000;
        }
        sample.total = addChecked(sample.total, line.amount);
        sample.lines.push_back(std::move(line));
    }
    return sample;
}

}  // namespace

config::Customer sampleCustomer() {
    return {"Sample Customer", "Sample billing address", std::nullopt, "Sample City", "NE", "00000"};
}

std::int32_t todayDayNumber() {
    // The clock counts from 1970 in UTC, so near midnight the day can differ from the local date.
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<std::int32_t>(days.time_since_epoch().count());
}

SampleInvoice sampleInvoice(const rules::Design& design, std::int32_t today) {
    try {
        Calculation calculation =
            calculateInvoice(design, {}, sampleCustomer(), today, std::string(sampleInvoiceNumber));
        // An unpublished design is marked as a draft on the page and is refused by
        // recalculatePreview, so a sample cannot become a final invoice.
        calculation.design.published = false;
        for (Line& line : calculation.lines) line.item.showZero = true;
        return {std::move(calculation), {}};
    } catch (const std::exception& error) {
        std::string message = design.items.empty() ? std::string() : error.what();
        // Runs inside the handler, so an overflow thrown by the plain sample goes on to the
        // caller.
        return {plainSample(design, today), std::move(message)};
    }
}

Calculation recalculatePreview(const Calculation& preview, const RecordSource& forEachRecord) {
    if (!preview.design.published)
        throw std::runtime_error(
            "Publish the design, then create a new preview before generating a final invoice.");
    // Design, customer, date and number come from the preview itself, so a difference between the
    // two runs points to the records.
    return calculateInvoiceStreamed(preview.design, forEachRecord, preview.customer, preview.date, preview.number);
}

bool sameInvoiceRun(const Calculation& preview, const Calculation& fresh) {
    return sameRunEvidence(preview, fresh);
}

std::filesystem::path finalInvoiceDraftPath(const std::filesystem::path& dataFolder) {
    return temporaryPathNextTo(dataFolder / "advanced-invoice.pdf");
}

void checkInvoiceTarget(const std::filesystem::path& target, const std::filesystem::path& databaseFile,
                        const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder) {
    for (const std::filesystem::path& reserved :
         {databaseFile, settingsFile, programFolder / "Customers.xml", programFolder / "invoices" / "invoice-template.pdf"}) {
        // An empty path stands for no file and is passed over.
        if (!reserved.empty() && isSameFile(target, reserved))
            throw std::runtime_error("Choose a filename other than application data or template.");
    }
}

void saveInvoiceCopy(const std::filesystem::path& drawn, const std::filesystem::path& target) {
    sweepTemporariesOf(target);
    replaceFile(target, [&](const std::filesystem::path& temporary) {
        try {
            // Without an overwrite option copy_file fails if the temporary already exists. The
            // target itself is not touched at this step.
            std::filesystem::copy_file(drawn, temporary);
        } catch (const std::filesystem::filesystem_error& error) {
            // A full disk, say: the number, not the paths.
            throw std::runtime_error("Invoice write failed" + platform::systemErrorSuffix(error));
        }
    });
}

std::string invoiceSavedText(const std::filesystem::path& target, std::int64_t total,
                             const std::optional<std::string>& historyFailure) {
    std::string text = target.string() + "\nTotal: " + moneyText(total);
    // The invoice is already in place at this point, so a history failure is added to the text
    // instead of replacing it.
    if (historyFailure) text += "\nPDF saved, but history could not be saved: " + *historyFailure;
    return text;
}

}  // namespace pole::invoice
