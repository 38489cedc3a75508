#pragma once
// What every DirectX picture shares: the window's DirectDraw and Direct3D objects, handed over
// each time the window makes a device, the states pictures rely on, the sprite batch's vertex
// buffer and the caches that spare redundant state changes.
#include "platform/shared/DirectDraw.h"

// The window's objects; the context holds no reference on them.
extern IDirectDraw7* g_ddraw;
extern IDirect3DDevice7* g_device;
extern IDirect3D7* g_d3d;
extern IDirectDrawSurface7* g_renderTarget;
// The texture last set on stage 0 by picture code (null: none or nothing cached).
extern IDirectDrawSurface7* g_currentTexture;
// The sprite batch's buffer, owned here: released by the next set-up, never before.
extern IDirect3DVertexBuffer7* g_vertexBuffer;
extern int g_screenWidth;
extern int g_screenHeight;
extern bool g_alphaBlendOn;
// The world transform is not the identity.
extern bool g_worldDirty;
// Drawing skips its draw calls until the next set-up.
extern bool g_deviceLost;
extern int g_vertexBufferUsed;
extern D3DMATRIX g_identityMatrix;
// Stage 0 filter and address mode, source and destination blend as last set; -1 matches no value.
extern int g_filterCache;
extern int g_addressCache;
extern int g_sourceBlendCache;
extern int g_destBlendCache;
// The window's last world view was the default one (no shift, turn or zoom); written by the
// DirectX window, read by the blits, which then skip their own transforms.
extern bool g_identityWorldView;

// The sprite batch's vertices: position, diffuse colour, one texture coordinate pair.
const DWORD kBatchVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
const DWORD kBatchVertexCount = 36000;

// Takes over the window's objects after it made a device: fixed states, fresh caches and a new
// vertex buffer. Returns the result of the vertex-buffer creation.
HRESULT SetupGraphicContext(IDirectDraw7* ddraw, IDirect3D7* d3d, IDirect3DDevice7* device,
                            IDirectDrawSurface7* renderTarget, int width, int height);
