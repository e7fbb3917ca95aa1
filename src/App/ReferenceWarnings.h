#pragma once

#include <string>

namespace pole {

// Why the reference data could not be set up at start-up; empty when it was.
struct ReferenceWarnings {
    // The species and treatment catalog import.
    std::string brand;
    // The circumference reference installation.
    std::string circumference;
};

}  // namespace pole
