// The primary surface shown in its window through GDI: the surface's rows go to StretchDIBits as
// they are (32, 16 or 15 bits per pixel); the one format GDI cannot take, A4R4G4B4, is widened
// to 32 bits first.
#include <vector>

#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/PresentTarget.h"
#include "platform/windows/d3d7/Screen.h"

namespace d3d7 {

namespace {

struct DibInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

// A top-down DIB of rows rows, pitch bytes apart, in the surface's own format.
DibInfo Describe(PixelFormat format, int pitch, int rows) {
    DibInfo dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biPlanes = 1;
    dib.header.biHeight = -rows;
    dib.header.biCompression = BI_RGB;
    if (BytesPerPixel(format) == 4) {
        dib.header.biBitCount = 32;
        dib.header.biWidth = pitch / 4;
    } else {
        dib.header.biBitCount = 16;
        dib.header.biWidth = pitch / 2;
        if (format == PixelFormat::R5G6B5) {
            dib.header.biCompression = BI_BITFIELDS;
            dib.masks[0] = 0xF800;
            dib.masks[1] = 0x07E0;
            dib.masks[2] = 0x001F;
        }
    }
    return dib;
}

} // namespace

void Present(HWND window, const PixelBuffer& image, const RECT& source, int x, int y) {
    const int width = source.right - source.left, height = source.bottom - source.top;
    if (width <= 0 || height <= 0) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    PaintBorder(window, dc);
    const POINT at = PictureOffset(window);

    const uint8_t* rows = image.bits + size_t(source.top) * size_t(image.pitch);
    int pitch = image.pitch;
    int left = source.left;
    PixelFormat format = image.format;
    std::vector<uint32_t> wide;
    if (format == PixelFormat::A4R4G4B4) {
        wide.resize(size_t(width) * size_t(height));
        for (int row = 0; row < height; ++row) {
            const uint8_t* in = rows + size_t(row) * size_t(image.pitch) + size_t(left) * 2;
            for (int column = 0; column < width; ++column)
                wide[size_t(row) * size_t(width) + size_t(column)] =
                    ToArgb(format, ReadPixel(format, in + size_t(column) * 2));
        }
        rows = reinterpret_cast<const uint8_t*>(wide.data());
        pitch = width * 4;
        left = 0;
        format = PixelFormat::A8R8G8B8;
    }
    DibInfo dib = Describe(format, pitch, height);
    StretchDIBits(dc, x + at.x, y + at.y, width, height, left, 0, width, height, rows,
                  reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

// GDI takes the picture and shows it in one call.
void CopyToWindow(HWND window, const PixelBuffer& image, const RECT& source, int x, int y) {
    Present(window, image, source, x, y);
}

void FinishShowing() {}

void PresentFill(HWND window, const RECT& area, uint32_t argb) {
    HDC dc = GetDC(window);
    if (!dc) return;
    PaintBorder(window, dc);
    const POINT at = PictureOffset(window);
    const RECT shifted{area.left + at.x, area.top + at.y, area.right + at.x, area.bottom + at.y};
    HBRUSH brush = CreateSolidBrush(RGB((argb >> 16) & 255, (argb >> 8) & 255, argb & 255));
    if (brush) {
        FillRect(dc, &shifted, brush);
        DeleteObject(brush);
    }
    ReleaseDC(window, dc);
}

} // namespace d3d7
