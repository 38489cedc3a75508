/*
 * Lines up the runs of two reports and judges each fair pair. CompareReports pairs every
 * non-search run of A with an untaken run of B in the same slot, preferring the same DirectX
 * device. It records why a pair may not be compared, or notes differences that do not stop it. For
 * each allowed pair, EstimateChange takes the nearest-rank median of both full samples and a
 * block-bootstrap interval of the percent change from BlockResampler, and Judge weighs that
 * interval against the threshold. FormatComparison turns the result into a fixed-width table with
 * a summary, and ComparisonStatus into an exit code.
 */
#include "tools/Comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "tools/BlockResampler.h"
#include "tools/FrameStats.h"

namespace {

// The nearest-rank median of FrameStats, on a sample it may reorder.
double MedianInPlace(std::vector<double>& sample) {
    // The lower middle for an even count: 4 frames give index 1 and 5 frames give index 2. The
    // sample must not be empty.
    size_t index = (sample.size() + 1) / 2 - 1;
    // Places the index-th smallest value at that position without sorting the rest, which is why
    // the sample gets reordered.
    std::nth_element(sample.begin(), sample.begin() + long(index), sample.end());
    return sample[index];
}

// The fewest frames a side needs for a verdict: five blocks (see BlockResampler.h), which give 126
// different resamples, enough that the 2.5 % at each end of their spread means something.
// Fewer blocks give a handful of resamples and an interval that is narrow by chance.
const int kFramesToCompare = 21;

double ChangePercent(double from, double to) {
    // Positive means the time grew: from 10 ms to 11 ms gives +10. A zero or negative start gives
    // 0 instead of dividing.
    return from > 0 ? (to / from - 1) * 100 : 0;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : " ") + item;
    // An empty list prints as "none".
    return out.empty() ? "none" : out;
}

std::string Threads(int threads) {
    // A thread count of 0 reads as one thread per core.
    return threads == 0 ? "one per core" : std::to_string(threads);
}

std::string SceneName(const RunResult& run) {
    // A scene without options gets no colon.
    return run.scene + (run.sceneOptions.empty() ? "" : ":" + run.sceneOptions);
}

std::string RunName(const RunResult& run) {
    return run.backend + " " + run.window + " " + std::to_string(run.sprites) + " " + SceneName(run);
}

void Differ(std::vector<std::string>* out, const std::string& what, const std::string& a,
            const std::string& b) {
    // Only unequal values are recorded, as "what a vs b".
    if (a != b) out->push_back(what + " " + a + " vs " + b);
}

std::vector<std::string> MachineDifferences(const MachineInfo& a, const MachineInfo& b) {
    std::vector<std::string> out;
    // Quoting makes empty values and trailing spaces visible in the message.
    Differ(&out, "processor", Quoted(a.cpu), Quoted(b.cpu));
    Differ(&out, "cores", std::to_string(a.cores), std::to_string(b.cores));
    // Files from before these were kept say nothing about them, which is no difference.
    if (!a.instructionSets.empty() && !b.instructionSets.empty())
        Differ(&out, "instruction sets", Joined(a.instructionSets), Joined(b.instructionSets));
    if (!a.caches.empty() && !b.caches.empty()) Differ(&out, "caches", Quoted(a.caches), Quoted(b.caches));
    return out;
}

// What makes two runs of the same back end, window and count unfair to compare.
std::vector<std::string> RunDifferences(const RunResult& a, const RunResult& b,
                                        const CompareSettings& settings, bool otherMachine) {
    std::vector<std::string> out;
    // otherMachine comes from the machine differences already found, so a single entry stands for
    // all of them.
    if (otherMachine && !settings.allowMachine) out.push_back("another machine");
    // Each check is skipped when its allowance is set. Everything recorded here keeps the pair
    // from being compared.
    if (!settings.allowSeed) Differ(&out, "seed", std::to_string(a.seed), std::to_string(b.seed));
    if (!settings.allowWarmup) Differ(&out, "warm-up", a.warmup, b.warmup);
    if (!settings.allowDevice) {
        Differ(&out, "DirectX device", a.directXDevice, b.directXDevice);
        // Our device's settings mean something only between two runs on it.
        if (a.directXDevice == b.directXDevice && (a.deviceThreads >= 0 || b.deviceThreads >= 0)) {
            // The thread counts, instruction set and cache are checked only when both runs name
            // the same device and at least one side records a thread count of 0 or more.
            Differ(&out, "device threads", Threads(a.deviceThreads), Threads(b.deviceThreads));
            Differ(&out, "device instruction set", a.instructionSet, b.instructionSet);
            Differ(&out, "device cache", std::to_string(a.deviceCacheKib) + " KiB",
                   std::to_string(b.deviceCacheKib) + " KiB");
        }
        Differ(&out, "pixel format", a.format, b.format);
        Differ(&out, "window size", std::to_string(a.width) + "x" + std::to_string(a.height),
               std::to_string(b.width) + "x" + std::to_string(b.height));
    }
    // When either side lacks frame times, the message names A whenever A is empty, even if both
    // are. The frame-count check runs only when both sides have frames.
    if (a.frameMs.empty() || b.frameMs.empty())
        out.push_back(std::string("no frame times in ") + (a.frameMs.empty() ? "A" : "B") +
                      " (a file from an older quorrel-bench)");
    else if (a.frameMs.size() < size_t(kFramesToCompare) || b.frameMs.size() < size_t(kFramesToCompare))
        out.push_back("too few frames to compare (" + std::to_string(a.frameMs.size()) + " and " +
                      std::to_string(b.frameMs.size()) + "; " + std::to_string(kFramesToCompare) +
                      " or more each)");
    return out;
}

// Runs line up by scene and options too; a file from before scenes holds sprites runs with no
// options written, which stand for the scene's options of the day.
bool SameSlot(const RunResult& a, const RunResult& b) {
    // Empty options on either side match any options in the same scene.
    return a.backend == b.backend && a.window == b.window && a.sprites == b.sprites && a.scene == b.scene &&
           (a.sceneOptions == b.sceneOptions || a.sceneOptions.empty() || b.sceneOptions.empty());
}

// Suites compare by their scores only when they cover the same scenes with the same options.
std::vector<std::string> CompareScores(const BenchReport& a, const BenchReport& b) {
    std::vector<std::string> lines;
    for (const SuiteScoreResult& scoreA : a.scores)
        for (const SuiteScoreResult& scoreB : b.scores) {
            // Each score of A is weighed against every score of B with the same back end and
            // device, one line per matching pair.
            if (scoreA.backend != scoreB.backend || scoreA.directXDevice != scoreB.directXDevice) continue;
            const std::string name = "score " + scoreA.backend +
                                     (scoreA.directXDevice.empty() ? "" : " (" + scoreA.directXDevice + ")");
            char line[256];
            // Any difference in the scene lists refuses the scores and only reports the two
            // counts.
            if (scoreA.scenes != scoreB.scenes) {
                std::snprintf(line, sizeof(line), "%s: not compared: the suites cover different scenes (%zu and %zu)",
                              name.c_str(), scoreA.scenes.size(), scoreB.scenes.size());
            } else {
                // A positive change means B scored higher. A score of 0 for A gives a change of 0.
                std::snprintf(line, sizeof(line), "%s: A %.2f, B %.2f, change %+.1f %% over %zu scenes", name.c_str(),
                              scoreA.score, scoreB.score,
                              scoreA.score > 0 ? (scoreB.score / scoreA.score - 1) * 100 : 0.0, scoreA.scenes.size());
            }
            lines.push_back(line);
        }
    return lines;
}

} // namespace

int FramesToCompare() {
    return kFramesToCompare;
}

ChangeEstimate EstimateChange(const std::vector<double>& a, const std::vector<double>& b, int resamples,
                              uint64_t seed) {
    ChangeEstimate estimate;
    // An empty side returns an estimate of all zeros.
    if (a.empty() || b.empty()) return estimate;
    // The inputs are copied because MedianInPlace reorders its sample.
    std::vector<double> sampleA = a, sampleB = b;
    estimate.medianA = MedianInPlace(sampleA);
    estimate.medianB = MedianInPlace(sampleB);
    estimate.percent = ChangePercent(estimate.medianA, estimate.medianB);

    std::mt19937_64 random(seed);
    std::vector<double> changes;
    // The max guards reserve against a negative resample count.
    changes.reserve(size_t(std::max(resamples, 1)));
    // Blocks of consecutive frames, not single frames: a run's frames are not independent (a
    // neighbour's burst slows many in a row), and blocks keep that in the spread.
    BlockResampler resampleA(a), resampleB(b);
    for (int i = 0; i < resamples; ++i) {
        // A and B draw from one generator in turn, so swapping these two calls would change the
        // intervals a given seed produces.
        double medianA = resampleA.Median(random);
        double medianB = resampleB.Median(random);
        changes.push_back(ChangePercent(medianA, medianB));
    }
    // With zero or fewer resamples, the interval collapses onto the point estimate.
    if (changes.empty()) {
        estimate.lowPercent = estimate.highPercent = estimate.percent;
        return estimate;
    }
    // The changes are sorted, then their 2.5th and 97.5th nearest-rank percentiles become the
    // interval's ends.
    std::sort(changes.begin(), changes.end());
    estimate.lowPercent = NearestRankPercentile(changes, 2.5);
    estimate.highPercent = NearestRankPercentile(changes, 97.5);
    return estimate;
}

const char* VerdictName(Verdict verdict) {
    return verdict == Verdict::Faster ? "faster" : verdict == Verdict::Slower ? "slower" : "no change";
}

Verdict Judge(const ChangeEstimate& change, double thresholdPercent) {
    // Positive means B is slower. With a threshold of 5: an interval of [+6, +12] is slower, [-9,
    // -6] is faster, and [-3, +8] is no change.
    if (change.lowPercent > thresholdPercent) return Verdict::Slower;
    if (change.highPercent < -thresholdPercent) return Verdict::Faster;
    return Verdict::NoChange;
}

bool ParseAllowances(const std::string& list, CompareSettings* settings) {
    // Works on a copy, so an unknown name leaves the caller's settings untouched.
    CompareSettings result = *settings;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // An empty list, an empty item or a trailing comma yields an empty item, and that fails as
        // an unknown name.
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item == "machine")
            result.allowMachine = true;
        else if (item == "device")
            result.allowDevice = true;
        else if (item == "seed")
            result.allowSeed = true;
        else if (item == "warmup")
            result.allowWarmup = true;
        else
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *settings = result;
    return true;
}

int Comparison::Compared() const {
    int count = 0;
    for (const RunComparison& run : runs)
        count += run.unlike.empty();
    return count;
}

int Comparison::Count(Verdict verdict) const {
    int count = 0;
    for (const RunComparison& run : runs)
        count += run.unlike.empty() && run.verdict == verdict;
    return count;
}

Comparison CompareReports(const BenchReport& a, const BenchReport& b, const CompareSettings& settings,
                          const std::function<void(const std::string&)>& stage) {
    Comparison comparison;
    comparison.thresholdPercent = settings.thresholdPercent;
    comparison.machineDifferences = MachineDifferences(a.machine, b.machine);
    const bool otherMachine = !comparison.machineDifferences.empty();
    // What may differ between two fair runs, and still be worth knowing: these are what people
    // compare on purpose (two builds, two drivers, two kernels).
    Differ(&comparison.notes, "program version", Quoted(a.version), Quoted(b.version));
    Differ(&comparison.notes, "system", Quoted(a.machine.system), Quoted(b.machine.system));
    Differ(&comparison.notes, "display server", Quoted(a.machine.displayServer),
           Quoted(b.machine.displayServer));

    // Marks B runs already paired, so no B run partners two A runs.
    std::vector<bool> taken(b.runs.size(), false);
    // Decided once over both reports and passed to RowName for every row.
    const bool severalDevices = HoldsSeveralDevices(a) || HoldsSeveralDevices(b);
    for (const RunResult& runA : a.runs) {
        if (runA.search) continue;
        // A report may hold one DirectX run per device: the same device's run is the fair
        // partner; any other in the slot is compared only to be refused for the difference.
        size_t match = b.runs.size();
        // Pass 0 takes only a run on the same DirectX device. Pass 1 takes any run in the slot,
        // and RunDifferences then refuses that pair unless device differences are allowed. Both
        // loops stop at the first match.
        for (int pass = 0; pass < 2 && match == b.runs.size(); ++pass)
            for (size_t i = 0; i < b.runs.size() && match == b.runs.size(); ++i)
                if (!taken[i] && !b.runs[i].search && SameSlot(runA, b.runs[i]) &&
                    (pass == 1 || runA.directXDevice == b.runs[i].directXDevice))
                    match = i;
        if (match == b.runs.size()) {
            comparison.onlyInA.push_back(RunName(runA));
            continue;
        }
        taken[match] = true;
        const RunResult& runB = b.runs[match];
        RunComparison row;
        row.backend = RowName(runA, severalDevices);
        row.window = runA.window;
        row.sprites = runA.sprites;
        row.scene = SceneName(runA);
        // Refused rows show the reports' own medians. Compared rows replace them below with
        // medians recomputed from the frames.
        row.medianA = runA.stats.medianMs;
        row.medianB = runB.stats.medianMs;
        row.unlike = RunDifferences(runA, runB, settings, otherMachine);
        // Device and driver notes pile up per pair and are deduplicated after the loop.
        Differ(&comparison.notes, runA.backend + " device", Quoted(runA.device), Quoted(runB.device));
        Differ(&comparison.notes, runA.backend + " driver", Quoted(runA.driver), Quoted(runB.driver));
        if (row.unlike.empty()) {
            if (stage)
                stage("comparing " + RunName(runA) + ", run " + std::to_string(&runA - a.runs.data() + 1) +
                      " of " + std::to_string(a.runs.size()));
            // Uses the default resample count and fixed seed, so the same files give the same
            // interval.
            row.change = EstimateChange(runA.frameMs, runB.frameMs);
            row.medianA = row.change.medianA;
            row.medianB = row.change.medianB;
            row.verdict = Judge(row.change, settings.thresholdPercent);
        }
        comparison.runs.push_back(row);
    }
    // B runs left untaken and not search probes have no partner.
    for (size_t i = 0; i < b.runs.size(); ++i)
        if (!taken[i] && !b.runs[i].search) comparison.onlyInB.push_back(RunName(b.runs[i]));
    // One note per difference, however many runs share it.
    std::vector<std::string> notes;
    // Keeps the first occurrence of each note in its original order.
    for (const std::string& note : comparison.notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    comparison.notes = notes;
    comparison.scores = CompareScores(a, b);
    return comparison;
}

std::string FormatComparison(const Comparison& comparison, const std::string& nameA,
                             const std::string& nameB) {
    char line[512];
    std::string out = "A: " + nameA + "\nB: " + nameB + "\n";
    for (const std::string& difference : comparison.machineDifferences)
        out += "machines differ: " + difference + "\n";
    for (const std::string& note : comparison.notes)
        out += "differs: " + note + "\n";
    std::snprintf(line, sizeof(line),
                  "median frame time, change from A to B with its 95 %% interval; noise threshold %g %%\n",
                  comparison.thresholdPercent);
    out += line;
    std::snprintf(line, sizeof(line), "%-7s %-10s %7s %10s %10s %9s  %-20s %s\n", "backend", "window",
                  "sprites", "A ms", "B ms", "change", "95 % interval", "verdict");
    out += line;
    // The scene closes each row when the rows are not all one scene with one set of options (the
    // count aside: it has its own column).
    auto withoutCount = [](const std::string& scene) {
        // The appended colon gives a trailing count option an end. "sprites:count=500:size=32"
        // becomes "sprites:size=32:" and "sprites:count=500" becomes "sprites:".
        std::string text = scene + ":";
        const size_t at = text.find(":count=");
        if (at != std::string::npos) text.erase(at, text.find(':', at + 1) - at);
        return text;
    };
    bool severalScenes = false;
    for (const RunComparison& run : comparison.runs)
        severalScenes = severalScenes || withoutCount(run.scene) != withoutCount(comparison.runs[0].scene);
    auto sceneColumn = [&](const RunComparison& run) { return severalScenes ? "  " + run.scene : std::string(); };
    for (const RunComparison& run : comparison.runs) {
        if (!run.unlike.empty()) {
            std::string why;
            for (const std::string& reason : run.unlike)
                why += (why.empty() ? "" : "; ") + reason;
            std::snprintf(line, sizeof(line), "%-7s %-10s %7d %10.3f %10.3f %9s  %-20s ", run.backend.c_str(),
                          run.window.c_str(), run.sprites, run.medianA, run.medianB, "-", "-");
            // Refused rows show both reports' medians, dashes for the change and interval, then
            // their reasons joined by "; ".
            out += line + ("not compared: " + why) + sceneColumn(run) + "\n";
            continue;
        }
        char interval[64];
        std::snprintf(interval, sizeof(interval), "[%+.1f %%, %+.1f %%]", run.change.lowPercent,
                      run.change.highPercent);
        char change[32];
        std::snprintf(change, sizeof(change), "%+.1f %%", run.change.percent);
        std::snprintf(line, sizeof(line), "%-7s %-10s %7d %10.3f %10.3f %9s  %-20s %s\n", run.backend.c_str(),
                      run.window.c_str(), run.sprites, run.medianA, run.medianB, change, interval,
                      VerdictName(run.verdict));
        // Drops the newline snprintf wrote, so the scene column can follow before the line ends.
        out.append(line, std::strlen(line) - 1);
        out += sceneColumn(run) + "\n";
    }
    for (const std::string& run : comparison.onlyInA)
        out += "only in A: " + run + "\n";
    for (const std::string& run : comparison.onlyInB)
        out += "only in B: " + run + "\n";
    for (const std::string& score : comparison.scores)
        out += score + "\n";
    // The summary's not-compared count adds the runs without a partner on either side to the
    // refused rows.
    const int notCompared = int(comparison.runs.size()) - comparison.Compared();
    std::snprintf(line, sizeof(line), "%d compared: %d faster, %d slower, %d no change; %d not compared\n",
                  comparison.Compared(), comparison.Count(Verdict::Faster), comparison.Count(Verdict::Slower),
                  comparison.Count(Verdict::NoChange),
                  notCompared + int(comparison.onlyInA.size() + comparison.onlyInB.size()));
    return out + line;
}

int ComparisonStatus(const Comparison& comparison, bool failOnRegression) {
    // 1 whenever nothing was compared, even with failOnRegression set. 3 needs at least one
    // compared run judged slower.
    if (comparison.Compared() == 0) return 1;
    if (failOnRegression && comparison.Count(Verdict::Slower) > 0) return 3;
    return 0;
}
