#pragma once
// Two reports side by side: runs lined up by back end, window mode, sprite count and scene, the change
// in their median frame time with a bootstrap confidence interval, and a verdict against a
// noise threshold. Runs that would not be a fair comparison are named instead of compared.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/Report.h"

// The change from sample a to sample b in the median frame time, in per cent (positive: b's
// frames take longer), with the 95 % percentile interval of the same change over resamples of
// both samples: a block bootstrap, each sample cut into blocks of ceil(sqrt(n)) consecutive
// frames and each resample made of as many blocks picked with replacement, by a generator of
// fixed seed (the same files give the same interval). A resample costs about sqrt(n) log n, so
// a million frames a side take seconds, not minutes. Blocks keep the swings within a run in the interval; a shared machine's
// drift between one run and the next is not in it, which is what the noise threshold is for.
struct ChangeEstimate {
    double medianA = 0, medianB = 0;
    double percent = 0, lowPercent = 0, highPercent = 0;
};
ChangeEstimate EstimateChange(const std::vector<double>& a, const std::vector<double>& b,
                              int resamples = 2000, uint64_t seed = 0x5eedu);

// The fewest frames each side needs for its interval to mean something; runs with fewer are
// named as not compared ("too few frames to compare"), with no verdict.
int FramesToCompare();

enum class Verdict { Faster, Slower, NoChange };
const char* VerdictName(Verdict verdict); // "faster", "slower", "no change"
// Slower only when the whole interval lies above +threshold %, faster only when it lies below
// -threshold %; anything else is no change.
Verdict Judge(const ChangeEstimate& change, double thresholdPercent);

// Differences a comparison may be told to accept; by default each one refuses it.
struct CompareSettings {
    double thresholdPercent = 5;
    bool allowMachine = false; // processor model, cores, instruction sets, caches
    bool allowDevice = false;  // device settings, pixel format, window size
    bool allowSeed = false;
    bool allowWarmup = false;
};

// Parses --allow-different's list ("machine,device,seed,warmup"); false on an unknown name.
bool ParseAllowances(const std::string& list, CompareSettings* settings);

struct RunComparison {
    std::string backend, window;
    int sprites = 0;
    std::string scene; // "sprites:size=32:..."
    double medianA = 0, medianB = 0;
    // Why the pair is not compared; empty when it is.
    std::vector<std::string> unlike;
    ChangeEstimate change;
    Verdict verdict = Verdict::NoChange;
};

struct Comparison {
    double thresholdPercent = 5;
    std::vector<std::string> machineDifferences; // processor facts that differ, named
    std::vector<std::string> notes;              // differences that do not stop a comparison
    std::vector<RunComparison> runs;             // in a's order
    std::vector<std::string> onlyInA, onlyInB;   // "dx window 2000 sprites:..." for runs without a partner
    std::vector<std::string> scores;             // the suites' scores side by side, or why not
    int Compared() const;
    int Count(Verdict verdict) const; // among the compared
};

// Search probes are left out: they are steps of a search, not measurements to keep. The stage
// function, when given, hears which pair is being compared ("comparing dx window 2000, 1 of 3").
Comparison CompareReports(const BenchReport& a, const BenchReport& b, const CompareSettings& settings,
                          const std::function<void(const std::string&)>& stage = nullptr);

// The comparison as a table with a header naming the two sides and a summary line.
std::string FormatComparison(const Comparison& comparison, const std::string& nameA,
                             const std::string& nameB);

// 0, or 1 when not one pair could be compared, or 3 with failOnRegression when a run got slower.
int ComparisonStatus(const Comparison& comparison, bool failOnRegression);
