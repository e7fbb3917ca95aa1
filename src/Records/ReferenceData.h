#pragma once

#include "Records/Inspection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pole {

// One published minimum-circumference row of "circumference-v1.csv".
struct CircumferenceReference {
    std::string species;
    std::string poleClass;
    std::string sourceFile;
    int heightFt = 0;
    int sixFootMinHundredths = 0;
    int topMinHundredths = 0;
    int groundlineDepthHundredthsFt = 0;
    int tableNumber = 0;
    int pdfPage = 0;
    friend bool operator==(const CircumferenceReference&, const CircumferenceReference&) = default;
};

struct CircumferenceReferenceSet {
    std::string version;  // "usda-local-v1-" + FNV-1a 64 of the file
    std::string provenance;
    std::vector<CircumferenceReference> rows;  // in file order
};

// status: 0 no reference or no value, 1 within or meets, 2 out of range or below.
struct ReferenceCheck {
    int status = 0;
    std::string message;
};

// The verified groundline minimum a record's original circumference is held to.
class IStandardsProvider {
public:
    virtual ~IStandardsProvider() = default;
    virtual ReferenceCheck groundlineReference(const Inspection& record) const = 0;
};

// Reads and validates the reference file; throws std::runtime_error with
// the loader's messages.
CircumferenceReferenceSet loadCircumferenceReferences(const std::filesystem::path& file);

// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a64(std::string_view bytes);

// A hundredths value as decimal text with two decimals ("35.05", "7.00").
std::string formatHundredths(long long value);

}  // namespace pole
