#pragma once
// Frame-time statistics of one run. Stutter hides in a mean, so the tail is reported too.
#include <vector>

struct FrameStats {
    int frames = 0;
    double meanMs = 0, medianMs = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
    double fps = 0; // frames over their total time: 1000 / meanMs
    // The 1 % and 0.1 % lows, as LowFps defines them.
    double low1Fps = 0, low01Fps = 0;
};

// Nearest-rank percentile: the smallest frame time that at least percent % of the frames do
// not exceed, i.e. the ceil(percent / 100 * n)-th of the sorted times (the first for 0).
// Every figure is then a frame that really happened. 0 for no frames.
double NearestRankPercentile(std::vector<double> frameMs, double percent);

// The "percent % low": the mean frame rate over the slowest k = ceil(percent / 100 * n) frames,
// at least one, i.e. 1000 * k / (their summed milliseconds). Below 100 frames the 1 % low is
// thus the slowest frame's rate; equal times count once each. 0 for no frames.
double LowFps(std::vector<double> frameMs, double percent);

// The median is the nearest-rank 50th percentile, for the same reason.
FrameStats ComputeFrameStats(const std::vector<double>& frameMs);
