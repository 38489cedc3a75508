// The DirectX sprite batch over the shared vertex buffer, and the settings that decide how a
// picture draws. The buffer is a ring over frames: each batch goes behind the vertices already
// drawn and only a full buffer is discarded, so the device never waits for vertices in use.
#include "engine/graphic/KGraphicD3D.h"
#include "engine/graphic/KGraphicD3DWorld.h"

#include <algorithm>

int g_batchVertexCount = 0;
D3DBatchVertex* g_batchVertices = nullptr;

void KGraphicD3D::SetAlphaMode(int mode) {
    static const int factors[4][2] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_DESTALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
    };
    if (mode < 0 || mode > 3) return;
    sourceBlend = factors[mode][0];
    destBlend = factors[mode][1];
}

void KGraphicD3D::SetTextureWrap(bool repeat) {
    wrapEnabled = repeat;
    addressMode = repeat ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
}

void KGraphicD3D::SetBlitColor(float red, float green, float blue, float alpha) {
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

void KGraphicD3D::EnableTextureRepeat() {
    if (!g_device) return;
    BindTexture();
}

void KGraphicD3D::BeginBatch() {
    // A batch still open is dropped, as on OpenGL, and its lock given back: a buffer left
    // locked would refuse every later batch.
    if (g_batchVertices && g_vertexBuffer) g_vertexBuffer->Unlock();
    g_batchVertexCount = 0;
    DWORD flags =
        DDLOCK_WAIT | DDLOCK_WRITEONLY | (g_vertexBufferUsed ? DDLOCK_NOOVERWRITE : DDLOCK_DISCARDCONTENTS);
    g_batchVertices = nullptr;
    if (!g_vertexBuffer || g_deviceLost) return;
    void* memory = nullptr;
    // A refused lock leaves the batch closed.
    if (FAILED(g_vertexBuffer->Lock(flags, &memory, nullptr))) memory = nullptr;
    g_batchVertices = static_cast<D3DBatchVertex*>(memory);
}

void KGraphicD3D::BlitBatched(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom,
                              float alpha, float hotX, float hotY) {
    if (!(alpha > 0) || zoom == 0 || !g_batchVertices || !g_vertexBuffer) return;
    if (g_vertexBufferUsed + g_batchVertexCount >= int(kBatchVertexCount)) {
        EndBatch();
        g_vertexBufferUsed = 0;
        BeginBatch();
        if (!g_batchVertices) return;
    }
    float w = sx2 - sx1, h = sy2 - sy1;
    float cx = w * 0.5f + hotX, cy = h * 0.5f + hotY;
    // Half a pixel up and left, as the other blits.
    float left = dx - 0.5f + cx - zoom * cx;
    float right = dx - 0.5f + (w - cx) + zoom * cx;
    float top = 0.5f - dy - cy + zoom * cy;
    float bottom = 0.5f - dy - h + cy - zoom * cy;

    D3DCOLOR color;
    if (!blitColorEnabled)
        color = (ChannelByte(alpha) << 24) | 0xFFFFFF;
    else
        color = (uint32_t(d3dworld::Trunc(255 * alpha * blitAlpha)) << 24) | (ChannelByte(blitRed) << 16) |
                (ChannelByte(blitGreen) << 8) | ChannelByte(blitBlue);

    float ua = sx1 / textureWidth, ub = sx2 / textureWidth;
    float va = sy1 / textureHeight, vb = sy2 / textureHeight;
    D3DBatchVertex* v = g_batchVertices + g_vertexBufferUsed + g_batchVertexCount;
    v[0] = {left, top, 0, color, ua, va};
    v[1] = {right, top, 0, color, ub, va};
    v[2] = {left, bottom, 0, color, ua, vb};
    v[3] = {right, top, 0, color, ub, va};
    v[4] = {right, bottom, 0, color, ub, vb};
    v[5] = {left, bottom, 0, color, ua, vb};
    g_batchVertexCount += 6;
}

void KGraphicD3D::EndBatch() {
    if (!g_vertexBuffer || !g_batchVertices) return;
    g_vertexBuffer->Unlock();
    g_batchVertices = nullptr;
    if (!texture) return;

    ResetWorld();
    if (!g_alphaBlendOn) {
        g_alphaBlendOn = true;
        g_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    }
    CacheStates();
    if (texture->IsLost() == DDERR_SURFACELOST) {
        RestoreIfLost();
        // An array picture comes back empty: its sprites are dropped.
        if (!texture) return;
    }
    if (!BindTexture()) return;
    if (g_batchVertexCount == 0) return;
    if (!g_deviceLost) {
        g_device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, g_vertexBuffer, DWORD(g_vertexBufferUsed),
                                  DWORD(g_batchVertexCount), D3DDP_DONOTLIGHT);
        ++g_batchDrawCalls;
    }
    g_vertexBufferUsed += g_batchVertexCount;
}
