// The primary surface shown in its window: copied into SDL's window surface in that surface's
// own format and pitch, and handed to the display server (on X11 as shared memory, on Wayland
// through the texture of SDL's renderer behind that surface).
#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/d3d7/FrameQueue.h"
#include "platform/d3d7/Performance.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/PresentTarget.h"
#include "platform/d3d7/Workers.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace d3d7 {

namespace {

// The last window surface painted, so that the black border around a centred picture is
// painted once, not every frame.
struct LastSurface {
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
    SDL_Point offset{0, 0};
};
LastSurface g_last;

// R5G6B5 to 32 bits per pixel by two table look-ups: the channels' bits taken from the low and
// the high byte do not overlap once widened, so the halves combine by OR.
struct WideningTables {
    uint32_t low[256];
    uint32_t high[256];
    WideningTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            // Low byte: the blue channel and the three low bits of green.
            uint32_t blue = Widen5(i & 31);
            uint32_t greenLow = (i >> 5) << 2; // bits 2..4 of the widened green
            low[i] = blue | greenLow << 8;
            uint32_t greenHigh = i & 7; // bits 3..5 of the 6-bit green
            uint32_t red = Widen5(i >> 3);
            high[i] = red << 16 | ((greenHigh << 5) | (greenHigh >> 1)) << 8;
        }
    }
};

const WideningTables& Widening() {
    static const WideningTables tables;
    return tables;
}

// X8R8G8B8 to R5G6B5, one table per channel, each narrowing by the colour rules.
struct NarrowingTables {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
    NarrowingTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            red[i] = uint16_t(ToR5G6B5(i << 16));
            green[i] = uint16_t(ToR5G6B5(i << 8));
            blue[i] = uint16_t(ToR5G6B5(i));
        }
    }
};

const NarrowingTables& Narrowing() {
    static const NarrowingTables tables;
    return tables;
}

// The window surface is read next by the X server, not by us: whole 16-byte blocks are written
// past this core's cache (non-temporal stores), which also spares reading the old pixels in
// first. A band of rows ends with a store fence.
inline void StoreBlock(uint8_t* out, __m128i v) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), v);
}

// Bytes from in to out, the part of out on 16-byte boundaries in whole blocks past the cache.
void CopyPastCache(uint8_t* out, const uint8_t* in, size_t bytes) {
    const size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15);
    std::memcpy(out, in, head);
    size_t i = head;
    for (; i + 64 <= bytes; i += 64)
        for (size_t k = 0; k < 64; k += 16)
            StoreBlock(out + i + k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k)));
    for (; i + 16 <= bytes; i += 16)
        StoreBlock(out + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    std::memcpy(out + i, in + i, bytes - i);
}

// Eight R5G6B5 pixels to eight 0xFFRRGGBB words at out, on a 16-byte boundary, widened by bit
// replication as the tables do.
inline void Widen8(const uint8_t* in, uint8_t* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i r5 = _mm_srli_epi16(v, 11);
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63));
    const __m128i b5 = _mm_and_si128(v, _mm_set1_epi16(31));
    const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    const __m128i rx = _mm_or_si128(r, _mm_set1_epi16(short(0xFF00)));
    StoreBlock(out, _mm_unpacklo_epi16(bg, rx));
    StoreBlock(out + 16, _mm_unpackhi_epi16(bg, rx));
}

enum class WindowFormat { Xrgb8888, Rgb565, Other };

WindowFormat Classify(const SDL_PixelFormat* format) {
    if (format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 && format->Gmask == 0x0000FF00 &&
        format->Bmask == 0x000000FF)
        return WindowFormat::Xrgb8888;
    if (format->BytesPerPixel == 2 && format->Rmask == 0xF800 && format->Gmask == 0x07E0 && format->Bmask == 0x001F)
        return WindowFormat::Rgb565;
    return WindowFormat::Other;
}

void ConvertRow(const uint8_t* in, PixelFormat from, uint8_t* out, const SDL_PixelFormat* to, WindowFormat kind,
                int count) {
    if (kind == WindowFormat::Xrgb8888 && (from == PixelFormat::X8R8G8B8 || from == PixelFormat::A8R8G8B8)) {
        CopyPastCache(out, in, size_t(count) * 4);
        return;
    }
    if (kind == WindowFormat::Rgb565 && from == PixelFormat::R5G6B5) {
        CopyPastCache(out, in, size_t(count) * 2);
        return;
    }
    if (kind == WindowFormat::Xrgb8888 && from == PixelFormat::R5G6B5) {
        const WideningTables& t = Widening();
        auto* target = reinterpret_cast<uint32_t*>(out);
        auto widen = [&](int x) { target[x] = 0xFF000000u | t.low[in[2 * x]] | t.high[in[2 * x + 1]]; };
        int x = 0;
        for (; x < count && (reinterpret_cast<uintptr_t>(target + x) & 15) != 0; ++x) widen(x);
        for (; x + 8 <= count; x += 8) Widen8(in + 2 * x, out + 4 * x);
        for (; x < count; ++x) widen(x);
        return;
    }
    if (kind == WindowFormat::Rgb565 && (from == PixelFormat::X8R8G8B8 || from == PixelFormat::A8R8G8B8)) {
        const NarrowingTables& t = Narrowing();
        auto* target = reinterpret_cast<uint16_t*>(out);
        for (int x = 0; x < count; ++x) {
            const uint8_t* p = in + 4 * x; // B, G, R, X in memory
            target[x] = uint16_t(t.red[p[2]] | t.green[p[1]] | t.blue[p[0]]);
        }
        return;
    }
    int inBytes = BytesPerPixel(from);
    for (int x = 0; x < count; ++x) {
        uint32_t argb = ToArgb(from, ReadPixel(from, in + size_t(x) * size_t(inBytes)));
        uint32_t pixel = kind == WindowFormat::Rgb565 ? FromArgb(PixelFormat::R5G6B5, argb)
                                                      : SDL_MapRGB(to, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
        uint8_t* at = out + size_t(x) * to->BytesPerPixel;
        switch (to->BytesPerPixel) {
        case 4: {
            uint32_t v = pixel;
            std::memcpy(at, &v, 4);
            break;
        }
        case 3:
            at[0] = uint8_t(pixel), at[1] = uint8_t(pixel >> 8), at[2] = uint8_t(pixel >> 16);
            break;
        case 2: {
            uint16_t v = uint16_t(pixel);
            std::memcpy(at, &v, 2);
            break;
        }
        default:
            *at = uint8_t(pixel);
        }
    }
}

// The window surface with its border painted; null when the window has none.
SDL_Surface* PrepareSurface(HWND window, SDL_Point* offset) {
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    if (!surface) return nullptr;
    window->presentsSurface = true;
    *offset = platform::PictureOffset(window);
    if (surface != g_last.surface || surface->w != g_last.width || surface->h != g_last.height ||
        offset->x != g_last.offset.x || offset->y != g_last.offset.y) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        g_last = LastSurface{surface, surface->w, surface->h, *offset};
        SDL_UpdateWindowSurface(window->sdl);
    }
    return surface;
}

// The part of a client rectangle that the window surface shows, in surface coordinates.
bool VisiblePart(HWND window, SDL_Surface* surface, SDL_Point offset, RECT client, SDL_Rect* visible) {
    client.left = std::max<LONG>(client.left, 0);
    client.top = std::max<LONG>(client.top, 0);
    client.right = std::min<LONG>(client.right, window->clientWidth);
    client.bottom = std::min<LONG>(client.bottom, window->clientHeight);
    int left = std::max(0, int(client.left) + offset.x), top = std::max(0, int(client.top) + offset.y);
    int right = std::min(surface->w, int(client.right) + offset.x);
    int bottom = std::min(surface->h, int(client.bottom) + offset.y);
    if (left >= right || top >= bottom) return false;
    *visible = SDL_Rect{left, top, right - left, bottom - top};
    return true;
}

// Tells the window that the part visible changed, as whole rows of the surface: an X server takes
// whole rows of the shared image as they stand, but copies a narrower part through a picture of
// its own first, which on Xvfb takes twice as long as sending the full width (a full-screen frame
// centred on a larger desktop). The rest of those rows is the border, sent again unchanged.
void UpdateRows(HWND window, const SDL_Surface* surface, const SDL_Rect& visible) {
    const SDL_Rect rows{0, visible.y, surface->w, visible.h};
    SDL_UpdateWindowSurfaceRects(window->sdl, &rows, 1);
}

} // namespace

namespace {
// The rows copied into a window's surface and not yet handed to the window system.
struct Copied {
    HWND window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Rect visible{};
};
Copied g_copied;
} // namespace

void CopyToWindow(HWND window, const PixelBuffer& image, const RECT& source, int x, int y) {
    FinishShowing();
    SDL_Point offset{0, 0};
    SDL_Surface* surface = PrepareSurface(window, &offset);
    if (!surface) return;
    RECT client{x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
    SDL_Rect visible;
    if (!VisiblePart(window, surface, offset, client, &visible)) return;

    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    WindowFormat kind = Classify(surface->format);
    int inBytes = BytesPerPixel(image.format);
    // Rows in bands on the worker threads: each band converts and copies rows of its own. With
    // frames queued the workers are drawing the next frame: this thread converts alone.
    const int bands = std::min(QueuedFrames() > 0 ? 1 : WorkerThreads(), visible.h);
    RunJobs(bands, [&](int band) {
        const int first = int(int64_t(visible.h) * band / bands), last = int(int64_t(visible.h) * (band + 1) / bands);
        for (int row = first; row < last; ++row) {
            int sy = source.top + (visible.y - offset.y - y) + row;
            int sx = source.left + (visible.x - offset.x - x);
            const uint8_t* in = image.bits + size_t(sy) * size_t(image.pitch) + size_t(sx) * size_t(inBytes);
            uint8_t* out = static_cast<uint8_t*>(surface->pixels) + size_t(visible.y + row) * size_t(surface->pitch) +
                           size_t(visible.x) * surface->format->BytesPerPixel;
            ConvertRow(in, image.format, out, surface->format, kind, visible.w);
        }
        _mm_sfence();
    });
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    g_copied = Copied{window, surface, visible};
}

void FinishShowing() {
    if (!g_copied.window) return;
    const Copied copied = g_copied;
    g_copied = Copied{};
    UpdateRows(copied.window, copied.surface, copied.visible);
}

void Present(HWND window, const PixelBuffer& image, const RECT& source, int x, int y) {
    CopyToWindow(window, image, source, x, y);
    FinishShowing();
}

void PresentFill(HWND window, const RECT& area, uint32_t argb) {
    FinishShowing();
    SDL_Point offset{0, 0};
    SDL_Surface* surface = PrepareSurface(window, &offset);
    if (!surface) return;
    SDL_Rect visible;
    if (!VisiblePart(window, surface, offset, area, &visible)) return;
    SDL_FillRect(surface, &visible, SDL_MapRGB(surface->format, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255));
    UpdateRows(window, surface, visible);
}

} // namespace d3d7
