// The results reader on fuzzed text, as `quorrel-bench compare` and --baseline use it: a file
// that reads is whole (each run's frame times match its count), and comparing it with itself
// goes through without fault and finds no change in any median.
#include <cstdint>
#include <string>

#include "fuzz/Fail.h"
#include "tools/Comparison.h"
#include "tools/Report.h"

using fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    BenchReport report;
    std::string error;
    if (!ReadJson(text, &report, &error)) {
        if (error.empty()) Fail("a refused file says why");
        return 0;
    }
    if (!error.empty()) Fail("a file that reads leaves no reason");
    for (const RunResult& run : report.runs) {
        if (run.stats.frames < 0 || run.width < 0 || run.height < 0 || run.sprites < 0)
            Fail("counts and sizes read are not negative");
        if (!run.frameMs.empty() && run.frameMs.size() != size_t(run.stats.frames))
            Fail("a run's frame times match its frame count");
    }

    CompareSettings settings;
    const Comparison comparison = CompareReports(report, report, settings);
    for (const RunComparison& run : comparison.runs)
        if (run.unlike.empty() && run.change.percent != 0)
            Fail("a run compared with itself has the same median");
    if (!comparison.onlyInA.empty() || !comparison.onlyInB.empty())
        Fail("every run of a file has its partner in it");
    FormatComparison(comparison, "a", "b");
    FormatTable(report);
    return 0;
}
