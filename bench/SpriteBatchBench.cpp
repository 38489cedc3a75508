// CPU cost of the OpenGL sprite batch, the benchmark program's fast path: one BlitBatched, and a
// whole 50,000-sprite frame without the renderer's own work. Needs an X display (Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/graphic/KGraphicGL.h"
#include "engine/window/KWindow.h"
#include "platform/shared/Wgl.h"
#include "platform/shared/MessageBoxes.h"
#include "platform/linux/win32/Window.h"

// Counts every C++ allocation of the process, so a frame can prove it made none. Kept out of
// line: inlined into their callers, GCC takes malloc and free here for a mismatched pair.
#define QUORREL_OUT_OF_LINE __attribute__((noinline))
namespace {
std::atomic<long> g_allocations{0};
}

QUORREL_OUT_OF_LINE void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
QUORREL_OUT_OF_LINE void* operator new[](std::size_t size) { return operator new(size); }
QUORREL_OUT_OF_LINE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
QUORREL_OUT_OF_LINE void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
QUORREL_OUT_OF_LINE void operator delete(void* p) noexcept { std::free(p); }
QUORREL_OUT_OF_LINE void operator delete[](void* p) noexcept { std::free(p); }
QUORREL_OUT_OF_LINE void operator delete(void* p, std::size_t) noexcept { std::free(p); }
QUORREL_OUT_OF_LINE void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
QUORREL_OUT_OF_LINE void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
QUORREL_OUT_OF_LINE void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kMaxSprites = 50000;

LRESULT BenchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int SilentBox(HWND, const char*, const char*, UINT) { return IDOK; }

// The window and context the OpenGL window would make, opened once.
bool OpenContext() {
    static int state = 0;
    if (state) return state > 0;
    state = -1;
    SetMessageBoxShower(&SilentBox);
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = &BenchWindowProc;
    windowClass.lpszClassName = "QuorrelBatchBench";
    if (!RegisterClassA(&windowClass)) return false;
    HWND window = CreateWindowExA(0, "QuorrelBatchBench", "Quorrel batch bench", WS_VISIBLE | WS_CAPTION, 0, 0,
                                  kScreenWidth, kScreenHeight, nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    int index = ChoosePixelFormat(dc, &format);
    if (!index || !SetPixelFormat(dc, index, &format)) return false;
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) return false;
    KGraphicGL::SetScreenSize(kScreenWidth, kScreenHeight, -1);
    g_useOpenGL = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kScreenWidth, 0, kScreenHeight, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glDisable(GL_DEPTH_TEST);
    state = 1;
    return true;
}

struct Sprite {
    float sx, sy, x, y, alpha;
};

// A 256 x 256 sheet of 32 x 32 cells and sprites spread over the screen as the benchmark
// scene spreads them, each with its own cell and opacity.
struct Scene {
    std::vector<uint32_t> sheetPixels;
    KGraphicGL* sheet = nullptr;
    std::vector<Sprite> sprites;

    Scene() {
        sheetPixels.assign(256 * 256, 0xff808080u);
        sheet = new KGraphicGL();
        sheet->MakePictureFromArray(sheetPixels.data(), 256, 256, true);
        std::srand(1);
        sprites.resize(kMaxSprites);
        for (Sprite& s : sprites) {
            s.sx = float((std::rand() % 8) * 32);
            s.sy = float((std::rand() % 8) * 32);
            s.x = float(std::rand() % (kScreenWidth - 32));
            s.y = float(std::rand() % (kScreenHeight - 32));
            s.alpha = float(std::rand() % 100 + 1) / 100.0f;
        }
    }
};

Scene* GetScene() {
    static Scene* scene = new Scene();
    return scene;
}

// One sprite queued: the batch is emptied (not drawn) every 6,000 sprites so that no draw
// call enters the measure.
void BM_BlitBatched(benchmark::State& state) {
    if (!OpenContext()) {
        state.SkipWithError("no OpenGL context (run under Xvfb)");
        return;
    }
    Scene* scene = GetScene();
    KGraphicGL* sheet = scene->sheet;
    const Sprite* sprites = scene->sprites.data();
    int next = 0;
    int queued = 0;
    sheet->BeginBatch();
    for (auto _ : state) {
        const Sprite& s = sprites[next];
        sheet->BlitBatched(s.sx, s.sy, s.sx + 32, s.sy + 32, s.x, s.y, 1, s.alpha, 0, 0);
        if (++next == kMaxSprites) next = 0;
        if (++queued == 6000) {
            sheet->BeginBatch();
            queued = 0;
        }
    }
    sheet->BeginBatch();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlitBatched);

// A whole frame of BeginBatch, 50,000 BlitBatched and EndBatch. The nine draw calls (eight
// automatic flushes and the last one) hand the vertices to the renderer, which on llvmpipe
// transforms, bins and partly rasterises them on this thread: that is the renderer's work,
// timed apart and reported as flush_us, and left out of the frame's time, as are the
// renderer's own allocations. glFinish runs outside the measure.
void BM_BatchFrame(benchmark::State& state) {
    if (!OpenContext()) {
        state.SkipWithError("no OpenGL context (run under Xvfb)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const int count = int(state.range(0));
    Scene* scene = GetScene();
    KGraphicGL* sheet = scene->sheet;
    const Sprite* sprites = scene->sprites.data();
    double flushSeconds = 0;
    long allocations = 0;
    long flushAllocations = 0;
    auto drawFrame = [&] {
        sheet->BeginBatch();
        for (int i = 0; i < count; i++) {
            const Sprite& s = sprites[i];
            sheet->BlitBatched(s.sx, s.sy, s.sx + 32, s.sy + 32, s.x, s.y, 1, s.alpha, 0, 0);
        }
        sheet->EndBatch();
        glFinish();
    };
    // The renderer builds its pipeline for this state on the first draw.
    drawFrame();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        long allocationsBefore = g_allocations.load(std::memory_order_relaxed);
        double flush = 0;
        Clock::time_point start = Clock::now();
        sheet->BeginBatch();
        for (int i = 0; i < count; i++) {
            const Sprite& s = sprites[i];
            if (i > 0 && i % 6000 == 0) {
                // This call draws the 6,000 queued sprites before queuing its own.
                long allocationsBeforeFlush = g_allocations.load(std::memory_order_relaxed);
                Clock::time_point before = Clock::now();
                sheet->BlitBatched(s.sx, s.sy, s.sx + 32, s.sy + 32, s.x, s.y, 1, s.alpha, 0, 0);
                flush += std::chrono::duration<double>(Clock::now() - before).count();
                flushAllocations += g_allocations.load(std::memory_order_relaxed) - allocationsBeforeFlush;
            } else {
                sheet->BlitBatched(s.sx, s.sy, s.sx + 32, s.sy + 32, s.x, s.y, 1, s.alpha, 0, 0);
            }
        }
        long allocationsBeforeEnd = g_allocations.load(std::memory_order_relaxed);
        Clock::time_point beforeEnd = Clock::now();
        sheet->EndBatch();
        Clock::time_point end = Clock::now();
        flushAllocations += g_allocations.load(std::memory_order_relaxed) - allocationsBeforeEnd;
        flush += std::chrono::duration<double>(end - beforeEnd).count();
        allocations += g_allocations.load(std::memory_order_relaxed) - allocationsBefore - flushAllocations;
        flushAllocations = 0;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() - flush);
        flushSeconds += flush;
        glFinish();
    }
    if (allocations != 0) state.SkipWithError("the frame allocated memory");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["flush_us"] = benchmark::Counter(flushSeconds * 1e6 / double(state.iterations()));
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
// Each 50,000-sprite frame costs the software renderer about 0.1 s, hence the fixed counts.
BENCHMARK(BM_BatchFrame)->Arg(2000)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchFrame)->Arg(kMaxSprites)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
