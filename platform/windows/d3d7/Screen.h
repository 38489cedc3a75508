#pragma once
// The full-screen pictures of exclusive windows, shared by the GDI presentation and the display
// side of our device on Windows.
#include "platform/shared/DirectDraw.h"

namespace d3d7 {

// Where the picture starts in the window's client area: centred when a full-screen window
// covers a screen larger than the picture, else the client area's corner.
POINT PictureOffset(HWND window);
// Paints what a centred picture leaves of the client area black.
void PaintBorder(HWND window, HDC dc);

} // namespace d3d7
