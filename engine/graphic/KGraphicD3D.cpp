#include "engine/graphic/KGraphicD3D.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/graphic/D3DPictureRegistry.h"
#include "engine/graphic/PictureFile.h"
#include "platform/imagekit/Image.h"

namespace {

// Square power-of-two side that holds the picture; 1 for an empty one.
int TextureSide(int width, int height) {
    int largest = std::max(width, height);
    int side = 1;
    while (side < largest)
        side *= 2;
    return side;
}

bool HasAlpha(const imagekit::Image* image) {
    return image->GetColorType() == 4 || image->GetBpp() == 32;
}

DDSURFACEDESC2 TextureDescription(int width, int height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.lPitch = 0;
    desc.dwTextureStage = 0;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return desc;
}

void SetFormat(DDPIXELFORMAT* format, DWORD flags, DWORD bits, DWORD alpha, DWORD red, DWORD green,
               DWORD blue) {
    format->dwFlags = flags;
    format->dwRGBBitCount = bits;
    format->dwRGBAlphaBitMask = alpha;
    format->dwRBitMask = red;
    format->dwGBitMask = green;
    format->dwBBitMask = blue;
}

void SetTrueColorFormat(DDPIXELFORMAT* format) {
    SetFormat(format, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

// The five pieces of an 800 x 600 screen picture in its two textures: source rectangle, texture,
// top-left texel. The screen-picture blits rely on this layout.
struct ScreenPiece {
    int x1, y1, x2, y2, texture, dx, dy;
};
const ScreenPiece kScreenPieces[5] = {
    {0, 0, 512, 512, 0, 0, 0},        {0, 512, 512, 600, 1, 0, 0},       {512, 0, 800, 424, 1, 0, 88},
    {512, 424, 736, 600, 1, 288, 88}, {736, 424, 800, 600, 1, 288, 264},
};

} // namespace

KGraphicD3D::KGraphicD3D()
    : fileName{}, sourceBlend(D3DBLEND_SRCALPHA), destBlend(D3DBLEND_INVSRCALPHA),
      texture(nullptr), screenTextures{nullptr, nullptr}, blitColorEnabled(false), blitRed(1), blitGreen(1),
      blitBlue(1), blitAlpha(1), drawAlpha(1), filterMode(D3DTFG_POINT), addressMode(D3DTADDRESS_CLAMP),
      trueColor(false), keepAlpha(false), pendingImage(nullptr), textureWidth(0), textureHeight(0),
      pictureHeight(0), pictureWidth(0), colorKeyEnabled(false), wrapEnabled(false), highQuality(false),
      colorKeyRed(0), colorKeyGreen(0), colorKeyBlue(0), keptWidth(0), keptHeight(0) {
    SetBlitColor(1, 1, 1, 1);
    g_pictures.push_back(this);
}

KGraphicD3D::~KGraphicD3D() {
    auto entry = std::find(g_pictures.begin(), g_pictures.end(), this);
    if (entry != g_pictures.end()) g_pictures.erase(entry);
    FreePicture();
    delete pendingImage;
    pendingImage = nullptr;
}

imagekit::Image* KGraphicD3D::DecodeFile(const char* name) {
    // The extension is found whatever its case: a picture that loads on one back end loads on the
    // other.
    return DecodePictureFile(name);
}

bool KGraphicD3D::LoadPicture(const char* name, bool trueColorWanted, bool keepAlphaWanted,
                              bool screenPicture, int loadStep) {
    if (loadStep > 2) return true;
    if (loadStep < 0) loadStep = 1;

    if (loadStep <= 1) {
        FreePicture();
        ForgetKeptTexels();
        // A decoded image not yet made into a texture gives way to this one.
        delete pendingImage;
        pendingImage = nullptr;
        trueColor = trueColorWanted;
        keepAlpha = keepAlphaWanted;
        fileName[0] = 0;
        if (!g_ddraw || !g_device) return false;
        // A name that does not fit is refused rather than cut: a shortened name is another file,
        // and the reload after a loss would read that one.
        if (!name || std::strlen(name) >= sizeof(fileName)) return false;
        std::strcpy(fileName, name);

        pendingImage = DecodeFile(fileName);
        if (!pendingImage) return false;
        int width = pendingImage->GetWidth();
        int height = pendingImage->GetHeight();
        // The kit answers a file it rejects with an empty image: that is a failed load, as on
        // OpenGL, not an empty texture.
        bool usable = width > 0 && height > 0;
        if (screenPicture) usable = usable && width == 800 && height == 600;
        if (!usable) {
            delete pendingImage;
            pendingImage = nullptr;
            return false;
        }
        if (screenPicture) {
            textureWidth = textureHeight = 512;
            pictureWidth = 800;
            pictureHeight = 600;
        } else {
            textureWidth = textureHeight = float(TextureSide(width, height));
            pictureWidth = float(width);
            pictureHeight = float(height);
        }
        if (loadStep == 1) return true;
    }

    if (!pendingImage) return false;
    if (!g_ddraw || !g_device) return false;
    // A texture made since the decoding (from an array) gives way to the file's.
    FreePicture();
    ForgetKeptTexels();
    if (screenPicture) {
        screenTextures[0] = CreateTexture(pendingImage, 512, 512, trueColor, keepAlpha);
        if (!screenTextures[0]) return false;
        screenTextures[1] = CreateTexture(pendingImage, 512, 512, trueColor, keepAlpha);
        if (!screenTextures[1]) {
            screenTextures[0]->Release();
            screenTextures[0] = nullptr;
            return false;
        }
        for (const ScreenPiece& piece : kScreenPieces)
            CopyPixels(pendingImage, screenTextures[piece.texture], piece.x1, piece.y1, piece.x2, piece.y2,
                       piece.dx, piece.dy, trueColor, keepAlpha);
        g_device->PreLoad(screenTextures[0]);
        g_device->PreLoad(screenTextures[1]);
    } else {
        texture = CreateTexture(pendingImage, int(textureWidth), int(textureHeight), trueColor, keepAlpha);
        if (!texture) return false;
        CopyPixels(pendingImage, texture, 0, 0, int(pictureWidth), int(pictureHeight), 0, 0, trueColor,
                   keepAlpha);
        g_device->PreLoad(texture);
    }
    delete pendingImage;
    pendingImage = nullptr;
    return true;
}

IDirectDrawSurface7* KGraphicD3D::CreateTexture(imagekit::Image* image, int width, int height,
                                                bool trueColorWanted, bool keepAlphaWanted) {
    DDSURFACEDESC2 desc = TextureDescription(width, height);
    DDPIXELFORMAT* format = &desc.ddpfPixelFormat;
    if (trueColorWanted)
        SetTrueColorFormat(format);
    else if (keepAlphaWanted && HasAlpha(image))
        SetFormat(format, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF000, 0x0F00, 0x00F0, 0x000F);
    else
        SetFormat(format, DDPF_RGB, 16, 0, 0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(g_ddraw->CreateSurface(&desc, &surface, nullptr))) return nullptr;
    return surface;
}

void KGraphicD3D::CopyPixels(imagekit::Image* image, IDirectDrawSurface7* target, int x1, int y1, int x2,
                             int y2, int dx, int dy, bool trueColorWanted, bool keepAlphaWanted) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    if (FAILED(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
    uint8_t* memory = static_cast<uint8_t*>(desc.lpSurface);
    const int pitch = desc.lPitch;
    // Never past the texture: a picture decoded for one layout and built for another must not
    // write outside it.
    x2 = std::min(x2, x1 + int(desc.dwWidth) - dx);
    y2 = std::min(y2, y1 + int(desc.dwHeight) - dy);
    const int imageHeight = image->GetHeight();
    const bool alpha = HasAlpha(image);
    for (int x = x1; x < x2; x++) {
        for (int y = y1; y < y2; y++) {
            imagekit::PixelColor c = image->GetPixelColor(x, imageHeight - 1 - y, alpha);
            bool keyed =
                colorKeyEnabled && c.red == colorKeyRed && c.green == colorKeyGreen && c.blue == colorKeyBlue;
            uint8_t* row = memory + size_t(dy + (y - y1)) * size_t(pitch);
            int column = dx + (x - x1);
            if (trueColorWanted) {
                uint8_t* texel = row + size_t(column) * 4;
                texel[0] = c.blue;
                texel[1] = c.green;
                texel[2] = c.red;
                texel[3] = keyed ? 0 : (alpha ? c.alpha : 255);
            } else {
                uint16_t value;
                if (alpha && keepAlphaWanted) {
                    int a = keyed ? 0 : c.alpha;
                    value = uint16_t(((a >> 4) << 12) | ((c.red >> 4) << 8) | ((c.green >> 4) << 4) |
                                     (c.blue >> 4));
                } else {
                    value = uint16_t(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3));
                }
                std::memcpy(row + size_t(column) * 2, &value, 2);
            }
        }
    }
    target->Unlock(nullptr);
}

bool KGraphicD3D::MakePictureFromArray(uint32_t* pixels, int width, int height, bool /*trueColor*/) {
    if (!pixels || !g_ddraw) return false;
    // A texture held before (a file's, an earlier array's) is given back, not leaked.
    FreePicture();
    ForgetKeptTexels();
    if (width <= 0 || height <= 0) return false;
    std::unique_ptr<uint32_t[]> texels(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
    if (!texels) return false;
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
        uint32_t value = pixels[i];
        // Memory order R, G, B, A becomes the texel 0xAARRGGBB.
        texels[i] = (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
    }
    texture = TrueColorTexture(texels.get(), width, height);
    if (!texture) return false;
    keptTexels = std::move(texels);
    keptWidth = width;
    keptHeight = height;
    textureWidth = pictureWidth = float(width);
    textureHeight = pictureHeight = float(height);
    return true;
}

IDirectDrawSurface7* KGraphicD3D::TrueColorTexture(const uint32_t* texels, int width, int height) {
    DDSURFACEDESC2 desc = TextureDescription(width, height);
    SetTrueColorFormat(&desc.ddpfPixelFormat);
    IDirectDrawSurface7* made = nullptr;
    if (FAILED(g_ddraw->CreateSurface(&desc, &made, nullptr))) return nullptr;
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    // A refused lock leaves the texture as made, as a file texture's copy does.
    if (SUCCEEDED(made->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        uint8_t* memory = static_cast<uint8_t*>(locked.lpSurface);
        for (int y = 0; y < height; y++)
            std::memcpy(memory + size_t(y) * size_t(locked.lPitch), texels + size_t(y) * size_t(width),
                        size_t(width) * 4);
        made->Unlock(nullptr);
    }
    return made;
}

void KGraphicD3D::ForgetKeptTexels() {
    keptTexels.reset();
    keptWidth = keptHeight = 0;
}

void KGraphicD3D::UpdatePictureFromArray() {}

void KGraphicD3D::FreePicture() {
    if (texture) texture->Release();
    texture = nullptr;
    for (IDirectDrawSurface7*& screenTexture : screenTextures) {
        if (screenTexture) screenTexture->Release();
        screenTexture = nullptr;
    }
}

float KGraphicD3D::GetWidth() {
    return pictureWidth;
}

float KGraphicD3D::GetHeight() {
    return pictureHeight;
}

void KGraphicD3D::SetTextureQuality(bool smooth) {
    highQuality = smooth;
    filterMode = smooth ? D3DTFG_LINEAR : D3DTFG_POINT;
}

void KGraphicD3D::SetColorKey(bool enable, uint8_t red, uint8_t green, uint8_t blue) {
    colorKeyEnabled = enable;
    colorKeyRed = red;
    colorKeyGreen = green;
    colorKeyBlue = blue;
}

void KGraphicD3D::RestoreIfLost() {
    bool lost = texture && texture->IsLost() == DDERR_SURFACELOST;
    if (!lost) {
        for (IDirectDrawSurface7* screenTexture : screenTextures)
            if (screenTexture && screenTexture->IsLost() != 0) lost = true;
    }
    if (!lost) return;
    bool screenPicture = screenTextures[0] || screenTextures[1];
    FreePicture();
    g_currentTexture = nullptr;
    if (keptTexels) {
        if (g_ddraw) texture = TrueColorTexture(keptTexels.get(), keptWidth, keptHeight);
        if (texture) ++g_picturesReloaded;
        return;
    }
    if (!fileName[0]) return;
    // LoadPicture empties fileName before it writes it again.
    char name[kFileNameSize];
    std::memcpy(name, fileName, sizeof(name));
    if (LoadPicture(name, trueColor, keepAlpha, screenPicture, 0)) ++g_picturesReloaded;
    g_currentTexture = nullptr;
}
