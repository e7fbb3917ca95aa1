/*
 * Lower-cases code points through a sorted table of runs, and UTF-16 text by joining surrogate
 * pairs, mapping them and splitting them again.
 */
#include "InvoiceRules/SimpleCase.h"

#include "InvoiceRules/SimpleCaseTable.h"

#include <algorithm>

namespace pole::invoice::rules {

char32_t simpleLowercase(char32_t codePoint) {
    const CaseRun* end = caseRuns + caseRunCount;
    // The last run that starts at or before the code point.
    const CaseRun* run = std::upper_bound(caseRuns, end, codePoint,
                                          [](char32_t value, const CaseRun& r) { return value < r.first; });
    // The code point lies before the first run, so stepping back would leave the table.
    if (run == caseRuns) return codePoint;
    --run;
    const char32_t offset = codePoint - run->first;
    // A run from 0x100 with count 3 and stride 2 covers 0x100, 0x102 and 0x104: 0x101 fails the
    // stride test, and 0x106 fails the count test with 6 / 2 = 3.
    if (offset % run->stride != 0 || offset / run->stride >= run->count) return codePoint;
    return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run->delta);
}

std::u16string simpleLowercase(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        if (!pair) {
            const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
            result.push_back(surrogate ? unit : static_cast<char16_t>(simpleLowercase(unit)));
            continue;
        }
        // D801 DC00 gives 0x10000 + (1 << 10) + 0 = 0x10400.
        const char32_t codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        const char32_t lower = simpleLowercase(codePoint);
        if (lower < 0x10000) {
            result.push_back(static_cast<char16_t>(lower));
        } else {
            result.push_back(static_cast<char16_t>(0xD800 + ((lower - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((lower - 0x10000) & 0x3FF)));
        }
        // The low half of the pair was consumed too.
        ++i;
    }
    return result;
}

}  // namespace pole::invoice::rules
