#pragma once
// The objects behind the DirectDraw and Direct3D interfaces. Only platform/d3d7 sees this.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/FrameQueue.h"
#include "platform/d3d7/PixelStore.h"
#include "platform/d3d7/PresentQueue.h"
#include "platform/d3d7/PresentTarget.h"
#include "platform/d3d7/Raster.h"
#include "platform/d3d7/Unsupported.h"

// The size DDSURFACEDESC2 has on 32-bit Windows; accepted beside sizeof(DDSURFACEDESC2).
const DWORD DDSURFACEDESC2_SIZE32 = 124;
// Render states are numbered below this, texture stage states below the other; stages below
// D3DDP_MAXTEXCOORD.
const DWORD D3D_MAXRENDERSTATES = 256;
const DWORD D3D_MAXTEXTURESTAGESTATES = 32;

namespace d3d7 {

extern int g_liveObjects;

// CreateSoftwareDirectDraw with the surfaces' pixels kept in store as well (null: memory only).
HRESULT CreateDirectDrawOver(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer,
                             std::unique_ptr<PixelStore> store);

// Answered by QueryInterface of our DirectDraw object only (with the object itself), so that
// the test hooks tell ours from the system's.
inline constexpr GUID IID_SoftwareDirectDraw = {
    0x6b1f3c2e, 0x5a47, 0x4d8e, {0x9c, 0x11, 0x3e, 0x72, 0xa0, 0x5d, 0xb4, 0x19}};

template <class Interface>
class RefCounted : public Unsupported<Interface> {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() { ++g_liveObjects; }
    // COM interfaces have no virtual destructor; ours begin here.
    virtual ~RefCounted() { --g_liveObjects; }
    ULONG refs_ = 1;
};

class Surface;
class Direct3DObject;
class Device;

class DirectDrawObject : public RefCounted<IDirectDraw7> {
public:
    // store: where the surfaces keep their pixels beside memory; null for the software device.
    explicit DirectDrawObject(std::unique_ptr<PixelStore> store = nullptr) : store_(std::move(store)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) override;
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;
    HRESULT RestoreAllSurfaces() override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;

    // What the surfaces need of their DirectDraw object.
    HWND Window() const { return window_; }
    bool Exclusive() const { return exclusive_; }
    // The display is away: an exclusive window without the focus.
    bool DisplayAway() const { return exclusive_ && !active_; }
    unsigned ModeSerial() const { return modeSerial_; }
    PixelFormat DisplayFormat() const;
    void DisplaySize(int* width, int* height) const;
    void Register(Surface* surface) { surfaces_.push_back(surface); }
    void Unregister(Surface* surface);
    void PrimaryGone(Surface* surface) {
        if (primary_ == surface) primary_ = nullptr;
    }
    void Direct3DGone() { direct3D_ = nullptr; }
    void LoseSurfaces(bool includeManaged);
    void ForceLoss(bool includeTextures);
    // Devices with recorded draws not yet handed to the queue. Whatever reads or writes surface
    // memory outside the devices (locks, blits, flips, DCs, losses, releases) hands them over
    // first, and then waits for the work that touches that memory.
    void AddPending(Device* device);
    void RemovePending(Device* device);
    void FlushDevices();
    // Hands every device's draws over, waits for all the queue's work and shows every frame
    // presented: for losses, restores and releases.
    void FlushPending();
    // Frames presented and not yet shown.
    PresentQueue& Presentations() { return presentations_; }
    PixelStore* Store() const { return store_.get(); }

private:
    ~DirectDrawObject() override;
    void LeaveExclusive();
    static void FocusChanged(void* self, bool focused);

    HWND window_ = nullptr;
    bool levelSet_ = false;
    bool exclusive_ = false;
    bool active_ = true;
    bool lossToReport_ = false;
    bool modeSet_ = false;
    bool switchedDesktop_ = false;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int modeBits_ = 0;
    unsigned modeSerial_ = 0;
    Surface* primary_ = nullptr;
    Direct3DObject* direct3D_ = nullptr;
    std::vector<Surface*> surfaces_;
    std::vector<Device*> pending_;
    std::unique_ptr<PixelStore> store_;
    PresentQueue presentations_;
};

class Clipper : public RefCounted<IDirectDrawClipper> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
};

enum class SurfaceKind : uint8_t { Primary, BackBuffer, Plain, Texture, ZBuffer };

class Surface : public RefCounted<IDirectDrawSurface7> {
public:
    Surface(DirectDrawObject* owner, SurfaceKind kind, const DDSCAPS2& caps, int width, int height,
            PixelFormat format, bool depth);
    bool Allocate();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) override;
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
    HRESULT GetBltStatus(DWORD flags) override;
    HRESULT GetFlipStatus(DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override;
    HRESULT GetCaps(DDSCAPS2* caps) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT Unlock(RECT* rect) override;
    ULONG Release() override;

    // References held by the device (render target, textures): they keep a flip chain's back
    // buffer alive when the chain goes, where the application's references do not.
    void Hold() {
        ++refs_;
        ++holds_;
    }
    void Drop() {
        --holds_;
        Release();
    }

    SurfaceKind Kind() const { return kind_; }
    const DDSCAPS2& Caps() const { return caps_; }
    bool Lost() const { return lost_; }
    bool Busy() const { return locked_ || dc_; }
    bool Depth() const { return depth_; }
    bool Managed() const { return (caps_.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0; }
    bool SystemMemory() const { return (caps_.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }
    bool HasMemory() const { return memory_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    PixelBuffer Buffer() const { return PixelBuffer{memory_, width_, height_, pitch_, format_}; }
    Surface* ZBuffer() const { return zBuffer_; }
    void MarkLost() { lost_ = true; }
    // Work handed to the queue reads or writes this surface's memory, up to ticket.
    void Used(Ticket ticket) { lastUse_ = std::max(lastUse_, ticket); }
    // The store that holds this surface's picture beside its memory; null when memory is all.
    PixelStore* Store() const { return depth_ ? nullptr : owner_->Store(); }

private:
    ~Surface() override;
    HRESULT Fill(const RECT& rect, DWORD value);
    HRESULT PresentIfVisible(const RECT* area);
    HWND PresentationWindow() const;
    // Waits until the memory is this program's to read and write: the draws handed over that
    // touch it are done and, for the primary, every frame presented is shown.
    void Settle();

    DirectDrawObject* owner_;
    SurfaceKind kind_;
    DDSCAPS2 caps_;
    int width_;
    int height_;
    int pitch_ = 0;
    PixelFormat format_;
    bool depth_;
    unsigned modeSerial_;
    uint8_t* memory_ = nullptr;
    Ticket lastUse_ = 0;
    bool lost_ = false;
    bool locked_ = false;
    RECT lockArea_{};
    DWORD lockFlags_ = 0;
    ULONG holds_ = 0;
    Surface* backBuffer_ = nullptr; // the primary's flip chain
    Surface* chainFront_ = nullptr; // the back buffer's primary
    Surface* zBuffer_ = nullptr;
    Clipper* clipper_ = nullptr;
    std::unique_ptr<SurfaceContext> dc_;

    friend class DirectDrawObject;
};

// Parsed flexible vertex format.
struct VertexLayout {
    bool transformed = false; // XYZRHW: already in screen pixels
    int stride = 0;
    int diffuse = -1; // byte offsets, -1 when absent
    int texture = -1;
};
bool ParseVertexFormat(DWORD fvf, VertexLayout* layout);

class Direct3DObject : public RefCounted<IDirect3D7> {
public:
    explicit Direct3DObject(DirectDrawObject* owner);
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface7* renderTarget, IDirect3DDevice7** out) override;
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD flags) override;
    HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    DirectDrawObject* Owner() const { return owner_; }

private:
    ~Direct3DObject() override;
    DirectDrawObject* owner_;
};


// Vertices after the world, view and projection transforms.
struct ClipVertex {
    double x, y, z, w;
    uint32_t diffuse;
    float u, v;
};

class Device : public RefCounted<IDirect3DDevice7> {
public:
    Device(Direct3DObject* owner, Surface* target);
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7** surface) override;
    HRESULT PreLoad(IDirectDrawSurface7* texture) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                            DWORD flags) override;

    // A surface that can be this device's render target, or the error that says why not.
    static HRESULT CheckTarget(Surface* surface);
    // Hands what the scene has recorded so far to the queue, which draws it split between the
    // worker threads.
    void Flush();

private:
    ~Device() override;
    HRESULT TargetReady() const;
    HRESULT BuildState(RasterState* state, PixelBuffer* texture, Surface** bound) const;
    HRESULT Submit(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* data, DWORD count);
    void Transform(const VertexLayout& layout, const uint8_t* data, DWORD count);
    void UpdateCombined(const VertexLayout& layout);
    ClipVertex TransformVertex(const VertexLayout& layout, const uint8_t* at) const;
    bool Culled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const;
    void EmitTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    void EmitLine(const ClipVertex& a, const ClipVertex& b);
    ScreenVertex ToScreen(const ClipVertex& v) const;
    bool ProjectAllInside(const VertexLayout& layout, const uint8_t* data, DWORD count, ScreenVertex* out) const;
    bool ProjectAllInsideOnThreads(const VertexLayout& layout, const uint8_t* data, DWORD count,
                                   ScreenVertex* out) const;
    // After something was recorded: drawn at once outside a scene, else marked pending.
    void Recorded();
    // The texture of the draw just recorded is read when the list is drawn.
    void NoteTexture();
    void Record(const PixelBuffer& target, const RasterState& state, Topology topology, const ScreenVertex* vertices,
                int count);

    Direct3DObject* owner_;
    Surface* target_;
    Surface* textures_[D3DDP_MAXTEXCOORD] = {};
    DWORD renderStates_[D3D_MAXRENDERSTATES] = {};
    DWORD stageStates_[D3DDP_MAXTEXCOORD][D3D_MAXTEXTURESTAGESTATES] = {};
    D3DMATRIX world_, view_, projection_;
    double combined_[4][4];
    bool combinedDirty_ = true;
    D3DVIEWPORT7 viewport_;
    bool inScene_ = false;
    bool screenSpace_ = false; // the vertices of the draw in progress are XYZRHW
    std::vector<ClipVertex> transformed_;
    std::vector<ScreenVertex> screen_;
    // Draws and clears of the scene, handed over at EndScene or when something needs the pixels
    // sooner; the surfaces they read and write.
    std::unique_ptr<DrawList> recorded_;
    std::vector<Surface*> used_;
    // Lists the queue has drawn, kept for their memory.
    std::mutex spareMutex_;
    std::vector<std::unique_ptr<DrawList>> spare_;
    // The store of the draw in progress and its texture, when the target has one.
    PixelStore* store_ = nullptr;
    Surface* storeTexture_ = nullptr;
};

class VertexBuffer : public RefCounted<IDirect3DVertexBuffer7> {
public:
    VertexBuffer(const D3DVERTEXBUFFERDESC& desc, const VertexLayout& layout);
    bool Allocate();
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT Lock(DWORD flags, void** data, DWORD* size) override;
    HRESULT Unlock() override;
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) override;

    bool Locked() const { return locked_; }
    const uint8_t* Data() const { return blocks_[current_].get(); }
    const VertexLayout& Layout() const { return layout_; }
    DWORD Count() const { return desc_.dwNumVertices; }

private:
    D3DVERTEXBUFFERDESC desc_;
    VertexLayout layout_;
    size_t bytes_;
    // Two blocks, so that a discarding lock hands out other memory than the last one written, as
    // a driver renames a buffer the card may still read.
    std::unique_ptr<uint8_t[]> blocks_[2];
    int current_ = 0;
    bool locked_ = false;
};

} // namespace d3d7
