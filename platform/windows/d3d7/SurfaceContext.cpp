// A surface's device context on Windows: a memory device context holding a 32-bit DIB section
// with a copy of the surface's pixels, so that GDI (GetPixel, BitBlt, text) reads and draws
// them. What GDI changed goes back into the surface when the context is released; the alpha of
// a surface that has one is kept, since GDI does not keep it.
#include "platform/d3d7/Objects.h"
#include "platform/d3d7/PixelFormats.h"

namespace d3d7 {

namespace {

class GdiContext : public SurfaceContext {
public:
    explicit GdiContext(Surface& surface) : surface_(surface) {}

    bool Open() {
        const PixelBuffer pixels = surface_.Buffer();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = pixels.width;
        info.bmiHeader.biHeight = -pixels.height; // top-down, as the surface
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return false;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_ || !bits) return false;
        previous_ = SelectObject(dc_, bitmap_);
        shown_ = static_cast<uint32_t*>(bits);
        const int bytes = BytesPerPixel(pixels.format);
        for (int y = 0; y < pixels.height; ++y) {
            const uint8_t* row = pixels.bits + size_t(y) * size_t(pixels.pitch);
            uint32_t* out = shown_ + size_t(y) * size_t(pixels.width);
            for (int x = 0; x < pixels.width; ++x)
                out[x] = ToArgb(pixels.format, ReadPixel(pixels.format, row + size_t(x) * size_t(bytes))) & 0xFFFFFF;
        }
        return true;
    }

    ~GdiContext() override {
        if (shown_) WriteBack();
        if (previous_) SelectObject(dc_, previous_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }

    HDC Handle() const override { return dc_; }

private:
    // Only the pixels GDI changed are written, so that the others keep every bit they had.
    void WriteBack() {
        GdiFlush();
        const PixelBuffer pixels = surface_.Buffer();
        const int bytes = BytesPerPixel(pixels.format);
        for (int y = 0; y < pixels.height; ++y) {
            uint8_t* row = pixels.bits + size_t(y) * size_t(pixels.pitch);
            const uint32_t* in = shown_ + size_t(y) * size_t(pixels.width);
            for (int x = 0; x < pixels.width; ++x) {
                uint8_t* at = row + size_t(x) * size_t(bytes);
                const uint32_t now = ToArgb(pixels.format, ReadPixel(pixels.format, at));
                const uint32_t drawn = in[x] & 0xFFFFFF;
                if ((now & 0xFFFFFF) != drawn) WritePixel(pixels.format, at, FromArgb(pixels.format, (now & 0xFF000000u) | drawn));
            }
        }
    }

    Surface& surface_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* shown_ = nullptr;
};

} // namespace

std::unique_ptr<SurfaceContext> OpenSurfaceContext(Surface& surface) {
    auto context = std::make_unique<GdiContext>(surface);
    if (!context->Open()) return nullptr;
    return context;
}

} // namespace d3d7
