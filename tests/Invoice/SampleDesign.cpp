#include "SampleDesign.h"

namespace norv::test {

using namespace pole::invoice::rules;

std::vector<Binding> standardBindings() {
    return {
        {"invoice.customer", 40, 120, 260, 16, 11, "left"},
        {"invoice.address", 40, 140, 260, 48, 10, "left"},
        {"invoice.date", 420, 120, 150, 16, 10, "right"},
        {"invoice.number", 420, 140, 150, 16, 10, "right"},
        {"invoice.total", 420, 0, 150, 20, 12.5, "right"},
        {"line.quantity", 40, -1.5, 60, 28, 10, "center"},
        {"line.description", 110, 0, 290, 20, 10, "left"},
        {"line.unitPrice", 410, 0, 70, 20, 10, "right"},
        {"line.total", 490, 0, 80, 20, 10, "right"},
    };
}

Design sampleDesign() {
    Design design;
    design.id = "d-7f3a";
    design.label = "North & \"South\" <Poles>";
    design.revision = 4;
    design.published = true;
    design.job = "J-2024-17";
    design.from = "2024-02-29";
    design.to = "2024-12-31";
    design.layout.mode = "bands";
    design.layout.background = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    design.layout.rowHeight = 28.25;
    design.layout.totalTop = 700;
    design.layout.bindings = standardBindings();
    design.variables = {
        {"Rate", "1.25 * count"},
        {"bonus", "rate + sum(boron_count) / 2"},
    };

    Charge inspection;
    inspection.id = "inspect";
    inspection.description = "Owner's pole inspection";
    inspection.cents = 4250;
    inspection.taxable = true;
    inspection.include = Condition("all", {
        Condition::leaf("has", "methods", "Excavate"),
        Condition("any", {Condition::leaf("greater", "height", "40"),
                          Condition::leaf("equals", "estimated", "true")}),
    });
    inspection.exclude = Condition("any", {Condition::leaf("contains", "notes", "duplicate")});

    Charge rods;
    rods.id = "rods";
    rods.description = "Boron rods installed";
    rods.cents = 675;
    rods.reducer = "sum";
    rods.sumFields = {"boron_count", "tamblex_count"};

    Charge treatment;
    treatment.id = "treat";
    treatment.description = "Internal treatment";
    treatment.cents = 1999;
    treatment.reducer = "record-formula";
    treatment.expression = "max(decay_this, 2) * bonus";
    treatment.showZero = false;
    treatment.branches = {
        {"Deep decay", Condition("all", {Condition::leaf("at-least", "decay_this", "12.5")}), "decay_this - 1"},
        {"", Condition("none", {}), "ROUND(reading1 / 3, 2)"},
    };

    Charge setup;
    setup.id = "setup";
    setup.description = "Mobilisation – crew & truck";
    setup.kind = "fixed";
    setup.cents = 25000;

    Charge tax;
    tax.id = "tax";
    tax.description = "Sales tax";
    tax.kind = "percentage";
    tax.rateBps = 825;
    tax.percentageBase = "selected";
    tax.percentageItems = {"inspect", "setup"};

    design.items = {inspection, rods, treatment, setup, tax};
    return design;
}

std::string invoiceTestData(const std::string& name) { return std::string(NORV_INVOICE_TEST_DATA) + "/" + name; }

}  // namespace norv::test
