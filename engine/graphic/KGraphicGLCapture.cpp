// Screen grabs and screenshots of the OpenGL picture.
#include <GL/gl.h>

#include <new>
#include <vector>

#include "engine/graphic/KGraphicGL.h"
#include "platform/shared/ShownFrame.h"
#include "platform/imagekit/Image.h"

namespace {

// The power-of-two square that holds the whole screen.
int CaptureTextureSize(int width, int height) {
    int side = 4;
    int larger = width > height ? width : height;
    while (side < larger) side *= 2;
    return side;
}

// Screenshot format codes, 0 BMP, 1 JPEG, 2 TGA, 3 PNG, as the image kit numbers them.
const int kKitFormats[4] = {imagekit::FormatBmp, imagekit::FormatJpeg, imagekit::FormatTga, imagekit::FormatPng};

} // namespace

bool KGraphicGL::CaptureFrame(bool frameShown, KPixelFilter filter) {
    const int width = screenWidth;
    const int height = screenHeight;
    FreePicture();
    const int side = CaptureTextureSize(width, height);
    textureWidth = textureHeight = float(side);
    if (width <= 0 || height <= 0) return false;

    uint8_t* screen = new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4];
    if (!screen) return false;
    uint8_t* texels = new (std::nothrow) uint8_t[size_t(side) * size_t(side) * 4]();
    if (!texels) {
        delete[] screen;
        return false;
    }

    if (frameShown) {
        platform::ReadShownFrame(width, height, screen);
    } else {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, screen);
    }

    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        const uint8_t* in = screen + size_t(row) * size_t(width) * 4;
        uint8_t* out = texels + size_t(y) * size_t(side) * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            int red = in[0], green = in[1], blue = in[2];
            if (filter) filter(x, y, &red, &green, &blue);
            out[0] = uint8_t(red);
            out[1] = uint8_t(green);
            out[2] = uint8_t(blue);
            out[3] = 255;
            if (!frameShown && colorKeyEnabled && out[0] == colorKeyRed && out[1] == colorKeyGreen &&
                out[2] == colorKeyBlue) {
                out[0] = out[1] = out[2] = out[3] = 0;
            }
        }
    }

    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    glGenTextures(1, &textureName);
    BindTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, frameShown ? GL_RGB : GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);

    pictureWidth = float(width);
    pictureHeight = float(height);
    delete[] screen;
    delete[] texels;
    return true;
}

bool KGraphicGL::GrabBackBufferFiltered(KPixelFilter filter) { return CaptureFrame(false, filter); }

bool KGraphicGL::GrabScreen() { return CaptureFrame(true, nullptr); }

void KGraphicGL::DrawWholeFrame(float width, float height) {
    // The frame's own pixels, unchanged: no tint, blending or camera of the game may touch them.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, screenWidth, 0, screenHeight, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    BindTexture();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    EmitStretchQuad(0, 0, pictureWidth, pictureHeight, 0, height, width, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

bool KGraphicGL::SaveScreenshot(const char* fileName, int format, int width, int height) {
    // An unknown format writes nothing and draws nothing.
    if (!fileName || format < 0 || format > 3) return false;
    const int screenW = screenWidth;
    const int screenH = screenHeight;
    const bool scaled = width > 0 && height > 0;
    // The shot is read back from the screen: a larger one would be partly made up.
    if (scaled && (width > screenW || height > screenH)) return false;
    KGraphicGL* frame = new KGraphicGL();
    if (!frame->GrabBackBufferFiltered(nullptr)) {
        delete frame;
        return false;
    }
    if (scaled) {
        frame->DrawWholeFrame(float(width), float(height));
    } else {
        width = screenW;
        height = screenH;
    }

    bool saved = false;
    std::vector<uint8_t> pixels;
    bool allocated = true;
    try {
        pixels.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (allocated) {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
        imagekit::Image image;
        // A file that cannot be written is a failure too.
        saved = image.CreateFromArray(pixels.data(), width, height, 32, width * 4, false) &&
                image.Save(fileName, kKitFormats[format]);
    }

    // Puts back the frame as it was drawn, over the scaled copy.
    frame->DrawWholeFrame(float(screenW), float(screenH));
    delete frame;
    return saved;
}
