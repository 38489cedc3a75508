// A surface's device context on the stand-in: a handle that the stand-in's GetPixel reads the
// surface through. GDI draws nothing here, so nothing is taken back.
#include <map>

#include "platform/d3d7/Objects.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace d3d7 {

namespace {

// Device contexts handed out by GetDC, for GetPixel.
std::map<HDC, Surface*>& OpenContexts() {
    static std::map<HDC, Surface*> contexts;
    return contexts;
}

class StandInContext : public SurfaceContext {
public:
    explicit StandInContext(Surface& surface) { OpenContexts()[&dc_] = &surface; }
    ~StandInContext() override { OpenContexts().erase(&dc_); }
    HDC Handle() const override { return const_cast<PlatformDeviceContext*>(&dc_); }

private:
    PlatformDeviceContext dc_{nullptr};
};

} // namespace

std::unique_ptr<SurfaceContext> OpenSurfaceContext(Surface& surface) {
    return std::make_unique<StandInContext>(surface);
}

} // namespace d3d7

COLORREF GetPixel(HDC dc, int x, int y) {
    auto& contexts = d3d7::OpenContexts();
    auto found = contexts.find(dc);
    if (found == contexts.end()) return CLR_INVALID;
    d3d7::Surface* surface = found->second;
    if (x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height()) return CLR_INVALID;
    d3d7::PixelBuffer buffer = surface->Buffer();
    const uint8_t* at =
        buffer.bits + size_t(y) * size_t(buffer.pitch) + size_t(x) * size_t(d3d7::BytesPerPixel(buffer.format));
    uint32_t argb = d3d7::ToArgb(buffer.format, d3d7::ReadPixel(buffer.format, at));
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}
