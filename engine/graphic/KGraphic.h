#pragma once
// The engine's picture: one image held as a texture of the active back end, with everything
// that draws with it. Screen coordinates have their origin top-left and y downward; source
// rectangles are in picture pixels with an exclusive far edge; angles are degrees
// counter-clockwise on screen; colours are floats 0..1 (red, green, blue, alpha).
//
// Make pictures with CreateKGraphic after the window (KWindow.h) exists, draw between the
// window's SetWorldView and FlipBackBuffer, and delete them before the window.
//
// The blits: Blit copies, BlitAlpha blends by the alpha mode and the blit colour; RotoZoom turns
// by angle and scales by zoom about the destination's centre, moved by (hotX, hotY) where given;
// alpha is an extra opacity; the F forms take float destinations. Hotspot and Fx forms are for
// full-screen pictures (screenPicture) on DirectX, which draws nothing else with those.
#include <cstdint>

// Called for every captured pixel by GrabBackBufferFiltered; x and y are screen positions
// (y = 0 at the top) and the three channels, 0..255, may be changed in place.
typedef void (*KPixelFilter)(int x, int y, int* red, int* green, int* blue);

class KGraphic {
public:
    virtual ~KGraphic() {}

    // Loads a PNG, BMP, JPEG, JPEG 2000 or TGA file (by its name's extension) into a texture.
    // trueColor: 8 bits a channel; keepAlpha: keep the alpha channel (else opaque);
    // screenPicture: an 800 x 600 full-screen picture; loadStep: 0. False when it cannot.
    virtual bool LoadPicture(const char* fileName, bool trueColor, bool keepAlpha, bool screenPicture,
                             int loadStep) = 0;
    virtual void FreePicture() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;
    // true: bilinear filtering when scaled; false: nearest texel.
    virtual void SetTextureQuality(bool smooth) = 0;
    // A filled rectangle, a line and a point in a colour, without the texture.
    virtual void DrawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a) = 0;
    virtual void PlotPixel(float x, float y, float r, float g, float b, float a) = 0;
    virtual void Blit(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX, bool flipY) = 0;
    virtual void BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                              float zoom, bool flipX, bool flipY) = 0;
    virtual void BlitAlpha(float sx1, float sy1, float sx2, float sy2, short dx, short dy, bool flipX,
                           bool flipY) = 0;
    virtual void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                                   float zoom, float alpha, bool flipX, bool flipY, float hotX, float hotY) = 0;
    virtual void BlitWholeRotated(short x, short y, short width, short height, float extent, float angle) = 0;
    virtual void BlitRotoZoomHotspot(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle,
                                     float zoom, bool flipX, bool flipY, float hotX, float hotY) = 0;
    virtual void BlitFx(float sx1, float sy1, float sx2, float sy2, short dx, short dy, float angle, float zoom,
                        float alpha, bool flipX, bool flipY, float hotX, float hotY) = 0;
    virtual void BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) = 0;
    virtual void BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                               float zoom, bool flipX, bool flipY) = 0;
    virtual void BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX,
                            bool flipY) = 0;
    virtual void BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                    float zoom, float alpha, bool flipX, bool flipY, float hotX, float hotY) = 0;
    virtual void BlitRotoZoomHotspotF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                      float zoom, bool flipX, bool flipY, float hotX, float hotY) = 0;
    virtual void BlitFxF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float zoom,
                         float alpha, bool flipX, bool flipY, float hotX, float hotY) = 0;
    // Four source points mapped to four screen points, drawn as one quadrilateral, blended.
    virtual void BlitArbitraryQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                   float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                                   float dx4, float dy4) = 0;
    // 0 adds by destination alpha, 1 ordinary transparency, 2 pre-multiplied, 3 darkens;
    // any other value keeps the mode in force.
    virtual void SetAlphaMode(int mode) = 0;
    virtual void StretchAlphaRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2, float alpha, float angle, bool flipX, bool flipY, float hotX,
                                  float hotY) = 0;
    // The picture becomes a copy of the frame being drawn (through filter when not null), or of
    // the screen.
    virtual bool GrabBackBufferFiltered(KPixelFilter filter) = 0;
    virtual bool GrabScreen() = 0;
    // Acts when the next texture is built, not on the one already built.
    virtual void SetColorKey(bool enable, uint8_t red, uint8_t green, uint8_t blue) = 0;
    // true: coordinates beyond the picture repeat it; false: they clamp to its edge.
    virtual void SetTextureWrap(bool repeat) = 0;
    // Writes the frame being drawn to a file. format: 0 BMP, 1 JPEG, 2 TGA, 3 PNG; a positive
    // width and height scale the frame.
    virtual bool SaveScreenshot(const char* fileName, int format, int width, int height) = 0;
    // Tints and fades the blended blits and the batch; (1, 1, 1, 1) turns the blit colour off.
    virtual void SetBlitColor(float red, float green, float blue, float alpha) = 0;
    // A picture from the caller's pixels: rows from the top, 4 bytes a pixel in memory order red,
    // green, blue, alpha. The OpenGL picture keeps the array for UpdatePictureFromArray.
    virtual bool MakePictureFromArray(uint32_t* pixels, int width, int height, bool trueColor) = 0;
    virtual void UpdatePictureFromArray() = 0;
    virtual void EnableTextureRepeat() = 0;
    // The sprite batch, the fast way to draw many sprites of one picture: BeginBatch, one
    // BlitBatched per sprite (its source rectangle at (dx, dy), scaled by zoom about its centre
    // moved by (hotX, hotY), with opacity alpha, unrotated), then EndBatch draws them all with
    // this picture's alpha mode. Draw nothing else in between.
    virtual void BeginBatch() = 0;
    virtual void EndBatch() = 0;
    virtual void BlitBatched(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom, float alpha,
                             float hotX, float hotY) = 0;
};

// A new, empty picture of the back end the window factory chose; the caller owns it.
KGraphic* CreateKGraphic();

// Draw calls issued by the back ends' sprite batches since the process started: every batch
// flush that reaches the device adds one. quorrel-bench reads it around its frames.
extern uint64_t g_batchDrawCalls;
