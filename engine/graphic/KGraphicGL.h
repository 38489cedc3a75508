#pragma once
// The OpenGL 1.1 picture: one GL_TEXTURE_2D drawn in immediate mode, plus the shared sprite
// batch. Every picture converts screen y (downward) to OpenGL y as screenHeight - y.
#include <GL/gl.h>

#include <cstdint>

#include "engine/graphic/KGraphic.h"

namespace imagekit {
class Image;
}

class KGraphicGL : public KGraphic {
public:
    KGraphicGL();
    ~KGraphicGL() override;

    KGraphicGL(const KGraphicGL&) = delete;
    KGraphicGL& operator=(const KGraphicGL&) = delete;

    // Recorded by the OpenGL window when it makes its surface; every picture reads it.
    static void SetScreenSize(short width, short height, short depth);

    bool LoadPicture(const char* fileName, bool trueColor, bool keepAlpha, bool screenPicture,
                     int loadStep) override;
    void FreePicture() override;
    float GetWidth() override;
    float GetHeight() override;
    void SetTextureQuality(bool smooth) override;
    void DrawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void PlotPixel(float x, float y, float r, float g, float b, float a) override;
    void Blit(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX, bool flipY) override;
    void BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom,
                      bool flipX, bool flipY) override;
    void BlitAlpha(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX, bool flipY) override;
    void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom,
                           float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitWholeRotated(short x, short y, short width, short height, float extent, float angle) override;
    void BlitRotoZoomHotspot(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                             float zoom, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitFx(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom, float alpha,
                bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) override;
    void BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                       bool flipX, bool flipY) override;
    void BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) override;
    void BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                            float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitRotoZoomHotspotF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                              float zoom, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitFxF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom, float alpha,
                 bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                           float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4,
                           float dy4) override;
    void SetAlphaMode(int mode) override;
    void StretchAlphaRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                          float alpha, float angle, bool flipX, bool flipY, float hotX, float hotY) override;
    bool GrabBackBufferFiltered(KPixelFilter filter) override;
    bool GrabScreen() override;
    void SetColorKey(bool enable, uint8_t red, uint8_t green, uint8_t blue) override;
    void SetTextureWrap(bool repeat) override;
    bool SaveScreenshot(const char* fileName, int format, int width, int height) override;
    void SetBlitColor(float red, float green, float blue, float alpha) override;
    bool MakePictureFromArray(uint32_t* pixels, int width, int height, bool trueColor) override;
    void UpdatePictureFromArray() override;
    void EnableTextureRepeat() override;
    void BeginBatch() override;
    void EndBatch() override;
    void BlitBatched(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom, float alpha,
                     float hotX, float hotY) override;

    static short screenWidth;
    static short screenHeight;
    static short screenDepth;
    // The texture this module bound last; -1 once 2D texturing has been turned off, so the
    // next BindTexture turns it on again. The window's fade resets it too.
    static int boundTexture;

private:
    static constexpr int batchCapacity = 24000; // vertices: 6,000 sprites of 4

    void BindTexture();
    // Draws and empties the full batch, then queues the sprite.
    void DrawFullBatchThenBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom, float alpha,
                               float hotX, float hotY);
    imagekit::Image* DecodeFile(const char* fileName);
    // Replaces the picture by a copy of the frame being drawn (frameShown false) or of the frame
    // last shown; the back buffer's copy goes through the filter and the colour key.
    bool CaptureFrame(bool frameShown, KPixelFilter filter);
    // Draws the whole picture (a grabbed frame) over the bottom-left width x height of the
    // OpenGL frame, where glReadPixels starts, with the identity view, untinted and unblended;
    // every state is left as it was.
    void DrawWholeFrame(float width, float height);
    // False, with the picture left empty, when the driver cannot hold the texture.
    bool BuildTexture(bool trueColor, bool keepAlpha);
    // The blit colour times alpha (or white times alpha while it is off), made current.
    void SetTint(float alpha);
    // The rotated blits share one body; (x, y) is the destination's top-left corner in OpenGL
    // coordinates, (cx, cy) the pivot measured right and down from it, and integer selects
    // EmitQuad over EmitQuadF.
    void DrawRotoZoom(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                      bool flipX, bool flipY, float cx, float cy, bool integer);
    void DrawAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                           float alpha, bool flipX, bool flipY, float hotX, float hotY, bool integer);

    void EmitQuad(float sx1, float sy1, float sx2, float sy2, short x, short y, bool flipX, bool flipY);
    void EmitQuadF(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY);
    void EmitStretchQuad(float s1, float t1, float s2, float t2, float x1, float y1, float x2, float y2);
    void EmitFreeQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                      float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4, float dy4);

    bool blitColorEnabled;
    float blitRed, blitGreen, blitBlue, blitAlpha;
    GLuint textureName;
    uint8_t* pendingPixels;
    uint16_t sourceBlend, destBlend;
    float textureWidth, textureHeight;
    bool wrapEnabled;
    bool colorKeyEnabled;
    uint8_t colorKeyRed, colorKeyGreen, colorKeyBlue;
    float pictureWidth, pictureHeight;
    uint32_t* arrayPixels;
    // The remembered array's size, so that an update never reads past it once a file of
    // another size has been loaded into the picture.
    int arrayWidth, arrayHeight;

    static float batchVertices[batchCapacity * 2];
    static float batchColors[batchCapacity * 4];
    static float batchTexCoords[batchCapacity * 2];
    static int batchVertexCount;
    static bool batchArraysEnabled;
    static float batchScreenHeight; // screenHeight, converted once
};
