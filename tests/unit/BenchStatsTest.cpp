// quorrel-bench's numbers: frame-time statistics and the search for the largest sprite count
// that holds a frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tools/FrameStats.h"
#include "tools/SpriteSearch.h"

namespace {

TEST(FrameStats, NearestRankOverAShuffledHundred) {
    std::vector<double> frames;
    for (int ms = 1; ms <= 100; ++ms)
        frames.push_back(ms);
    std::shuffle(frames.begin(), frames.end(), std::mt19937(5));
    FrameStats stats = ComputeFrameStats(frames);
    EXPECT_EQ(stats.frames, 100);
    EXPECT_DOUBLE_EQ(stats.meanMs, 50.5);
    EXPECT_EQ(stats.medianMs, 50);
    EXPECT_EQ(stats.p95Ms, 95);
    EXPECT_EQ(stats.p99Ms, 99);
    EXPECT_EQ(stats.maxMs, 100);
    EXPECT_DOUBLE_EQ(stats.fps, 1000.0 / 50.5);
    EXPECT_EQ(NearestRankPercentile(frames, 0), 1);
    EXPECT_EQ(NearestRankPercentile(frames, 100), 100);
}

TEST(FrameStats, OneStutterInTwentyFramesShowsInTheTailNotTheMedian) {
    std::vector<double> frames(19, 10.0);
    frames.insert(frames.begin() + 7, 100.0);
    FrameStats stats = ComputeFrameStats(frames);
    EXPECT_DOUBLE_EQ(stats.meanMs, 14.5);
    EXPECT_EQ(stats.medianMs, 10);
    EXPECT_EQ(stats.p95Ms, 10);  // rank 19 of 20
    EXPECT_EQ(stats.p99Ms, 100); // rank 20
    EXPECT_EQ(stats.maxMs, 100);
    EXPECT_DOUBLE_EQ(stats.fps, 1000.0 / 14.5);
}

TEST(FrameStats, SmallAndEmptyLists) {
    FrameStats one = ComputeFrameStats({16.0});
    EXPECT_EQ(one.medianMs, 16);
    EXPECT_EQ(one.p99Ms, 16);
    EXPECT_DOUBLE_EQ(one.fps, 62.5);

    // Even counts take the lower middle frame: a frame that happened, not an average of two.
    EXPECT_EQ(ComputeFrameStats({4.0, 1.0, 3.0, 2.0}).medianMs, 2);

    FrameStats none = ComputeFrameStats({});
    EXPECT_EQ(none.frames, 0);
    EXPECT_EQ(none.meanMs, 0);
    EXPECT_EQ(none.maxMs, 0);
    EXPECT_EQ(none.fps, 0);
}

// count frames of ms each, with the given frames replaced.
std::vector<double> Frames(int count, double ms, std::vector<std::pair<int, double>> changed = {}) {
    std::vector<double> frames(size_t(count), ms);
    for (const auto& change : changed)
        frames[size_t(change.first)] = change.second;
    return frames;
}

// The lows: the mean rate over the slowest ceil(p % of n) frames, at least one.
TEST(FrameStats, LowsOverTheSlowestFrames) {
    const struct {
        const char* what;
        std::vector<double> frameMs;
        double percent, fps;
    } cases[] = {
        // Below 100 frames the 1 % is one frame: the slowest, wherever it falls.
        {"50 frames, one of 40 ms", Frames(50, 10, {{17, 40}}), 1, 25},
        {"the 0.1 % of 50 frames is one frame too", Frames(50, 10, {{3, 40}}), 0.1, 25},
        {"a single frame", {8.0}, 1, 125},
        // 200 frames: the two slowest; equal times count once each, so two of the three 20 ms
        // frames make the pair.
        {"ties among the slowest", Frames(200, 5, {{10, 20}, {150, 20}, {190, 20}}), 1, 50},
        // 101 frames: ceil(1.01) = 2 frames, 30 and 10 ms.
        {"just over a hundred rounds up", Frames(101, 10, {{50, 30}}), 1, 1000.0 * 2 / 40},
        // One stutter of 100 ms in 1000 frames of 10 ms: the 0.1 % low is that frame alone, the
        // 1 % low its mean with nine ordinary frames.
        {"a stutter in a thousand, 0.1 %", Frames(1000, 10, {{500, 100}}), 0.1, 10},
        {"a stutter in a thousand, 1 %", Frames(1000, 10, {{500, 100}}), 1, 1000.0 * 10 / 190},
        {"no frames", {}, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LowFps(c.frameMs, c.percent), c.fps) << c.what;
        FrameStats stats = ComputeFrameStats(c.frameMs);
        EXPECT_DOUBLE_EQ(c.percent == 1 ? stats.low1Fps : stats.low01Fps, c.fps) << c.what;
    }
    // Steady frames: every low is the frame rate itself.
    FrameStats steady = ComputeFrameStats(Frames(300, 4));
    EXPECT_DOUBLE_EQ(steady.low1Fps, 250);
    EXPECT_DOUBLE_EQ(steady.low01Fps, 250);
}

// A renderer whose frames cost 1 ms plus 1 ms per thousand sprites.
double ModelFps(int sprites) {
    return 1e6 / (sprites + 1000.0);
}

// The answer by trying every count, to hold the search to.
int BruteForce(double target) {
    int best = -1;
    for (int sprites = 0; sprites <= 50000; sprites += 100)
        if (ModelFps(sprites) >= target) best = sprites;
    return best;
}

TEST(SpriteSearch, FindsTheThresholdOfAKnownModelInFewProbes) {
    const double targets[] = {
        ModelFps(12300), // exactly at a count: it passes
        60,              // 15666 sprites: 15600
        500,             // 1000 sprites, below the start
        20.5,            // near the top: 47700
        19.0,            // every count passes: 50000
        1000,            // only no sprites at all pass: 0
        1001,            // nothing passes
    };
    for (double target : targets) {
        std::vector<int> measured;
        SearchResult result = FindLargestSpriteCount(target, [&](int sprites) {
            measured.push_back(sprites);
            return ModelFps(sprites);
        });
        EXPECT_EQ(result.sprites, BruteForce(target)) << "target " << target;
        // Every probe is a full run: a bracketing search needs about two logarithms of 500.
        EXPECT_LE(measured.size(), 16u) << "target " << target;
        EXPECT_EQ(std::set<int>(measured.begin(), measured.end()).size(), measured.size())
            << "a count ran twice";
        ASSERT_EQ(result.probes.size(), measured.size());
        for (size_t i = 0; i < measured.size(); ++i) {
            EXPECT_EQ(result.probes[i].sprites, measured[i]);
            EXPECT_EQ(result.probes[i].fps, ModelFps(measured[i]));
            EXPECT_EQ(measured[i] % 100, 0);
            EXPECT_TRUE(measured[i] >= 0 && measured[i] <= 50000);
        }
    }
}

TEST(SpriteSearch, ThresholdsAcrossTheRangeMatchTryingEveryCount) {
    // A step model (flat, then a cliff) is monotone too, with no smooth curve to lean on.
    for (int cliff = 0; cliff <= 50000; cliff += 2300) {
        auto measure = [&](int sprites) { return sprites <= cliff ? 60.0 : 59.0; };
        EXPECT_EQ(FindLargestSpriteCount(60, measure).sprites, cliff) << "cliff " << cliff;
    }
}

} // namespace
