#pragma once
// The keys the benchmark listens to, and what they do to the running scene.
#include "platform/shared/Windows.h"

// Keys seen by OnWindowMessage; process-wide, read by the scene once a frame. Presses are
// counted rather than flagged, so that at a few frames a second no quick tap is lost; an
// auto-repeat is no press.
struct BenchmarkKeys {
    bool escapeDown;
    int leftPresses, rightPresses, fPresses, sPresses;
};
extern BenchmarkKeys g_benchmarkKeys;

// Records the benchmark's keys; lets every message go on.
bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the keys control. Every press acts once, however long the key is held.
class BenchmarkControls {
public:
    static const int kStep = 100;
    static const int kMostSprites = 50000;

    // Presses made before the run do nothing.
    explicit BenchmarkControls(BenchmarkKeys& keys);
    // Acts on the presses since the last frame and forgets them.
    void Apply(BenchmarkKeys& keys);

    int spriteCount = 2000;
    bool showCount = false;
    bool showFps = false;
};
