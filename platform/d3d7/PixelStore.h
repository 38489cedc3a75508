#pragma once
// Where a device keeps surface pixels other than in the surfaces' memory. The software device has
// none: its surfaces' memory is the picture. The OpenGL device keeps each surface as a texture
// on the driver, and the memory is then where locks, device contexts and copies on the
// processor read and write: the store moves pixels between the two only when asked.
#include <cstdint>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/Raster.h"

namespace d3d7 {

class Surface;

class PixelStore {
public:
    virtual ~PixelStore() = default;

    // The memory of area must hold the surface's picture: read back what only the driver has.
    virtual void ReadBack(Surface& surface, const RECT& area) = 0;
    // The program wrote area of the memory: the driver's copy takes it.
    virtual void WrittenBack(Surface& surface, const RECT& area) = 0;
    // The memory is the whole picture again (a new or restored surface).
    virtual void Reset(Surface& surface) = 0;
    virtual void Forget(Surface& surface) = 0;
    // A flip chain traded its buffers.
    virtual void Flipped(Surface& front, Surface& back) = 0;

    // Sets area (already inside the surface) to value, stored in the surface's format.
    virtual void Fill(Surface& surface, const RECT& area, uint32_t value) = 0;
    // Copies source's from to dest of target, scaling by nearest texels; dest may reach outside
    // target, and is then clipped with the matching part of the source. Never the same surface.
    virtual void Copy(Surface& target, const RECT& dest, Surface& source, const RECT& from) = 0;
    // Shows the rectangle source of image at the client point (x, y) of the window.
    virtual void Show(HWND window, Surface& image, const RECT& source, int x, int y) = 0;
    // Fills a rectangle of the window's client area (0xAARRGGBB).
    virtual void ShowFill(HWND window, const RECT& area, uint32_t argb) = 0;

    // Draws screen-space primitives into target; texture is null or state's texture surface.
    virtual void Draw(Surface& target, const RasterState& state, Surface* texture, Topology topology,
                      const ScreenVertex* vertices, int count) = 0;
};

} // namespace d3d7
