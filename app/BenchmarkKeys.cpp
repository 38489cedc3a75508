#include "app/BenchmarkKeys.h"

#include "platform/shared/Windows.h"

BenchmarkKeys g_benchmarkKeys = {};

namespace {
// Set in a key-down's lParam when the key was down already: an auto-repeat.
const LPARAM kPreviousKeyState = LPARAM(1) << 30;
} // namespace

bool OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN) return true;
    BenchmarkKeys& keys = g_benchmarkKeys;
    if (wParam == VK_ESCAPE) keys.escapeDown = true;
    if (lParam & kPreviousKeyState) return true;
    switch (wParam) {
    case VK_LEFT: ++keys.leftPresses; break;
    case VK_RIGHT: ++keys.rightPresses; break;
    case 'F': ++keys.fPresses; break;
    case 'S': ++keys.sPresses; break;
    default: break;
    }
    return true;
}

BenchmarkControls::BenchmarkControls(BenchmarkKeys& keys) {
    keys.leftPresses = keys.rightPresses = keys.fPresses = keys.sPresses = 0;
}

void BenchmarkControls::Apply(BenchmarkKeys& keys) {
    if (keys.sPresses % 2) showCount = !showCount;
    if (keys.fPresses % 2) showFps = !showFps;
    for (int i = 0; i < keys.leftPresses && spriteCount > 0; ++i) spriteCount -= kStep;
    for (int i = 0; i < keys.rightPresses && spriteCount < kMostSprites; ++i) spriteCount += kStep;
    keys.leftPresses = keys.rightPresses = keys.fPresses = keys.sPresses = 0;
}
