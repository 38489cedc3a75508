#pragma once
// What our device needs of the window system: showing pixels in a window, the desktop's mode,
// full screen, the focus, and device contexts for GDI. One implementation per system:
// platform/linux/d3d7 (SDL) and platform/windows/d3d7 (GDI).
#include <cstdint>
#include <memory>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/Raster.h"

namespace d3d7 {

class Surface;

// Shows the rectangle source of image with its top-left corner at the client point (x, y) of
// the window, clipped to the client area, converting to the window's format.
void Present(HWND window, const PixelBuffer& image, const RECT& source, int x, int y);
// Present in two steps, for a frame whose memory is about to be drawn over: CopyToWindow takes
// the picture into the window's own memory, and FinishShowing, called next on the same thread
// before anything else reaches the window system, has the window system show it.
void CopyToWindow(HWND window, const PixelBuffer& image, const RECT& source, int x, int y);
void FinishShowing();
// Fills a rectangle of the window's client area with a colour (0xAARRGGBB).
void PresentFill(HWND window, const RECT& area, uint32_t argb);

// The desktop's size; false when there is no display to ask.
bool DesktopSize(int* width, int* height);
// The desktop's bits per pixel; 0 when there is no display to ask.
int DesktopBits();

// Shows an exclusive window over the whole screen after a display mode change, with the
// picture of width x height centred where the screen is larger; EndFullScreen forgets it.
void ShowFullScreen(HWND window, int width, int height);
void EndFullScreen(HWND window);

// focusChanged(context, focused) runs whenever the window gains or loses the focus, until
// StopFocusWatch(context). Its thread's message loop is woken when the window comes back to
// the foreground, so that a loop that waits for it there goes on at once.
void StartFocusWatch(HWND window, void (*focusChanged)(void* context, bool focused), void* context);
void StopFocusWatch(void* context);

// An exclusive window while another application has the focus: StepAside gives the desktop its
// own mode back (when the device had switched it) and minimises the window; ComeBack shows it
// again once it has the focus (the display mode is set again by the program's SetDisplayMode).
void StepAside(HWND window, bool modeSwitched);
void ComeBack(HWND window);

// The device context IDirectDrawSurface7::GetDC hands out: it shows the surface's pixels to GDI
// and, where GDI can draw into it, takes what was drawn back into the surface when it closes.
class SurfaceContext {
public:
    virtual ~SurfaceContext() = default;
    virtual HDC Handle() const = 0;
};
// Null when the system cannot make one.
std::unique_ptr<SurfaceContext> OpenSurfaceContext(Surface& surface);

} // namespace d3d7
