#pragma once
// The Direct3D 7 picture: an image in a managed DirectDraw texture (an 800 x 600 screen picture
// in two 512 x 512 ones), drawn through the window's device with the world transform carrying
// position, turn and zoom. Screen y runs down, world y up: vertices are written as (x, -y).
#include <cstdint>
#include <memory>

#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/KGraphic.h"

namespace imagekit {
class Image;
}

// The sprite batch's vertex, as the shared vertex buffer holds it (kBatchVertexFormat).
struct D3DBatchVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float tu, tv;
};
static_assert(sizeof(D3DBatchVertex) == 24, "the vertex buffer's stride");

// Vertices written since BeginBatch, and the locked buffer memory they go to (null while no
// batch is open). One batch at a time, whichever picture opened it.
extern int g_batchVertexCount;
extern D3DBatchVertex* g_batchVertices;

class KGraphicD3D : public KGraphic {
  public:
    KGraphicD3D();
    ~KGraphicD3D() override;

    KGraphicD3D(const KGraphicD3D&) = delete;
    KGraphicD3D& operator=(const KGraphicD3D&) = delete;

    bool LoadPicture(const char* fileName, bool trueColor, bool keepAlpha, bool screenPicture,
                     int loadStep) override;
    void FreePicture() override;
    float GetWidth() override;
    float GetHeight() override;
    void SetTextureQuality(bool smooth) override;
    void DrawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override;
    void PlotPixel(float x, float y, float r, float g, float b, float a) override;
    void Blit(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX,
              bool flipY) override;
    void BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom,
                      bool flipX, bool flipY) override;
    void BlitAlpha(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX,
                   bool flipY) override;
    void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                           float zoom, float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitWholeRotated(short x, short y, short width, short height, float extent, float angle) override;
    void BlitRotoZoomHotspot(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                             float zoom, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitFx(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom,
                float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX,
               bool flipY) override;
    void BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                       float zoom, bool flipX, bool flipY) override;
    void BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX,
                    bool flipY) override;
    void BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                            float zoom, float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitRotoZoomHotspotF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                              float zoom, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitFxF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                 float alpha, bool flipX, bool flipY, float hotX, float hotY) override;
    void BlitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                           float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                           float dx4, float dy4) override;
    void SetAlphaMode(int mode) override;
    void StretchAlphaRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                          float dy2, float alpha, float angle, bool flipX, bool flipY, float hotX,
                          float hotY) override;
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

  private:
    static constexpr int kFileNameSize = 260;

    // Loading and textures (KGraphicD3D.cpp).
    imagekit::Image* DecodeFile(const char* name);
    IDirectDrawSurface7* CreateTexture(imagekit::Image* image, int width, int height, bool trueColor,
                                       bool keepAlpha);
    void CopyPixels(imagekit::Image* image, IDirectDrawSurface7* target, int x1, int y1, int x2, int y2,
                    int dx, int dy, bool trueColor, bool keepAlpha);
    // Rebuilds a picture whose texture memory went with the display: from its kept texels when
    // it was last made from an array or a grab, else from its file.
    void RestoreIfLost();
    // The content is about to come from elsewhere (a file, a failed make): nothing to rebuild.
    void ForgetKeptTexels();
    // A managed A8R8G8B8 texture of width x height holding the texels, rows packed; null when
    // it cannot be made.
    static IDirectDrawSurface7* TrueColorTexture(const uint32_t* texels, int width, int height);
    friend void RestoreAllPictures();

    // Drawing (KGraphicD3DBlit.cpp).
    bool DrawTexturedQuad(IDirectDrawSurface7* surface, float sx1, float sy1, float sx2, float sy2,
                          float width, float height, bool flipX, bool flipY);
    void BlitSurface(IDirectDrawSurface7* surface, int sx1, int sy1, int sx2, int sy2, float dx, float dy,
                     bool flipX, bool flipY);
    void BlitSurfaceInset(IDirectDrawSurface7* surface, int sx1, int sy1, int sx2, int sy2, float dx,
                          float dy, bool flipX, bool flipY);
    void StretchSurface(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                        float dy2);
    bool BindTexture();
    // Puts the identity back when an earlier draw left a transform behind.
    static void ResetWorld();
    // A colour channel 0..1 as its byte: truncated toward zero, not clamped.
    static uint32_t ChannelByte(float value);
    bool BindSurface(IDirectDrawSurface7* surface);
    // Every address, filter and blend state written, the caches forgotten.
    void ForceStates();
    // Only the states that differ from the caches written.
    void CacheStates();
    // The diffuse colour of a textured draw at opacity a: white, or the blit colour.
    D3DCOLOR QuadColor(float a) const;
    // Draws unless the device is lost, which it then records.
    void Submit(D3DPRIMITIVETYPE type, D3DLVERTEX* vertices, DWORD count);
    void DrawPrimitiveShape(D3DPRIMITIVETYPE type, D3DLVERTEX* vertices, DWORD count, bool writeBlend);
    // Screen pictures (KGraphicD3DScreenPicture.cpp): the four public blits differ only in
    // blending (BlitFx, BlitFxF) and in BlitFxF's own choice of mode.
    void BlitScreenPicture(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                           float alpha, bool flipX, bool flipY, float hotX, float hotY, bool blended,
                           bool floatFx);
    void DrawAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float px, float py,
                           float angle, float zoom, float alpha, bool flipX, bool flipY);

    char fileName[kFileNameSize];
    int sourceBlend;
    int destBlend;
    IDirectDrawSurface7* texture;
    IDirectDrawSurface7* screenTextures[2];
    bool blitColorEnabled;
    float blitRed, blitGreen, blitBlue, blitAlpha;
    float drawAlpha;
    int filterMode;
    int addressMode;
    bool trueColor;
    bool keepAlpha;
    imagekit::Image* pendingImage;
    float textureWidth, textureHeight;
    float pictureHeight, pictureWidth;
    bool colorKeyEnabled;
    bool wrapEnabled;
    bool highQuality;
    uint8_t colorKeyRed, colorKeyGreen, colorKeyBlue;
    // What the last array or grab put in the texture, for the rebuild after a loss; null for a
    // file picture, which reloads its file.
    std::unique_ptr<uint32_t[]> keptTexels;
    int keptWidth, keptHeight;

    // Tests read the members and reach the private steps through this.
    friend class KGraphicD3DTestAccess;
};
