/*
 * Fills an in-memory inspection with a header, a pole number, coded fields and one inspection
 * method, and returns it by value, so that each caller can change its own copy.
 */
#pragma once

#include "Records/Inspection.h"

namespace norv::test {

// A draft that passes every header and field rule.
inline pole::Inspection passingRecord() {
    pole::Inspection record;
    record.header.job_number = "J-1";
    record.header.inspector = "Pat Lee";
    record.header.weather = "Sunny";
    record.header.location = "Elm St";
    record.pole_number = "P-1";
    record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                     {"class", "4"},      {"height", "40"},  {"original", "40"}};
    record.inspection_methods = {"Sound & Bore"};
    return record;
}

}  // namespace norv::test
