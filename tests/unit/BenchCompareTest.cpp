// quorrel-bench's comparisons: the confidence interval of a change, the verdict, which runs are
// refused as unlike, the exit status, the JSON read back, and where baselines live.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "tools/Baselines.h"
#include "tools/BenchOptions.h"
#include "tools/BlockResampler.h"
#include "tools/Comparison.h"
#include "tools/ProgressNote.h"
#include "tools/Report.h"

namespace {

// Frame times of a noisy machine: a base time, skewed noise and the odd stutter.
std::vector<double> NoisyFrames(int count, double baseMs, unsigned seed) {
    std::mt19937 random(seed);
    std::lognormal_distribution<double> noise(0, 0.08);
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<double> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(baseMs * noise(random) * (chance(random) < 0.01 ? 4 : 1));
    return frames;
}

std::vector<double> Scaled(std::vector<double> frames, double factor) {
    for (double& ms : frames)
        ms *= factor;
    return frames;
}

TEST(CompareStats, IntervalHoldsTheKnownShiftAndZeroWithout) {
    const std::vector<double> a = NoisyFrames(400, 20, 1);
    const struct {
        const char* what;
        std::vector<double> b;
        double shift; // per cent
        Verdict verdict;
    } cases[] = {
        {"same machine, other frames", NoisyFrames(400, 20, 2), 0, Verdict::NoChange},
        {"20 % slower", Scaled(NoisyFrames(400, 20, 3), 1.2), 20, Verdict::Slower},
        {"25 % faster", Scaled(NoisyFrames(300, 20, 4), 0.75), -25, Verdict::Faster},
        // Real, but within the noise threshold of 5 %.
        {"2 % slower", Scaled(NoisyFrames(400, 20, 5), 1.02), 2, Verdict::NoChange},
    };
    for (const auto& c : cases) {
        ChangeEstimate change = EstimateChange(a, c.b);
        EXPECT_LE(change.lowPercent, change.percent) << c.what;
        EXPECT_GE(change.highPercent, change.percent) << c.what;
        EXPECT_NEAR(change.percent, c.shift, 3) << c.what;
        // 400 frames with 8 % noise pin a median within a few per cent.
        EXPECT_LT(change.highPercent - change.lowPercent, 6) << c.what;
        EXPECT_EQ(Judge(change, 5), c.verdict)
            << c.what << ": " << change.lowPercent << " .. " << change.highPercent;
    }
    // The medians are the samples' own, and a fixed seed gives the same interval again.
    ChangeEstimate first = EstimateChange(a, Scaled(a, 1.5)), again = EstimateChange(a, Scaled(a, 1.5));
    EXPECT_DOUBLE_EQ(first.medianB, first.medianA * 1.5);
    EXPECT_NEAR(first.percent, 50, 1e-9);
    EXPECT_EQ(first.lowPercent, again.lowPercent);
    EXPECT_EQ(first.highPercent, again.highPercent);
}

// A 95 % interval holds the true shift in about 57 of 60 pairs of independent samples.
TEST(CompareStats, IntervalCoversTheTrueShiftAtItsStatedRate) {
    int covered = 0, zeroCovered = 0;
    double widths = 0;
    const int trials = 60;
    for (int trial = 0; trial < trials; ++trial) {
        const std::vector<double> a = NoisyFrames(100, 10, 1000 + trial);
        ChangeEstimate shifted = EstimateChange(a, Scaled(NoisyFrames(100, 10, 5000 + trial), 1.1), 500);
        covered += shifted.lowPercent <= 10 && 10 <= shifted.highPercent;
        widths += shifted.highPercent - shifted.lowPercent;
        ChangeEstimate same = EstimateChange(a, NoisyFrames(100, 10, 9000 + trial), 500);
        zeroCovered += same.lowPercent <= 0 && 0 <= same.highPercent;
    }
    // Binomial spread: 57 expected, 51 is three and a half standard deviations under.
    EXPECT_GE(covered, 51);
    EXPECT_GE(zeroCovered, 51);
    // An interval that holds everything would pass the above: it must also be tight. With 8 %
    // noise a median of 100 frames is known to within about 1.5 %, so the change to about 4.
    EXPECT_LT(widths / trials, 8) << covered << " " << zeroCovered;
    EXPECT_GT(widths / trials, 1.5) << covered << " " << zeroCovered;
}

// A neighbour's burst slows many frames in a row. Frames in such stretches say less than as
// many independent frames, and the interval must be wider for them than for the same frames
// in shuffled order.
TEST(CompareStats, StretchesOfSlowFramesWidenTheInterval) {
    auto stretches = [](unsigned seed) {
        std::vector<double> frames = NoisyFrames(400, 10, seed);
        for (size_t i = 0; i < frames.size(); ++i)
            if ((i / 50) % 2 == 1) frames[i] *= 1.3; // 50 frames fast, 50 slow, ...
        return frames;
    };
    const std::vector<double> a = stretches(21), b = stretches(22);
    std::vector<double> shuffledA = a, shuffledB = b;
    std::shuffle(shuffledA.begin(), shuffledA.end(), std::mt19937(1));
    std::shuffle(shuffledB.begin(), shuffledB.end(), std::mt19937(2));
    ChangeEstimate ordered = EstimateChange(a, b), shuffled = EstimateChange(shuffledA, shuffledB);
    EXPECT_EQ(ordered.percent, shuffled.percent); // the same medians
    EXPECT_GT(ordered.highPercent - ordered.lowPercent, 1.5 * (shuffled.highPercent - shuffled.lowPercent))
        << ordered.lowPercent << " .. " << ordered.highPercent << " against " << shuffled.lowPercent << " .. "
        << shuffled.highPercent;
}

TEST(CompareStats, FewFramesGiveAWideIntervalAndNoVerdict) {
    // Eight frames each, 10 % apart in the middle but spread wide: too few to call it.
    const std::vector<double> a{10, 14, 9, 12, 16, 8, 11, 13}, b{11, 15, 10, 13, 18, 9, 12, 14};
    ChangeEstimate change = EstimateChange(a, b);
    EXPECT_LT(change.lowPercent, 5);
    EXPECT_EQ(Judge(change, 5), Verdict::NoChange);
}

// The resampler's medians, found through its counts, against the plain way: the drawn blocks'
// frames copied out and sorted. Ties, a short last block and blocks drawn many times included.
TEST(CompareStats, ResampledMediansMatchCopyingTheBlocks) {
    std::mt19937 random(5);
    for (size_t n : {1u, 2u, 3u, 5u, 21u, 50u, 99u, 100u, 401u}) {
        for (int ties = 0; ties < 2; ++ties) {
            std::vector<double> frames(n);
            std::uniform_int_distribution<int> value(1, ties ? 4 : 100000);
            for (double& ms : frames)
                ms = value(random) / 10.0;
            BlockResampler resampler(frames);
            const size_t length = BlockLength(n), blocks = resampler.Blocks();
            ASSERT_EQ(blocks, (n + length - 1) / length);
            for (int trial = 0; trial < 40; ++trial) {
                std::vector<uint32_t> drawn(blocks, 0);
                std::uniform_int_distribution<size_t> pick(0, blocks - 1);
                for (size_t i = 0; i < blocks; ++i)
                    ++drawn[pick(random)];
                if (trial == 0) std::fill(drawn.begin(), drawn.end(), 0), drawn[blocks - 1] = 3;
                std::vector<double> copied;
                for (size_t block = 0; block < blocks; ++block)
                    for (uint32_t times = 0; times < drawn[block]; ++times)
                        for (size_t i = block * length; i < std::min(n, (block + 1) * length); ++i)
                            copied.push_back(frames[i]);
                std::sort(copied.begin(), copied.end());
                ASSERT_EQ(resampler.MedianOf(drawn), copied[(copied.size() + 1) / 2 - 1])
                    << n << " frames, ties " << ties << ", trial " << trial;
            }
        }
    }
}

TEST(CompareStats, VerdictNeedsTheWholeIntervalBeyondTheThreshold) {
    const struct {
        double low, high, threshold;
        Verdict verdict;
    } cases[] = {
        {5.1, 9, 5, Verdict::Slower},   {4.9, 30, 5, Verdict::NoChange},   {-3, 3, 5, Verdict::NoChange},
        {-9, -5.1, 5, Verdict::Faster}, {-30, -4.9, 5, Verdict::NoChange}, {1, 2, 0.5, Verdict::Slower},
        {-2, -1, 0.5, Verdict::Faster},
    };
    for (const auto& c : cases) {
        ChangeEstimate change;
        change.lowPercent = c.low;
        change.highPercent = c.high;
        change.percent = (c.low + c.high) / 2;
        EXPECT_EQ(Judge(change, c.threshold), c.verdict)
            << c.low << " .. " << c.high << " at " << c.threshold;
    }
}

RunResult MakeRun(const std::string& backend, int sprites, std::vector<double> frames) {
    RunResult run;
    run.backend = backend;
    run.device = backend == "dx" ? "Quorrel software device, 2 threads, AVX2" : "llvmpipe";
    run.format = "X8R8G8B8";
    run.window = "window";
    run.width = 800;
    run.height = 600;
    run.sprites = sprites;
    run.seed = 7;
    run.warmup = "20";
    if (backend == "dx") {
        run.directXDevice = "software";
        run.deviceThreads = 0;
        run.instructionSet = "auto";
    } else {
        run.driver = "4.5 (Compatibility Profile) Mesa 22.3.6";
    }
    run.stats = ComputeFrameStats(frames);
    run.frameMs = frames;
    return run;
}

BenchReport Report(double dxFactor) {
    BenchReport report;
    report.version = "v1";
    report.machine = {"AMD EPYC 7B13", 2, "Linux 6.1.0", {"sse2", "avx2"}, "L1d 32K, L2 512K", "x11"};
    report.runs.push_back(MakeRun("gl", 2000, NoisyFrames(100, 5, 11)));
    report.runs.push_back(MakeRun("dx", 2000, Scaled(NoisyFrames(100, 3, 12), dxFactor)));
    report.runs.push_back(MakeRun("dx", 50000, Scaled(NoisyFrames(100, 40, 13), dxFactor)));
    return report;
}

TEST(CompareReports, LinesUpRunsAndJudgesEach) {
    BenchReport a = Report(1), b = Report(1.5);
    b.version = "v2";
    // A search probe and an extra count are not paired; a count missing on one side is named.
    b.runs.push_back(MakeRun("dx", 12300, NoisyFrames(50, 20, 14)));
    b.runs.back().search = true;
    b.runs.push_back(MakeRun("gl", 10000, NoisyFrames(50, 20, 15)));
    Comparison comparison = CompareReports(a, b, CompareSettings());
    ASSERT_EQ(comparison.runs.size(), 3u);
    EXPECT_EQ(comparison.runs[0].verdict, Verdict::NoChange); // gl: same frames
    EXPECT_EQ(comparison.runs[1].verdict, Verdict::Slower);
    EXPECT_EQ(comparison.runs[2].verdict, Verdict::Slower);
    EXPECT_NEAR(comparison.runs[2].change.percent, 50, 3);
    EXPECT_EQ(comparison.onlyInB, std::vector<std::string>{"gl window 10000 sprites"});
    EXPECT_TRUE(comparison.onlyInA.empty());
    EXPECT_EQ(comparison.notes, std::vector<std::string>{"program version 'v1' vs 'v2'"});
    EXPECT_EQ(comparison.Compared(), 3);

    const std::string text = FormatComparison(comparison, "old.json", "new.json");
    EXPECT_EQ(text.find("A: old.json\nB: new.json\n"), 0u) << text;
    EXPECT_NE(text.find("differs: program version 'v1' vs 'v2'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("noise threshold 5 %"), std::string::npos) << text;
    EXPECT_NE(text.find("only in B: gl window 10000 sprites\n"), std::string::npos) << text;
    EXPECT_NE(text.find("3 compared: 0 faster, 2 slower, 1 no change; 1 not compared\n"), std::string::npos)
        << text;
    std::istringstream lines(text);
    std::string line;
    int slowerRows = 0;
    while (std::getline(lines, line))
        if (line.compare(0, 3, "dx ") == 0) {
            EXPECT_NE(line.find(" slower"), std::string::npos) << line;
            EXPECT_NE(line.find("+5"), std::string::npos) << line; // about +50 %
            ++slowerRows;
        }
    EXPECT_EQ(slowerRows, 2) << text;
}

TEST(CompareReports, EachDirectXDevicePairsWithItsOwnRun) {
    // Windows measures DirectX on both devices in one report, the system's first; the other
    // report lists them the other way round.
    auto systemRun = [](int sprites, double ms) {
        RunResult run = MakeRun("dx", sprites, Scaled(NoisyFrames(100, 3, 21), ms));
        run.directXDevice = "system";
        run.deviceThreads = -1;
        run.instructionSet.clear();
        return run;
    };
    BenchReport a = Report(1), b = Report(1);
    a.runs = {systemRun(2000, 10), MakeRun("dx", 2000, NoisyFrames(100, 3, 22))};
    b.runs = {MakeRun("dx", 2000, NoisyFrames(100, 3, 22)), systemRun(2000, 10)};
    Comparison comparison = CompareReports(a, b, CompareSettings());
    ASSERT_EQ(comparison.runs.size(), 2u);
    for (const RunComparison& run : comparison.runs)
        EXPECT_TRUE(run.unlike.empty()) << run.unlike.front();
    EXPECT_EQ(comparison.Compared(), 2);
    EXPECT_EQ(comparison.runs[0].verdict, Verdict::NoChange);
    EXPECT_EQ(comparison.runs[1].verdict, Verdict::NoChange);
}

TEST(CompareReports, UnlikeRunsAreNamedNotCompared) {
    const struct {
        const char* what;
        void (*change)(BenchReport&);
        const char* reason;    // in every dx row
        const char* allowance; // --allow-different that lets it through
        bool dxOnly;           // the gl rows still compare
    } cases[] = {
        {"seed",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 run.seed = 8;
         },
         "seed 7 vs 8", "seed", false},
        {"warm-up",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 run.warmup = "2s";
         },
         "warm-up 20 vs 2s", "warmup", false},
        {"machine", [](BenchReport& r) { r.machine.cpu = "Intel Xeon"; }, "another machine", "machine",
         false},
        {"caches", [](BenchReport& r) { r.machine.caches = "L1d 48K"; }, "another machine", "machine", false},
        {"device threads",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 if (run.backend == "dx") run.deviceThreads = 1;
         },
         "device threads one per core vs 1", "device", true},
        {"instruction set",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 if (run.backend == "dx") run.instructionSet = "sse2";
         },
         "device instruction set auto vs sse2", "device", true},
        {"cache bands",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 if (run.backend == "dx") run.deviceCacheKib = 512;
         },
         "device cache 0 KiB vs 512 KiB", "device", true},
        {"DirectX device",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 if (run.backend == "dx") {
                     run.directXDevice = "system";
                     run.deviceThreads = -1; // the software device's settings are not the system's
                     run.instructionSet.clear();
                 }
         },
         "DirectX device software vs system", "device", true},
        {"pixel format",
         [](BenchReport& r) {
             for (RunResult& run : r.runs)
                 if (run.backend == "dx") run.format = "R5G6B5";
         },
         "pixel format X8R8G8B8 vs R5G6B5", "device", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BenchReport a = Report(1), b = Report(1);
        c.change(b);
        Comparison refused = CompareReports(a, b, CompareSettings());
        ASSERT_EQ(refused.runs.size(), 3u);
        for (const RunComparison& run : refused.runs) {
            if (run.backend == "gl" && c.dxOnly) {
                EXPECT_TRUE(run.unlike.empty());
                continue;
            }
            ASSERT_EQ(run.unlike.size(), 1u);
            EXPECT_EQ(run.unlike[0], c.reason);
        }
        EXPECT_NE(FormatComparison(refused, "a", "b").find(std::string("not compared: ") + c.reason),
                  std::string::npos);
        EXPECT_EQ(refused.Compared(), c.dxOnly ? 1 : 0);
        EXPECT_EQ(refused.machineDifferences.empty(), std::string(c.reason) != "another machine");

        CompareSettings allowing;
        ASSERT_TRUE(ParseAllowances(c.allowance, &allowing));
        Comparison allowed = CompareReports(a, b, allowing);
        EXPECT_EQ(allowed.Compared(), 3);
    }

    // Several at once are all named; files of an older program have no frames to compare.
    BenchReport a = Report(1), b = Report(1);
    b.runs[1].seed = 9;
    b.runs[1].deviceThreads = 1;
    a.runs[2].frameMs.clear();
    Comparison both = CompareReports(a, b, CompareSettings());
    EXPECT_EQ(both.runs[1].unlike,
              (std::vector<std::string>{"seed 7 vs 9", "device threads one per core vs 1"}));
    ASSERT_EQ(both.runs[2].unlike.size(), 1u);
    EXPECT_EQ(both.runs[2].unlike[0].find("no frame times in A"), 0u);

    CompareSettings settings;
    EXPECT_FALSE(ParseAllowances("seed,colour", &settings));
    EXPECT_FALSE(settings.allowSeed) << "a bad list changes nothing";
    EXPECT_TRUE(ParseAllowances("machine,device,seed,warmup", &settings));
    EXPECT_TRUE(settings.allowMachine && settings.allowDevice && settings.allowSeed && settings.allowWarmup);
}

TEST(CompareReports, ExitStatusFailsOnRegressionOnlyWhenAsked) {
    const struct {
        double dxFactor;
        bool failOnRegression;
        int status;
    } cases[] = {
        {1.5, true, 3}, {1.5, false, 0}, {1.0, true, 0}, {0.6, true, 0}, // faster is no failure
    };
    for (const auto& c : cases) {
        Comparison comparison = CompareReports(Report(1), Report(c.dxFactor), CompareSettings());
        EXPECT_EQ(ComparisonStatus(comparison, c.failOnRegression), c.status)
            << c.dxFactor << (c.failOnRegression ? " failing" : "");
    }
    // Slower than 50 % is within a 60 % threshold.
    CompareSettings lenient;
    lenient.thresholdPercent = 60;
    EXPECT_EQ(ComparisonStatus(CompareReports(Report(1), Report(1.5), lenient), true), 0);
    // Nothing comparable is a failure whatever is asked: the comparison did not happen.
    BenchReport other = Report(1.5);
    for (RunResult& run : other.runs)
        run.seed = 1;
    EXPECT_EQ(ComparisonStatus(CompareReports(Report(1), other, CompareSettings()), false), 1);
}

// Below the frames the interval needs, a pair is named, not judged: one frame of 10 ms against
// one of 11 ms is no regression, whatever --fail-on-regression asks.
TEST(CompareReports, TooFewFramesGetNoVerdict) {
    const int enough = FramesToCompare();
    const struct {
        int framesA, framesB;
        bool compared;
    } cases[] = {{1, 1, false}, {2, 2, false}, {enough - 1, 600, false}, {600, enough - 1, false},
                 {enough, enough, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.framesA) + " and " + std::to_string(c.framesB) + " frames");
        BenchReport a = Report(1), b = Report(1);
        a.runs = {MakeRun("dx", 2000, std::vector<double>(size_t(c.framesA), 10.0))};
        b.runs = {MakeRun("dx", 2000, std::vector<double>(size_t(c.framesB), 11.0))};
        const Comparison comparison = CompareReports(a, b, CompareSettings());
        ASSERT_EQ(comparison.runs.size(), 1u);
        EXPECT_EQ(comparison.Compared(), c.compared ? 1 : 0);
        EXPECT_EQ(ComparisonStatus(comparison, true), c.compared ? 3 : 1);
        const std::string table = FormatComparison(comparison, "a", "b");
        EXPECT_EQ(table.find("too few frames to compare") != std::string::npos, !c.compared) << table;
        EXPECT_EQ(table.find(" slower\n") != std::string::npos, c.compared) << table;
    }
}

// The comparison's stages are told as it goes, and a note of them appears on its stream only
// once the work outlasts the quiet spell.
TEST(CompareReports, LongWorkShowsItsStage) {
    std::vector<std::string> stages;
    CompareReports(Report(1), Report(1), CompareSettings(), [&](const std::string& stage) { stages.push_back(stage); });
    EXPECT_EQ(stages, (std::vector<std::string>{"comparing gl window 2000 sprites, run 1 of 3",
                                                "comparing dx window 2000 sprites, run 2 of 3",
                                                "comparing dx window 50000 sprites, run 3 of 3"}));
    auto noted = [](std::chrono::milliseconds quiet, std::chrono::milliseconds work) {
        FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        if (!out) return std::string();
        {
            ProgressNote note(out, "quorrel-bench: compare", quiet, std::chrono::milliseconds(50));
            note.Stage("reading a.json");
            std::this_thread::sleep_for(work);
        }
        std::rewind(out);
        char line[256] = "";
        std::string text;
        while (std::fgets(line, sizeof line, out))
            text += line;
        std::fclose(out);
        return text;
    };
    const std::string quick = noted(std::chrono::seconds(60), std::chrono::milliseconds(1));
    EXPECT_EQ(quick, "");
    const std::string slow = noted(std::chrono::milliseconds(0), std::chrono::milliseconds(200));
    EXPECT_EQ(slow.rfind("quorrel-bench: compare: reading a.json (0 s)\n", 0), 0u) << slow;
}

TEST(CompareOptions, CompareTakesTwoFilesAndItsOwnOptions) {
    BenchOptions options;
    std::string error;
    ASSERT_TRUE(ParseBenchOptions({"compare", "a.json", "b.json", "--threshold", "2.5",
                                   "--fail-on-regression", "--allow-different", "machine"},
                                  &options, &error))
        << error;
    EXPECT_TRUE(options.compare);
    EXPECT_EQ(options.compareA, "a.json");
    EXPECT_EQ(options.compareB, "b.json");
    EXPECT_EQ(options.comparing.thresholdPercent, 2.5);
    EXPECT_TRUE(options.failOnRegression);
    EXPECT_TRUE(options.comparing.allowMachine);

    ASSERT_TRUE(ParseBenchOptions({"--save-baseline", "main-2024.1_x", "--baseline=old",
                                   "--fail-on-regression", "--frame-chart", "f.png"},
                                  &options, &error))
        << error;
    EXPECT_EQ(options.saveBaseline, "main-2024.1_x");
    EXPECT_EQ(options.baseline, "old");
    EXPECT_EQ(options.frameChartFile, "f.png");
    EXPECT_FALSE(options.compare);

    const struct {
        std::vector<std::string> args;
        const char* named;
    } bad[] = {
        {{"compare", "a.json"}, "compare needs two files"},
        {{"compare", "a.json", "b.json", "c.json"}, "'c.json'"},
        {{"compare", "a.json", "b.json", "--sprites", "10"}, "--sprites does not go with compare"},
        {{"--baseline", "../etc/passwd"}, "--baseline"},
        {{"--save-baseline", "a/b"}, "--save-baseline"},
        {{"--save-baseline", ".hidden"}, "--save-baseline"},
        {{"--fail-on-regression"}, "nothing to compare with"},
        {{"--threshold", "-1"}, "--threshold"},
        {{"--allow-different", "colour"}, "--allow-different"},
        {{"--frame-chart", "f.jpg"}, "--frame-chart"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseBenchOptions(c.args, &options, &error)) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(Baselines, NamesStayInsideTheFolder) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"main", true},
        {"v1.2_rc-3", true},
        {std::string(64, 'a'), true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"-x", false},
        {"a/b", false},
        {"../up", false},
        {"a b", false},
        {std::string(65, 'a'), false},
        {"caf\xc3\xa9", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidBaselineName(c.name), c.valid) << c.name;

    EXPECT_EQ(BaselineFolderIn("/data"), "/data/quorrel/baselines");
    EXPECT_EQ(BaselineFolderIn("/data/"), "/data/quorrel/baselines");
    EXPECT_EQ(BaselineFolderIn("C:\\Users\\u\\AppData\\Local"), "C:\\Users\\u\\AppData\\Local/quorrel/baselines");
    EXPECT_EQ(BaselineFolderIn(""), "");
    EXPECT_EQ(BaselineFile("/f", "main"), "/f/main.json");
    // Every system gives its user a data folder.
    const std::string folder = BaselineFolder();
    EXPECT_NE(folder, "");
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
}

TEST(Baselines, SavedWholeInAFolderMadeOnDemand) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const std::string folder = BaselineFolderIn(temp.path);
    std::string error;
    ASSERT_TRUE(SaveBaseline(folder, "main", "{\"first\": 1}\n", &error)) << error;
    ASSERT_TRUE(SaveBaseline(folder, "main", "{\"second\": 2}\n", &error)) << error;
    std::ifstream file(folder + "/main.json");
    std::stringstream text;
    text << file.rdbuf();
    file.close(); // Windows removes no file that is open
    EXPECT_EQ(text.str(), "{\"second\": 2}\n");
    struct stat info;
    EXPECT_NE(stat((folder + "/main.json.partial").c_str(), &info), 0) << "a partial file left behind";
    std::remove((folder + "/main.json").c_str());
    rmdir(folder.c_str());
    rmdir((temp.path + "/quorrel").c_str());

    // A folder that cannot be made: a file stands in its way.
    temp.Write("quorrel", "not a folder");
    EXPECT_FALSE(SaveBaseline(folder, "main", "{}", &error));
    EXPECT_NE(error.find("could not make"), std::string::npos) << error;
    EXPECT_FALSE(SaveBaseline("", "main", "{}", &error));
    EXPECT_EQ(error, "no folder for baselines");
}

// Two writers saving one name at once: each save goes through, and the file is always one
// writer's whole text, never a mix, with no file of theirs left beside it.
TEST(Baselines, TwoSavesAtOnceLeaveOneWholeFile) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const std::string folder = BaselineFolderIn(temp.path);
    const std::string first(200000, 'a'), second(100000, 'b');
    std::atomic<int> failed{0};
    std::string lastError;
    for (int round = 0; round < 40; ++round) {
        std::atomic<int> ready{0};
        auto save = [&](const std::string& text) {
            ++ready;
            while (ready < 2) {
            }
            std::string error;
            if (!SaveBaseline(folder, "main", text, &error)) {
                ++failed;
                lastError = error;
            }
        };
        std::thread one(save, first), other(save, second);
        one.join();
        other.join();
        std::ifstream file(folder + "/main.json", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_TRUE(text.str() == first || text.str() == second)
            << "round " << round << ": " << text.str().size() << " bytes, starting "
            << text.str().substr(0, 1) << " and ending " << text.str().substr(text.str().size() - 1);
    }
    EXPECT_EQ(failed, 0) << lastError;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"main.json"});
    std::filesystem::remove_all(temp.path + "/quorrel");
}

TEST(ReportJson, ReadsBackWhatItWrites) {
    BenchReport report = Report(1);
    report.runs[1].search = true;
    report.runs[1].drawCalls = 2.5;
    report.runs[1].deviceCacheKib = 512;
    report.skipped.push_back({"gl", "no pictures"});
    report.searches.push_back({"dx", 60, -1});
    BenchReport back;
    std::string error;
    ASSERT_TRUE(ReadJson(FormatJson(report), &back, &error)) << error;
    EXPECT_NE(FormatJson(report).find("\"device\": \"software\""), std::string::npos)
        << "every DirectX run names its device";
    EXPECT_EQ(back.version, "v1");
    EXPECT_EQ(back.machine.cpu, report.machine.cpu);
    EXPECT_EQ(back.machine.cores, 2);
    EXPECT_EQ(back.machine.instructionSets, report.machine.instructionSets);
    EXPECT_EQ(back.machine.caches, report.machine.caches);
    EXPECT_EQ(back.machine.displayServer, "x11");
    ASSERT_EQ(back.runs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const RunResult &was = report.runs[i], &is = back.runs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(is.backend, was.backend);
        EXPECT_EQ(is.device, was.device);
        EXPECT_EQ(is.driver, was.driver);
        EXPECT_EQ(is.sprites, was.sprites);
        EXPECT_EQ(is.seed, was.seed);
        EXPECT_EQ(is.warmup, was.warmup);
        EXPECT_EQ(is.directXDevice, was.directXDevice);
        EXPECT_EQ(is.deviceThreads, was.deviceThreads);
        EXPECT_EQ(is.instructionSet, was.instructionSet);
        EXPECT_EQ(is.deviceCacheKib, was.deviceCacheKib);
        EXPECT_EQ(is.search, was.search);
        EXPECT_EQ(is.drawCalls, was.drawCalls);
        EXPECT_EQ(is.stats.frames, was.stats.frames);
        EXPECT_NEAR(is.stats.medianMs, was.stats.medianMs, 0.0005);
        EXPECT_NEAR(is.stats.low1Fps, was.stats.low1Fps, 0.005);
        ASSERT_EQ(is.frameMs.size(), was.frameMs.size());
        for (size_t f = 0; f < was.frameMs.size(); ++f)
            ASSERT_NEAR(is.frameMs[f], was.frameMs[f], 0.0005) << "frame " << f;
    }
}

TEST(ReportJson, OlderFilesReadAndBrokenOnesAreNamed) {
    // As the first quorrel-bench wrote it: no version, no frames, no lows.
    const std::string old =
        "{\"machine\": {\"cpu\": \"cpu\", \"cores\": 1, \"system\": \"\"}, \"runs\": [{\"backend\": \"gl\", "
        "\"device\": \"d\", \"format\": \"R8G8B8\", \"window\": \"window\", \"width\": 800, \"height\": 600, "
        "\"sprites\": 100, \"frames\": 5, \"warmup\": \"1\", \"seed\": 3, \"mean_ms\": 1.5, \"median_ms\": "
        "1, "
        "\"p95_ms\": 2, \"p99_ms\": 2, \"max_ms\": 2, \"fps\": 666.67, \"draw_calls\": 1, \"search\": "
        "false}], "
        "\"skipped\": [], \"searches\": []}";
    BenchReport report;
    std::string error;
    ASSERT_TRUE(ReadJson(old, &report, &error)) << error;
    ASSERT_EQ(report.runs.size(), 1u);
    EXPECT_TRUE(report.runs[0].frameMs.empty());
    EXPECT_EQ(report.runs[0].deviceThreads, -1);
    EXPECT_EQ(report.runs[0].directXDevice, "");

    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = old;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        const char* error;
    } broken[] = {
        {"{\"machine\": ", "not JSON"},
        {"[1, 2]", "not a quorrel-bench report"},
        {replaced("\"runs\"", "\"rums\""), "missing field 'runs'"},
        {replaced("\"sprites\": 100", "\"sprites\": \"many\""),
         "run 1: field 'sprites' is not a whole number"},
        {replaced("\"seed\": 3", "\"seed\": -3"), "run 1: field 'seed' is out of range (0 to 4294967295)"},
        // A count past a 32-bit number is refused, not wrapped round to the frames given.
        {replaced("\"frames\": 5", "\"frames\": 4294967301, \"frame_ms\": [1, 2, 3, 4, 5]"),
         "run 1: field 'frames' is out of range (0 to 2147483647)"},
        {replaced("\"frames\": 5", "\"frames\": 2147483648"),
         "run 1: field 'frames' is out of range (0 to 2147483647)"},
        {replaced("\"width\": 800", "\"width\": 18446744073709551615"),
         "run 1: field 'width' is out of range (0 to 1048576)"},
        {replaced("\"search\": false", "\"search\": false, \"frame_ms\": [1, 2]"),
         "run 1: field 'frame_ms' holds 2 times for 5 frames"},
        {replaced("\"search\": false", "\"search\": false, \"frame_ms\": [1, 2, -3, 4, 5]"),
         "run 1: field 'frame_ms' is not a list of times"},
    };
    for (const auto& c : broken) {
        EXPECT_FALSE(ReadJson(c.text, &report, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    // DirectX runs from before the device was named all ran on our software device.
    const std::string directX = replaced("\"backend\": \"gl\"", "\"backend\": \"dx\"");
    ASSERT_TRUE(ReadJson(directX, &report, &error)) << error;
    EXPECT_EQ(report.runs[0].directXDevice, "software");
    auto withDevice = [&](const std::string& device) {
        std::string text = directX;
        const std::string at = "\"search\": false";
        return text.replace(text.find(at), at.size(),
                            at + ", \"device_settings\": {\"device\": \"" + device + "\"}");
    };
    ASSERT_TRUE(ReadJson(withDevice("system"), &report, &error)) << error;
    EXPECT_EQ(report.runs[0].directXDevice, "system");
    EXPECT_EQ(report.runs[0].deviceThreads, -1);
    ASSERT_TRUE(ReadJson(withDevice("opengl\", \"device_rule\": \"default: opengl device"), &report, &error))
        << error;
    EXPECT_EQ(report.runs[0].directXDevice, "opengl");
    EXPECT_EQ(report.runs[0].deviceRule, "default: opengl device");
    EXPECT_FALSE(ReadJson(withDevice("hal"), &report, &error));
    EXPECT_EQ(error, "run 1: field 'device' is not system, software or opengl");
}

} // namespace
