#pragma once

#include "Configuration/Catalogs.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {

class DesignerControls;

// What the "Invoice options" dialog was answered.
struct PreviewChoice {
    std::string customer;  // the chosen name
    std::int32_t day = 0;  // the invoice date, days since 1970-01-01
    std::string number;    // as typed
};

// The invoice day of a date chosen in the dialog.
std::int32_t invoiceDayOf(QDate date);

// Asks for the customer, the invoice date and the invoice number;
// "Preview" waits for all three. Nothing when cancelled.
QCoro::Task<std::optional<PreviewChoice>> previewOptionsDialog(DesignerControls& controls,
                                                               std::vector<config::Customer> customers);

}  // namespace pole::ui
