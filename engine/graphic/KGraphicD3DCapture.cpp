// Screen grabs and screenshots of the DirectX picture: the window's back surface read under a
// lock (grabs) or pixel by pixel through its device context (screenshots), with the scene
// interrupted around the direct access.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/graphic/KGraphicD3D.h"
#include "engine/graphic/KGraphicD3DWorld.h"
#include "platform/imagekit/Image.h"

namespace {

// Screenshot format codes, 0 BMP, 1 JPEG, 2 TGA, 3 PNG, as the image kit numbers them.
const int kKitFormats[4] = {imagekit::FormatBmp, imagekit::FormatJpeg, imagekit::FormatTga,
                            imagekit::FormatPng};

DDSURFACEDESC2 CaptureTextureDescription(int width, int height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
    desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
    return desc;
}

// One back-surface pixel as 8-bit channels. The low bits of 5- and 6-bit channels stay 0, so
// white on a 16-bit surface reads as 248, 252, 248.
struct PixelDecoder {
    explicit PixelDecoder(const DDPIXELFORMAT& format)
        : bits(format.dwRGBBitCount), red(format.dwRBitMask), green(format.dwGBitMask),
          blue(format.dwBBitMask) {}

    bool Known() const { return bits == 32 || bits == 16; }
    int BytesPerPixel() const { return int(bits / 8); }

    void Decode(const uint8_t* at, int* r, int* g, int* b) const {
        if (bits == 32) {
            uint32_t p;
            std::memcpy(&p, at, 4);
            *r = int((p >> 16) & 0xFF);
            *g = int((p >> 8) & 0xFF);
            *b = int(p & 0xFF);
            return;
        }
        uint16_t value;
        std::memcpy(&value, at, 2);
        uint32_t p = value;
        if (green == 0x07E0) {
            *r = int(((p & red) >> 11) * 8);
            *g = int(((p >> 5) & (green >> 5)) * 4);
        } else {
            *r = int(((p & red) >> 10) * 8);
            *g = int(((p >> 5) & (green >> 5)) * 8);
        }
        *b = int((p & blue) * 8);
    }

    DWORD bits, red, green, blue;
};

// The bytes of a surface, kept to be written back unchanged.
class SurfaceCopy {
  public:
    bool Take(IDirectDrawSurface7* surface) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
        rowBytes = size_t(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
        rows = size_t(desc.dwHeight);
        bytes.reset(new (std::nothrow) uint8_t[rowBytes * rows]);
        if (bytes) {
            for (size_t y = 0; y < rows; ++y)
                std::memcpy(&bytes[y * rowBytes],
                            static_cast<uint8_t*>(desc.lpSurface) + y * size_t(desc.lPitch), rowBytes);
        }
        surface->Unlock(nullptr);
        return bytes != nullptr;
    }

    void PutBack(IDirectDrawSurface7* surface) const {
        if (!bytes) return;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
        for (size_t y = 0; y < rows && y < size_t(desc.dwHeight); ++y)
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * size_t(desc.lPitch), &bytes[y * rowBytes],
                        rowBytes);
        surface->Unlock(nullptr);
    }

  private:
    std::unique_ptr<uint8_t[]> bytes;
    size_t rowBytes = 0, rows = 0;
};

} // namespace

bool KGraphicD3D::GrabBackBufferFiltered(KPixelFilter filter) {
    if (texture) texture->Release();
    texture = nullptr;
    ForgetKeptTexels();
    if (!g_ddraw || !g_device || !g_renderTarget) return false;
    g_device->EndScene();

    DDSURFACEDESC2 desc = CaptureTextureDescription(g_screenWidth, g_screenHeight);
    if (g_screenWidth <= 0 || g_screenHeight <= 0 ||
        FAILED(g_ddraw->CreateSurface(&desc, &texture, nullptr))) {
        texture = nullptr;
        g_device->BeginScene();
        return false;
    }
    textureWidth = pictureWidth = float(g_screenWidth);
    textureHeight = pictureHeight = float(g_screenHeight);

    DDSURFACEDESC2 target{};
    target.dwSize = sizeof(target);
    g_renderTarget->GetSurfaceDesc(&target);
    DDSURFACEDESC2 source{};
    source.dwSize = sizeof(source);
    // A back surface that cannot be read gives no picture rather than a black one: a screenshot
    // would otherwise paint that black over the frame when it puts the frame back.
    if (FAILED(g_renderTarget->Lock(nullptr, &source, DDLOCK_WAIT, nullptr))) {
        texture->Release();
        texture = nullptr;
        g_device->BeginScene();
        return false;
    }
    DDSURFACEDESC2 destination{};
    destination.dwSize = sizeof(destination);
    if (FAILED(texture->Lock(nullptr, &destination, DDLOCK_WAIT, nullptr))) {
        g_renderTarget->Unlock(nullptr);
        texture->Release();
        texture = nullptr;
        g_device->BeginScene();
        return false;
    }

    const PixelDecoder decoder(target.ddpfPixelFormat);
    if (decoder.Known()) {
        const int bytes = decoder.BytesPerPixel();
        // The pitch in whole pixels, and never beyond the surface when the screen size and the
        // back surface disagree.
        const size_t sourcePitch = size_t(source.lPitch) / size_t(bytes) * size_t(bytes);
        const int width = std::min(g_screenWidth, int(source.dwWidth));
        const int height = std::min(g_screenHeight, int(source.dwHeight));
        const auto* in = static_cast<const uint8_t*>(source.lpSurface);
        auto* out = static_cast<uint8_t*>(destination.lpSurface);
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = in + size_t(y) * sourcePitch;
            uint8_t* to = out + size_t(y) * size_t(destination.lPitch);
            for (int x = 0; x < width; ++x, from += bytes, to += 4) {
                int red, green, blue;
                decoder.Decode(from, &red, &green, &blue);
                if (filter) filter(x, y, &red, &green, &blue);
                to[0] = uint8_t(blue);
                to[1] = uint8_t(green);
                to[2] = uint8_t(red);
                to[3] = 255;
            }
        }
    }
    g_renderTarget->Unlock(nullptr);
    // Kept for the rebuild after a loss: the frame it came from is gone by then. Without the
    // memory for the copy the picture comes back empty instead.
    const size_t rowBytes = size_t(g_screenWidth) * 4;
    keptTexels.reset(new (std::nothrow) uint32_t[size_t(g_screenWidth) * size_t(g_screenHeight)]);
    if (keptTexels) {
        for (int y = 0; y < g_screenHeight; ++y)
            std::memcpy(&keptTexels[size_t(y) * size_t(g_screenWidth)],
                        static_cast<uint8_t*>(destination.lpSurface) + size_t(y) * size_t(destination.lPitch),
                        rowBytes);
        keptWidth = g_screenWidth;
        keptHeight = g_screenHeight;
    }
    texture->Unlock(nullptr);
    g_device->BeginScene();
    return true;
}

bool KGraphicD3D::GrabScreen() {
    return GrabBackBufferFiltered(nullptr);
}

bool KGraphicD3D::SaveScreenshot(const char* name, int format, int width, int height) {
    // An unknown format writes nothing and draws nothing.
    if (!name || format < 0 || format > 3) return false;
    if (!g_ddraw || !g_device || !g_renderTarget) return false;
    const int screenWidth = g_screenWidth, screenHeight = g_screenHeight;
    const bool scaled = width > 0 && height > 0;
    // The shot is read back from the screen: a larger one would be partly made up.
    if (scaled && (width > screenWidth || height > screenHeight)) return false;
    if (!scaled) {
        width = screenWidth;
        height = screenHeight;
    }
    g_device->EndScene();

    bool ok = true;
    SurfaceCopy frame;
    if (scaled) {
        // The frame is kept byte for byte and put back the same way: drawing the grab back
        // would not give it exactly on a 16-bit surface (the grab's channels lack their low
        // bits, and the device rounds them to other values) nor through a view that is not
        // the default one.
        ok = frame.Take(g_renderTarget);
        std::unique_ptr<KGraphicD3D> grab(ok ? new (std::nothrow) KGraphicD3D() : nullptr);
        ok = grab && grab->GrabBackBufferFiltered(nullptr);
        if (ok) {
            // The copy is drawn in screen pixels, whatever camera the game has set; its view
            // comes back afterwards.
            D3DMATRIX gameView{};
            g_device->GetTransform(D3DTRANSFORMSTATE_VIEW, &gameView);
            const bool gameIdentityView = g_identityWorldView;
            D3DMATRIX screenView = d3dworld::Translation(float(-(screenWidth / 2)), float(screenHeight / 2));
            g_device->SetTransform(D3DTRANSFORMSTATE_VIEW, &screenView);
            g_identityWorldView = true;
            // One pixel higher than asked: the stretch puts its quad half a pixel down, which
            // would leave the shot's top row unscaled and every row a texel late.
            grab->StretchAlphaRect(0, 0, float(screenWidth), float(screenHeight), 0, -1, float(width),
                                   float(height - 1), 1, 0, false, false, 0, 0);
            g_device->SetTransform(D3DTRANSFORMSTATE_VIEW, &gameView);
            g_identityWorldView = gameIdentityView;
            // A device that could not draw left the frame unscaled.
            ok = !g_deviceLost;
        }
    }

    std::unique_ptr<uint8_t[]> pixels;
    if (ok) {
        pixels.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4]);
        ok = pixels != nullptr;
    }
    HDC dc = nullptr;
    if (ok) ok = SUCCEEDED(g_renderTarget->GetDC(&dc));
    if (ok) {
        // The kit takes blue, green, red, alpha, the bottom row first.
        for (int y = 0; y < height; ++y) {
            uint8_t* to = &pixels[size_t(height - 1 - y) * size_t(width) * 4];
            for (int x = 0; x < width; ++x, to += 4) {
                COLORREF c = GetPixel(dc, x, y);
                to[0] = GetBValue(c);
                to[1] = GetGValue(c);
                to[2] = GetRValue(c);
                to[3] = 255;
            }
        }
        g_renderTarget->ReleaseDC(dc);
    }
    frame.PutBack(g_renderTarget);

    if (ok) {
        imagekit::Image image;
        ok = image.CreateFromArray(pixels.get(), width, height, 32, width * 4, false) &&
             image.Save(name, kKitFormats[format]);
    }
    g_device->BeginScene();
    return ok;
}
