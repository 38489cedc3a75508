// Presentation of the software device's frame: one full-screen Flip at 800 x 600, from a 32-bit
// and from a 16-bit back buffer, into the window surface of whatever X screen is there
// (scripts/run gives an Xvfb one). Skipped without a display.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/shared/DirectDraw.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/Window.h"

namespace {

LRESULT BenchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void BM_D3D7FullScreenFlip(benchmark::State& state) {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = &BenchWindowProc;
    windowClass.lpszClassName = "QuorrelD3D7Bench";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QuorrelD3D7Bench", "flip", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    void* object = nullptr;
    DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
    auto* ddraw = static_cast<IDirectDraw7*>(object);
    ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    ddraw->SetDisplayMode(800, 600, DWORD(state.range(0)), 0, 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* primary = nullptr;
    if (ddraw->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
        state.SkipWithError("no flip chain");
    } else {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        for (auto _ : state) primary->Flip(nullptr, 0);
        state.SetItemsProcessed(state.iterations() * 800 * 600);
        primary->Release();
    }
    ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    ddraw->Release();
    DestroyWindow(window);
}
BENCHMARK(BM_D3D7FullScreenFlip)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
