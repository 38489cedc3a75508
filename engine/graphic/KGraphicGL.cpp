#include "engine/graphic/KGraphicGL.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/ShowMessage.h"
#include "engine/graphic/PictureFile.h"
#include "platform/imagekit/Image.h"

short KGraphicGL::screenWidth = 0;
short KGraphicGL::screenHeight = 0;
short KGraphicGL::screenDepth = 0;
int KGraphicGL::boundTexture = -1;

namespace {

// One side of a file texture: the power of two from 4 that holds the picture's side. Each side
// is rounded on its own, so a long strip costs a small multiple of its own pixels, and a pixel
// position divided by a power of two is still exact in float.
unsigned TextureSide(unsigned length) {
    unsigned side = 4;
    while (side < length) side *= 2;
    return side;
}

// The largest side the driver takes; 0 when no context is current to ask.
unsigned MaxTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? unsigned(side) : 0;
}

// Whether the driver can hold a texture of this size and format, asked through the proxy.
bool TextureFits(GLint internalFormat, GLsizei width, GLsizei height) {
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint heldWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &heldWidth);
    return heldWidth == width;
}

} // namespace

void KGraphicGL::SetScreenSize(short width, short height, short depth) {
    screenWidth = width;
    screenHeight = height;
    batchScreenHeight = float(height);
    screenDepth = depth;
    // Client arrays are state of one context: the window calls this for each context it makes.
    batchArraysEnabled = false;
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
}

KGraphicGL::KGraphicGL()
    : blitColorEnabled(false), blitRed(1), blitGreen(1), blitBlue(1), blitAlpha(1), textureName(0),
      pendingPixels(nullptr), sourceBlend(GL_SRC_ALPHA), destBlend(GL_ONE_MINUS_SRC_ALPHA), textureWidth(0),
      textureHeight(0), wrapEnabled(false), colorKeyEnabled(false), colorKeyRed(0), colorKeyGreen(0),
      colorKeyBlue(0), pictureWidth(0), pictureHeight(0), arrayPixels(nullptr), arrayWidth(0), arrayHeight(0) {
    if (screenWidth == 0) {
        ShowMessage("Screen Dimensions not specified, you will not see anything",
                    "KGraphicGL::SetScreenSize Not Called!");
    }
    batchVertexCount = 0;
}

KGraphicGL::~KGraphicGL() { FreePicture(); }

imagekit::Image* KGraphicGL::DecodeFile(const char* fileName) {
    return DecodePictureFile(fileName);
}

bool KGraphicGL::LoadPicture(const char* fileName, bool trueColor, bool keepAlpha, bool /*screenPicture*/,
                             int loadStep) {
    if (loadStep < 0 || loadStep > 2) return false;

    if (loadStep == 0 || loadStep == 1) {
        FreePicture();
        imagekit::Image* image = DecodeFile(fileName);
        if (!image) return false;
        unsigned width = uint16_t(image->GetWidth());
        unsigned height = uint16_t(image->GetHeight());
        // A file the kit could not decode is a failure, not an empty texture.
        if (width == 0 || height == 0) {
            delete image;
            return false;
        }
        bool withAlpha = image->GetBpp() == 32 || image->GetColorType() == 4;
        const unsigned sideX = TextureSide(width), sideY = TextureSide(height);
        // Refused before the texels are allocated when the driver says it takes no such side.
        const unsigned maxSide = MaxTextureSide();
        if (maxSide && (sideX > maxSide || sideY > maxSide)) {
            delete image;
            return false;
        }
        pendingPixels = static_cast<uint8_t*>(std::calloc(size_t(sideX) * sideY, 4));
        if (!pendingPixels) {
            delete image;
            return false;
        }
        pictureWidth = float(width);
        pictureHeight = float(height);
        textureWidth = float(sideX);
        textureHeight = float(sideY);

        for (unsigned x = 0; x < width; x++) {
            for (unsigned j = 0; j < height; j++) {
                imagekit::PixelColor color = image->GetPixelColor(int(x), int(height - 1 - j), withAlpha);
                uint8_t* texel = pendingPixels + (size_t(x) + size_t(j) * sideX) * 4;
                texel[0] = color.red;
                texel[1] = color.green;
                texel[2] = color.blue;
                texel[3] = withAlpha ? color.alpha : 255;
                if (colorKeyEnabled && color.red == colorKeyRed && color.green == colorKeyGreen &&
                    color.blue == colorKeyBlue)
                    texel[3] = 0;
            }
        }
        delete image;
    }

    if (loadStep == 0 || loadStep == 2) {
        // A build without decoded pixels would upload nothing into a texture of a stale size.
        if (!pendingPixels) return false;
        return BuildTexture(trueColor, keepAlpha);
    }
    return true;
}

bool KGraphicGL::BuildTexture(bool trueColor, bool keepAlpha) {
    glLoadIdentity();
    glFlush();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    GLint internalFormat;
    if (keepAlpha)
        internalFormat = trueColor ? GL_RGBA8 : GL_RGBA;
    else
        internalFormat = trueColor ? GL_RGB8 : GL_RGB;
    // A texture the driver cannot hold is a failed load that leaves the picture empty, not a
    // picture that draws nothing.
    if (!TextureFits(internalFormat, GLsizei(textureWidth), GLsizei(textureHeight))) {
        std::free(pendingPixels);
        pendingPixels = nullptr;
        pictureWidth = 0;
        pictureHeight = 0;
        return false;
    }

    glGenTextures(1, &textureName);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    boundTexture = int(textureName);

    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(textureWidth), GLsizei(textureHeight), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pendingPixels);

    SetTextureQuality(false);
    GLint wrap = wrapEnabled ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    std::free(pendingPixels);
    pendingPixels = nullptr;
    return true;
}

void KGraphicGL::FreePicture() {
    std::free(pendingPixels);
    pendingPixels = nullptr;
    if (pictureWidth > 0) {
        glDeleteTextures(1, &textureName);
        // OpenGL may hand the same name to the next texture made; the cache must not take
        // that texture for bound already, and a decoded-only picture must not delete it.
        if (boundTexture == int(textureName)) boundTexture = -1;
        textureName = 0;
        pictureWidth = 0;
        pictureHeight = 0;
    }
}

float KGraphicGL::GetWidth() { return pictureWidth; }

float KGraphicGL::GetHeight() { return pictureHeight; }

bool KGraphicGL::MakePictureFromArray(uint32_t* pixels, int width, int height, bool trueColor) {
    if (!pixels || width <= 0 || height <= 0) return false;

    size_t count = size_t(width) * size_t(height);
    if (colorKeyEnabled) {
        for (size_t i = 0; i < count; i++) {
            uint8_t bytes[4];
            std::memcpy(bytes, &pixels[i], 4);
            if (bytes[0] == colorKeyRed && bytes[1] == colorKeyGreen && bytes[2] == colorKeyBlue) pixels[i] = 0;
        }
    }
    arrayPixels = pixels;
    arrayWidth = width;
    arrayHeight = height;

    FreePicture();
    glLoadIdentity();
    glFlush();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    pictureWidth = textureWidth = float(width);
    pictureHeight = textureHeight = float(height);

    glGenTextures(1, &textureName);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    boundTexture = int(textureName);
    glTexImage2D(GL_TEXTURE_2D, 0, trueColor ? GL_RGBA8 : GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return true;
}

void KGraphicGL::UpdatePictureFromArray() {
    if (!arrayPixels) return;
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    BindTexture();
    // A file loaded since may be larger than the array: copy only what both hold, reading
    // the array with its own row length.
    GLsizei width = std::min(GLsizei(pictureWidth), GLsizei(arrayWidth));
    GLsizei height = std::min(GLsizei(pictureHeight), GLsizei(arrayHeight));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, arrayWidth);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, arrayPixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void KGraphicGL::SetTextureQuality(bool smooth) {
    BindTexture();
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void KGraphicGL::SetTextureWrap(bool repeat) {
    wrapEnabled = repeat;
    BindTexture();
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void KGraphicGL::EnableTextureRepeat() {
    glEnable(GL_TEXTURE_2D);
    BindTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void KGraphicGL::BindTexture() {
    if (boundTexture == int(textureName)) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    boundTexture = int(textureName);
}

void KGraphicGL::SetBlitColor(float red, float green, float blue, float alpha) {
    if (red == 1.0f && green == 1.0f && blue == 1.0f && alpha == 1.0f) {
        blitColorEnabled = false;
        return;
    }
    blitRed = std::clamp(red, 0.0f, 1.0f);
    blitGreen = std::clamp(green, 0.0f, 1.0f);
    blitBlue = std::clamp(blue, 0.0f, 1.0f);
    blitAlpha = std::clamp(alpha, 0.0f, 1.0f);
    blitColorEnabled = true;
}

void KGraphicGL::SetColorKey(bool enable, uint8_t red, uint8_t green, uint8_t blue) {
    colorKeyEnabled = enable;
    colorKeyRed = red;
    colorKeyGreen = green;
    colorKeyBlue = blue;
}

void KGraphicGL::SetAlphaMode(int mode) {
    static const uint16_t factors[4][2] = {
        {GL_SRC_ALPHA, GL_DST_ALPHA},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
    };
    if (mode < 0 || mode > 3) return;
    sourceBlend = factors[mode][0];
    destBlend = factors[mode][1];
}

