// Times the decay calculator against the shipped "decay-v1.csv": loading the
// file (once per opening of the calculator), one full evaluation of 32 areas
// (on every refresh of its summary), and the values offered for a pocket
// width at 120 inches (the table-values screen).
//
// Each figure is the median of 7 runs.
//
// usage: bench_calculator [iterations]   (default 2000)

#include "BenchSupport.h"
#include "Calculator/DecayEvaluation.h"
#include "Configuration/Folders.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

using namespace pole::decay;

// What the calculator can build: one pocket of each kind, the rest shell rots.
Input calculatorMix() {
    Input input{120, false, {}};
    input.areas.push_back({1, 40, 30, 4, 'N'});
    input.areas.push_back({2, 30, 20, 4, 'S'});
    input.areas.push_back({3, 30, 0, 4, 'N'});
    const char sides[] = {'N', 'E', 'S', 'W'};
    for (int i = 0; input.areas.size() < maximumAreas; ++i)
        input.areas.push_back({0, 5 + i % 7, 0, i % 3 == 0 ? 4 : i % 3 == 1 ? 2 : 1, sides[i % 4]});
    return input;
}

// The most table lookups a stored state text can ask for: 32 pockets.
Input pocketsOnly() {
    Input input{120, false, {}};
    for (int i = 0; input.areas.size() < maximumAreas; ++i)
        input.areas.push_back({i % 2 ? 1 : 2, 10 + 10 * (i % 8), 10 + 10 * (i % 4), 4, 'E'});
    return input;
}

// Median seconds of one call of `work`, over 7 runs of `repeat` calls.
double median(int repeat, const std::function<void()>& work) {
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run)
        runs.push_back(norv::bench::seconds([&] {
            for (int i = 0; i < repeat; ++i) work();
        }) / repeat);
    std::nth_element(runs.begin(), runs.begin() + 3, runs.end());
    return runs[3];
}

void reportEvaluation(const char* name, const Input& input, const Reference& reference, int iterations) {
    Evaluation result;
    const double seconds = median(iterations, [&] { result = evaluateCalculator(input, reference); });
    std::cout << fmt::format("evaluate 32 areas, {:<22} {:8.1f} us  (Eff Circ {}, {})\n", name, seconds * 1e6,
                             result.effective.value_or(-1),
                             result.disposition.empty() ? "no disposition" : result.disposition);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        int iterations = 2000;
        if (argc > 1) {
            const std::string_view text = argv[1];
            std::from_chars(text.data(), text.data() + text.size(), iterations);
        }
        const auto file = pole::assetsDirectory() / "reference-data" / "decay-v1.csv";
        Reference reference;
        const double load = median(1, [&] { reference = loadDecayReference(readDecayReferenceText(file)); });
        std::cout << fmt::format("load decay-v1.csv ({} rows):           {:8.1f} ms\n", reference.rows.size(),
                                 load * 1e3);

        reportEvaluation("calculator mix:", calculatorMix(), reference, iterations);
        reportEvaluation("32 pockets:", pocketsOnly(), reference, iterations);

        std::vector<std::int32_t> widths;
        const double offer = median(std::max(1, iterations / 20), [&] { widths = tableValues(120, 1, 0, 0, reference); });
        std::cout << fmt::format("pocket widths offered at 120 in ({}):    {:8.1f} us\n", widths.size(), offer * 1e6);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
