#include "tools/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace {

double RankOfSorted(const std::vector<double>& sorted, double percent) {
    if (sorted.empty()) return 0;
    // percent * n first: exact for whole percents, so 95 % of 20 frames is rank 19, not 20.
    double rank = std::ceil(percent * double(sorted.size()) / 100.0);
    size_t index = rank < 1 ? 0 : size_t(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

// The slowest frames are the last of the sorted times.
double LowOfSorted(const std::vector<double>& sorted, double percent) {
    if (sorted.empty()) return 0;
    double wanted = std::ceil(percent * double(sorted.size()) / 100.0);
    size_t count = wanted < 1 ? 1 : std::min(size_t(wanted), sorted.size());
    double total = 0;
    for (size_t i = sorted.size() - count; i < sorted.size(); ++i)
        total += sorted[i];
    return total > 0 ? 1000.0 * double(count) / total : 0;
}

} // namespace

double LowFps(std::vector<double> frameMs, double percent) {
    std::sort(frameMs.begin(), frameMs.end());
    return LowOfSorted(frameMs, percent);
}

double NearestRankPercentile(std::vector<double> frameMs, double percent) {
    std::sort(frameMs.begin(), frameMs.end());
    return RankOfSorted(frameMs, percent);
}

FrameStats ComputeFrameStats(const std::vector<double>& frameMs) {
    FrameStats stats;
    stats.frames = int(frameMs.size());
    if (frameMs.empty()) return stats;
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double ms : sorted)
        total += ms;
    stats.meanMs = total / double(sorted.size());
    stats.medianMs = RankOfSorted(sorted, 50);
    stats.p95Ms = RankOfSorted(sorted, 95);
    stats.p99Ms = RankOfSorted(sorted, 99);
    stats.maxMs = sorted.back();
    stats.low1Fps = LowOfSorted(sorted, 1);
    stats.low01Fps = LowOfSorted(sorted, 0.1);
    stats.fps = total > 0 ? 1000.0 * double(sorted.size()) / total : 0;
    return stats;
}
