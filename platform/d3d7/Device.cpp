// The software device: its states, transforms and viewport, clears, and the geometry that turns
// the program's vertices into the screen-space primitives the rasteriser draws.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/d3d7/Objects.h"
#include "platform/d3d7/Performance.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/Workers.h"

namespace d3d7 {

namespace {

// The software Direct3D 7 device keeps render and texture-stage states, three transforms and a
// viewport, and turns each draw call into screen-space vertices for the rasteriser. Submit checks
// the state through BuildState, then tries one pass that projects every vertex straight to the
// screen; the first vertex outside the clip volume sends the draw to Transform and the clipping of
// EmitTriangle and EmitLine instead. The results are recorded in a DrawList, or handed at once to
// the target's PixelStore when it has one. Within a scene the device waits as pending until
// EndScene; outside one, Flush queues the list on a worker at once and tags the target and used
// textures with the job's ticket. combinedDirty_, set by SetTransform, makes the
// world·view·projection product be recomputed only when it changed.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// D3DMATRIX holds its sixteen floats contiguously from _11 to _44, row by row, so index i lands in
// row i / 4, column i % 4.
void ToDoubles(const D3DMATRIX& m, double out[4][4]) {
    const float* f = &m._11;
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = f[i];
}

// A plain row-by-column product; out is written while a and b are still read, so it must not be
// either of them.
void Multiply(const double a[4][4], const double b[4][4], double out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
            out[i][j] = sum;
        }
}

// True only for MODULATE of the texture with the diffuse or current colour, in either argument
// order; the constructor's stage-0 colour state (MODULATE, TEXTURE, CURRENT) passes, while
// SELECTARG1 or any other operation does not.
bool Modulates(DWORD op, DWORD arg1, DWORD arg2) {
    auto vertexColour = [](DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; };
    return op == D3DTOP_MODULATE &&
           ((arg1 == D3DTA_TEXTURE && vertexColour(arg2)) || (arg2 == D3DTA_TEXTURE && vertexColour(arg1)));
}

// Only these six factors exist in the rasteriser; any other factor leaves *blend untouched and
// returns false, which BuildState reports as DDERR_UNSUPPORTED.
bool MapBlend(DWORD factor, Blend* blend) {
    switch (factor) {
    case D3DBLEND_ZERO:
        *blend = Blend::Zero;
        return true;
    case D3DBLEND_ONE:
        *blend = Blend::One;
        return true;
    case D3DBLEND_SRCALPHA:
        *blend = Blend::SrcAlpha;
        return true;
    case D3DBLEND_INVSRCALPHA:
        *blend = Blend::InvSrcAlpha;
        return true;
    case D3DBLEND_DESTALPHA:
        *blend = Blend::DestAlpha;
        return true;
    case D3DBLEND_INVDESTALPHA:
        *blend = Blend::InvDestAlpha;
        return true;
    default:
        return false;
    }
}

// Wrap and clamp only; any other mode returns false with *address untouched.
bool MapAddress(DWORD mode, Address* address) {
    if (mode == D3DTADDRESS_WRAP) *address = Address::Wrap;
    else if (mode == D3DTADDRESS_CLAMP) *address = Address::Clamp;
    else return false;
    return true;
}

// Point filtering only when asked for; every smoother filter is taken as linear.
Filter MapFilter(DWORD filter) { return filter == D3DTFG_POINT ? Filter::Point : Filter::Linear; }

// Each of the four bytes is interpolated on its own in double and rounded, e.g. 0 to 255 at t =
// 0.5 gives lround(127.5) = 128; with t in 0..1 every channel stays in 0..255, so nothing carries
// into the next byte.
uint32_t LerpColour(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Interpolates in clip space, before the divide by w; u and v are computed in double and narrowed
// back to float.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
    ClipVertex v;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    v.w = a.w + (b.w - a.w) * t;
    v.u = float(a.u + (b.u - a.u) * t);
    v.v = float(a.v + (b.v - a.v) * t);
    v.diffuse = LerpColour(a.diffuse, b.diffuse, t);
    return v;
}

// The clip volume's planes that matter to a 2D rasteriser which clips x and y itself: near
// (z ≥ 0), far (z ≤ w), and w above zero so that the divide is defined.
const int kPlanes = 3;
// A signed distance: zero or more is inside. Plane 2 puts w = 1e-6 itself outside, which keeps the
// later x / w and y / w away from a zero or negative w.
double PlaneDistance(const ClipVertex& v, int plane) {
    switch (plane) {
    case 0:
        return v.z;
    case 1:
        return v.w - v.z;
    default:
        return v.w - 1e-6;
    }
}

// A vertex exactly on a plane, at distance 0, counts as inside.
bool InsideAll(const ClipVertex& v) {
    for (int p = 0; p < kPlanes; ++p)
        if (PlaneDistance(v, p) < 0) return false;
    return true;
}

// The clipping path emits separate pairs and triples, so line strips become line lists and strips
// and fans become triangle lists; any other type also maps to triangle lists.
Topology ListOf(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return Topology::PointList;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        return Topology::LineList;
    default:
        return Topology::TriangleList;
    }
}

} // namespace

// The AddRef on the owner and the Hold on the target are balanced by Release and Drop in the
// destructor; ZENABLE starts true only when the target has a z buffer attached.
Device::Device(Direct3DObject* owner, Surface* target)
    : owner_(owner), target_(target), world_(Identity()), view_(Identity()), projection_(Identity()),
      recorded_(std::make_unique<DrawList>()) {
    owner_->AddRef();
    target_->Hold();
    // Direct3D 7's defaults.
    renderStates_[D3DRENDERSTATE_ZENABLE] = target_->ZBuffer() ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    renderStates_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    renderStates_[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    renderStates_[D3DRENDERSTATE_CLIPPING] = TRUE;
    renderStates_[D3DRENDERSTATE_LIGHTING] = TRUE;
    renderStates_[D3DRENDERSTATE_COLORVERTEX] = TRUE;
    // Stage 0 modulates texture by current colour and passes texture alpha; every later stage
    // starts disabled, each reading its own texture coordinates.
    for (DWORD stage = 0; stage < D3DDP_MAXTEXCOORD; ++stage) {
        DWORD* s = stageStates_[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESS] = s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        s[D3DTSS_MINFILTER] = D3DTFN_POINT;
        s[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
    // The viewport starts as the whole target with depths 0..1; SetRenderTarget resets it the same
    // way.
    viewport_ = D3DVIEWPORT7{0, 0, DWORD(target_->Width()), DWORD(target_->Height()), 0.0f, 1.0f};
}

Device::~Device() {
    // Queues any draws still recorded and takes the device out of the owner's pending set before
    // anything is released.
    Flush();
    WaitIdle(); // the queue's work gives its lists back to this device
    // Releases the holds SetTexture took; empty stages are skipped.
    for (Surface*& texture : textures_)
        if (texture) texture->Drop();
    target_->Drop();
    owner_->Release();
}

// Only IUnknown and IDirect3DDevice7 are answered; success adds a reference the caller must
// release, and any other id leaves *object null.
HRESULT Device::QueryInterface(REFIID iid, void** object) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirect3DDevice7) {
        AddRef();
        *object = static_cast<IDirect3DDevice7*>(this);
        return D3D_OK;
    }
    return E_NOINTERFACE;
}

// The order of the tests decides the error when several fail: a lost depth surface, for one, gives
// DDERR_INVALIDCAPS, not DDERR_SURFACELOST.
HRESULT Device::CheckTarget(Surface* surface) {
    if (!(surface->Caps().dwCaps & DDSCAPS_3DDEVICE) || surface->Depth() || !surface->HasMemory())
        return DDERR_INVALIDCAPS;
    if (surface->Format() != PixelFormat::R5G6B5 && surface->Format() != PixelFormat::X8R8G8B8)
        return DDERR_INVALIDPIXELFORMAT;
    if (surface->Lost()) return DDERR_SURFACELOST;
    return D3D_OK;
}

HRESULT Device::TargetReady() const {
    if (target_->Lost()) return DDERR_SURFACELOST;
    if (target_->Busy()) return DDERR_SURFACEBUSY;
    return D3D_OK;
}

// Nesting is refused, and inScene_ is only set once the target is neither lost nor busy.
HRESULT Device::BeginScene() {
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    HRESULT ready = TargetReady();
    if (FAILED(ready)) return ready;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    // Queues the draws the scene kept pending.
    Flush();
    return D3D_OK;
}

void Device::Flush() {
    // Taken out of the pending set first, so the owner does not flush this device again for draws
    // already queued here.
    owner_->Owner()->RemovePending(this);
    // With nothing recorded no job is queued and no surface gets a ticket; only the list of used
    // textures is reset.
    if (recorded_->Empty()) {
        used_.clear();
        return;
    }
    // A window's frame still waiting in the target's memory is taken out before it is drawn over;
    // the window system shows it while the device draws.
    PresentQueue& presentations = owner_->Owner()->Presentations();
    presentations.CopyFrom(target_);
    // The job owns the released list until it puts it back in spare_; recorded_ is refilled at
    // once so that recording can go on while the worker draws.
    DrawList* list = recorded_.release();
    {
        std::lock_guard<std::mutex> lock(spareMutex_);
        if (spare_.empty()) {
            recorded_ = std::make_unique<DrawList>();
        } else {
            recorded_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    const Ticket ticket = Enqueue([this, list] {
        list->DrawAll(nullptr);
        list->Clear();
        // The worker returns the list under spareMutex_ because Flush on the calling thread takes
        // spares from the same vector.
        std::lock_guard<std::mutex> lock(spareMutex_);
        spare_.emplace_back(list);
    });
    // The target and every texture the list reads are tagged with the job's ticket.
    target_->Used(ticket);
    for (Surface* surface : used_) surface->Used(ticket);
    used_.clear();
    presentations.FinishCopied();
}

// With a store the draw goes out at once with the bound texture and nothing is recorded, so
// neither the pending set nor Flush is touched.
void Device::Record(const PixelBuffer& target, const RasterState& state, Topology topology,
                    const ScreenVertex* vertices, int count) {
    // A device whose surfaces live on a driver hands the draw over at once: the driver queues it.
    if (store_) {
        store_->Draw(*target_, state, storeTexture_, topology, vertices, count);
        return;
    }
    recorded_->Add(target, state, topology, vertices, count);
    NoteTexture();
    Recorded();
}

// storeTexture_ is the texture Submit bound, or null when untextured; each texture is listed once
// so that Flush tags it once.
void Device::NoteTexture() {
    if (storeTexture_ && std::find(used_.begin(), used_.end(), storeTexture_) == used_.end())
        used_.push_back(storeTexture_);
}

void Device::Recorded() {
    // Within a scene the draws wait for EndScene (or for whatever needs the pixels first).
    if (inScene_) owner_->Owner()->AddPending(this);
    else Flush();
}

// Flags must be nonzero and hold only the three known bits; stencil is always refused, and the z
// buffer must exist, be found, and be neither lost nor busy before anything is cleared.
HRESULT Device::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) {
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return DDERR_INVALIDPARAMS;
    if (count > 0 && !rects) return DDERR_INVALIDPARAMS;
    if (flags & D3DCLEAR_STENCIL) return D3DERR_STENCILBUFFER_NOTPRESENT;
    Surface* zBuffer = target_->ZBuffer();
    if ((flags & D3DCLEAR_ZBUFFER) && !zBuffer) return D3DERR_ZBUFFER_NOTPRESENT;
    HRESULT ready = TargetReady();
    if (FAILED(ready)) return ready;
    if ((flags & D3DCLEAR_ZBUFFER) && zBuffer->Lost()) return DDERR_SURFACELOST;
    if ((flags & D3DCLEAR_ZBUFFER) && zBuffer->Busy()) return DDERR_SURFACEBUSY;

    // The viewport in target pixels, right and bottom exclusive.
    const D3DRECT whole{LONG(viewport_.dwX), LONG(viewport_.dwY), LONG(viewport_.dwX + viewport_.dwWidth),
                        LONG(viewport_.dwY + viewport_.dwHeight)};
    uint32_t colour = FromArgb(target_->Format(), color);
    // z is clamped to 0..1 and scaled to 16 bits: 0.5 gives lround(32767.5) = 32768, 1 gives
    // 65535.
    uint32_t depth = uint32_t(std::lround(std::clamp(double(z), 0.0, 1.0) * 65535.0));
    // A count of zero clears the whole viewport once.
    DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        // Rectangles clear only where they meet the viewport.
        const D3DRECT& r = count ? rects[i] : whole;
        LONG left = std::max(r.x1, whole.x1), top = std::max(r.y1, whole.y1);
        LONG right = std::min(r.x2, whole.x2), bottom = std::min(r.y2, whole.y2);
        // A rectangle outside the viewport, or inverted, clears nothing.
        if (left >= right || top >= bottom) continue;
        // Writes straight into the buffer on this thread; only the z buffer is filled this way, at
        // once, while colour clears are recorded or given to the store.
        auto fill = [&](const PixelBuffer& buffer, uint32_t value, int bytes) {
            for (LONG y = top; y < bottom; ++y) {
                uint8_t* row = buffer.bits + size_t(y) * size_t(buffer.pitch);
                for (LONG x = left; x < right; ++x) {
                    if (bytes == 4) std::memcpy(row + 4 * x, &value, 4);
                    else {
                        uint16_t v = uint16_t(value);
                        std::memcpy(row + 2 * x, &v, 2);
                    }
                }
            }
        };
        if (flags & D3DCLEAR_TARGET) {
            if (PixelStore* store = target_->Store()) store->Fill(*target_, RECT{left, top, right, bottom}, colour);
            else recorded_->AddFill(target_->Buffer(), left, top, right, bottom, colour);
        }
        if (flags & D3DCLEAR_ZBUFFER) fill(zBuffer->Buffer(), depth, 2);
    }
    // Called even when no rectangle met the viewport; Flush then finds an empty list and queues
    // nothing.
    Recorded();
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    if (!matrix) return DDERR_INVALIDPARAMS;
    switch (type) {
    case D3DTRANSFORMSTATE_WORLD:
        world_ = *matrix;
        break;
    case D3DTRANSFORMSTATE_VIEW:
        view_ = *matrix;
        break;
    case D3DTRANSFORMSTATE_PROJECTION:
        projection_ = *matrix;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    // Only marked here; the product is rebuilt by UpdateCombined at the next untransformed draw.
    combinedDirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    if (!matrix) return DDERR_INVALIDPARAMS;
    switch (type) {
    case D3DTRANSFORMSTATE_WORLD:
        *matrix = world_;
        return D3D_OK;
    case D3DTRANSFORMSTATE_VIEW:
        *matrix = view_;
        return D3D_OK;
    case D3DTRANSFORMSTATE_PROJECTION:
        *matrix = projection_;
        return D3D_OK;
    default:
        return DDERR_INVALIDPARAMS;
    }
}

HRESULT Device::SetViewport(D3DVIEWPORT7* viewport) {
    if (!viewport || viewport->dwWidth == 0 || viewport->dwHeight == 0) return DDERR_INVALIDPARAMS;
    // Summed in 64 bits so that a large dwX cannot wrap past the target's size, e.g. 0xFFFFFFFF +
    // 2 would be 1 in 32 bits.
    if (uint64_t(viewport->dwX) + viewport->dwWidth > uint64_t(target_->Width()) ||
        uint64_t(viewport->dwY) + viewport->dwHeight > uint64_t(target_->Height()))
        return DDERR_INVALIDPARAMS;
    // Written as a negated test so that a NaN depth, which fails every comparison, is refused too.
    if (!(viewport->dvMinZ >= 0.0f && viewport->dvMaxZ <= 1.0f && viewport->dvMinZ <= viewport->dvMaxZ))
        return DDERR_INVALIDPARAMS;
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT7* viewport) {
    if (!viewport) return DDERR_INVALIDPARAMS;
    *viewport = viewport_;
    return D3D_OK;
}

// Any value is stored unchecked; its meaning is decided by BuildState, Culled and Submit at draw
// time.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state == 0 || state >= D3D_MAXRENDERSTATES) return DDERR_INVALIDPARAMS;
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state == 0 || state >= D3D_MAXRENDERSTATES) return DDERR_INVALIDPARAMS;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    if (stage >= D3DDP_MAXTEXCOORD || state == 0 || state >= D3D_MAXTEXTURESTAGESTATES) return DDERR_INVALIDPARAMS;
    stageStates_[stage][state] = value;
    // The older state sets both directions at once.
    if (state == D3DTSS_ADDRESS) stageStates_[stage][D3DTSS_ADDRESSU] = stageStates_[stage][D3DTSS_ADDRESSV] = value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
    if (!value || stage >= D3DDP_MAXTEXCOORD || state == 0 || state >= D3D_MAXTEXTURESTAGESTATES)
        return DDERR_INVALIDPARAMS;
    *value = stageStates_[stage][state];
    return D3D_OK;
}

// A null texture unbinds the stage; anything that is not a texture surface is refused and the
// binding stays as it was.
HRESULT Device::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
    if (stage >= D3DDP_MAXTEXCOORD) return DDERR_INVALIDPARAMS;
    auto* next = dynamic_cast<Surface*>(texture);
    if (texture && (!next || !(next->Caps().dwCaps & DDSCAPS_TEXTURE))) return DDERR_INVALIDPARAMS;
    // The new texture is held before the old one is dropped, so binding the same surface again
    // never drops its last hold in between.
    if (next) next->Hold();
    if (textures_[stage]) textures_[stage]->Drop();
    textures_[stage] = next;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
    if (!texture || stage >= D3DDP_MAXTEXCOORD) return DDERR_INVALIDPARAMS;
    *texture = textures_[stage];
    // The caller gets its own reference; an empty stage returns null with none.
    if (textures_[stage]) textures_[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirectDrawSurface7* surface, DWORD) {
    auto* next = dynamic_cast<Surface*>(surface);
    if (!next) return DDERR_INVALIDPARAMS;
    // Checked before anything changes, so a refused surface leaves the old target in place.
    HRESULT usable = CheckTarget(next);
    if (FAILED(usable)) return usable;
    // Draws recorded so far are queued against the old target before it is dropped.
    Flush();
    next->Hold();
    target_->Drop();
    target_ = next;
    viewport_ = D3DVIEWPORT7{0, 0, DWORD(target_->Width()), DWORD(target_->Height()), 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirectDrawSurface7** surface) {
    if (!surface) return DDERR_INVALIDPARAMS;
    target_->AddRef();
    *surface = target_;
    return D3D_OK;
}

HRESULT Device::PreLoad(IDirectDrawSurface7* texture) {
    // Textures already live where the rasteriser reads them; there is nothing to upload.
    auto* surface = dynamic_cast<Surface*>(texture);
    if (!surface || !(surface->Caps().dwCaps & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
    return surface->Lost() ? DDERR_SURFACELOST : D3D_OK;
}

// On any failure *state is left as it was, though *texture and *boundTexture may already be
// written; s.texture points at the caller's PixelBuffer, which must outlive every read of the
// state.
HRESULT Device::BuildState(RasterState* state, PixelBuffer* texture, Surface** boundTexture) const {
    RasterState s;
    // The clip rectangle is the viewport, right and bottom exclusive.
    s.clipLeft = int(viewport_.dwX);
    s.clipTop = int(viewport_.dwY);
    s.clipRight = int(viewport_.dwX + viewport_.dwWidth);
    s.clipBottom = int(viewport_.dwY + viewport_.dwHeight);

    const DWORD* stage = stageStates_[0];
    // Only stage 0 is read; a disabled colour operation leaves the draw untextured even with a
    // texture bound.
    Surface* bound = stage[D3DTSS_COLOROP] == D3DTOP_DISABLE ? nullptr : textures_[0];
    // Without a texture the stage passes the diffuse colour whatever its operations say; with
    // one, the only combination this device has is texture times diffuse, colour and alpha.
    if (bound) {
        if (bound->Lost()) return DDERR_SURFACELOST;
        if (bound->Busy()) return DDERR_SURFACEBUSY;
        if (!Modulates(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2]))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (!Modulates(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2]))
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
        *texture = bound->Buffer();
        s.texture = texture;
        *boundTexture = bound;
        // The mip filter is never read; MapFilter takes any filter other than point as linear.
        s.magFilter = MapFilter(stage[D3DTSS_MAGFILTER]);
        s.minFilter = MapFilter(stage[D3DTSS_MINFILTER]);
        if (!MapAddress(stage[D3DTSS_ADDRESSU], &s.addressU) || !MapAddress(stage[D3DTSS_ADDRESSV], &s.addressV))
            return DDERR_UNSUPPORTED;
    }
    // Blending is on for any nonzero ALPHABLENDENABLE, and then both factors must map or the draw
    // is refused.
    s.blend = renderStates_[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    if (s.blend && (!MapBlend(renderStates_[D3DRENDERSTATE_SRCBLEND], &s.source) ||
                    !MapBlend(renderStates_[D3DRENDERSTATE_DESTBLEND], &s.destination)))
        return DDERR_UNSUPPORTED;
    *state = s;
    return D3D_OK;
}

void Device::UpdateCombined(const VertexLayout& layout) {
    // Pretransformed draws leave the flag set, so the next untransformed draw still rebuilds the
    // product; in the row-vector order used by TransformVertex, world applies first, then view,
    // then projection.
    if (combinedDirty_ && !layout.transformed) {
        double w[4][4], v[4][4], p[4][4], wv[4][4];
        ToDoubles(world_, w);
        ToDoubles(view_, v);
        ToDoubles(projection_, p);
        Multiply(w, v, wv);
        Multiply(wv, p, combined_);
        combinedDirty_ = false;
    }
}

inline ClipVertex Device::TransformVertex(const VertexLayout& layout, const uint8_t* at) const {
    float position[4] = {0, 0, 0, 1};
    // Pretransformed vertices carry four floats, the fourth being the reciprocal w, which is read
    // but not kept; untransformed ones carry three, and w stays 1.
    std::memcpy(position, at, layout.transformed ? 16 : 12);
    ClipVertex out;
    if (layout.transformed) {
        // Already screen pixels: kept as they are, with w = 1 so that nothing divides them.
        out.x = position[0];
        out.y = position[1];
        out.z = position[2];
        out.w = 1.0;
    } else {
        const double (*m)[4] = combined_;
        double x = position[0], y = position[1], z = position[2];
        out.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        out.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        out.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
        out.w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    }
    // A layout without a colour is opaque white, and one without texture coordinates reads (0, 0).
    out.diffuse = 0xFFFFFFFF;
    if (layout.diffuse >= 0) std::memcpy(&out.diffuse, at + layout.diffuse, 4);
    out.u = out.v = 0.0f;
    if (layout.texture >= 0) {
        std::memcpy(&out.u, at + layout.texture, 4);
        std::memcpy(&out.v, at + layout.texture + 4, 4);
    }
    return out;
}

void Device::Transform(const VertexLayout& layout, const uint8_t* data, DWORD count) {
    UpdateCombined(layout);
    // The vector keeps its capacity across draws, so only a larger draw than before allocates.
    transformed_.resize(count);
    for (DWORD i = 0; i < count; ++i)
        transformed_[i] = TransformVertex(layout, data + size_t(i) * size_t(layout.stride));
}

// Only x, y, colour and texture coordinates are carried to the screen vertex. For a viewport of 0,
// 0, 640, 480, clip (0, 0) lands at (320, 240) and (-1, 1) at (0, 0).
ScreenVertex Device::ToScreen(const ClipVertex& v) const {
    ScreenVertex s;
    if (screenSpace_) {
        s.x = float(v.x);
        s.y = float(v.y);
    } else {
        // The viewport mapping: x from -1..1 to X..X+Width, y from 1..-1 to Y..Y+Height.
        double halfWidth = viewport_.dwWidth * 0.5, halfHeight = viewport_.dwHeight * 0.5;
        // Dividing by a w of exactly one changes nothing; a 2D camera's w always is.
        const double x = v.w == 1.0 ? v.x : v.x / v.w, y = v.w == 1.0 ? v.y : v.y / v.w;
        s.x = float(viewport_.dwX + (x + 1.0) * halfWidth);
        s.y = float(viewport_.dwY + (1.0 - y) * halfHeight);
    }
    s.diffuse = v.diffuse;
    s.u = v.u;
    s.v = v.v;
    return s;
}

// The common case of untransformed vertices in one pass, with exactly the arithmetic of
// TransformVertex, InsideAll and ToScreen, the matrix and viewport read once: false at the first
// vertex outside the clip volume. The lanes pair (cx, cy) and (cz, cw); each sums its products in
// TransformVertex's order (x, y, z, then the translation), so every value rounds as it does there.
bool Device::ProjectAllInside(const VertexLayout& layout, const uint8_t* data, DWORD count,
                              ScreenVertex* out) const {
    const double (*m)[4] = combined_;
    const __m128d row0xy = _mm_setr_pd(m[0][0], m[0][1]), row0zw = _mm_setr_pd(m[0][2], m[0][3]);
    const __m128d row1xy = _mm_setr_pd(m[1][0], m[1][1]), row1zw = _mm_setr_pd(m[1][2], m[1][3]);
    const __m128d row2xy = _mm_setr_pd(m[2][0], m[2][1]), row2zw = _mm_setr_pd(m[2][2], m[2][3]);
    const __m128d row3xy = _mm_setr_pd(m[3][0], m[3][1]), row3zw = _mm_setr_pd(m[3][2], m[3][3]);
    // half and corner pair each lane's viewport scale and offset, x in the low lane, y in the high
    // one.
    const __m128d half = _mm_setr_pd(viewport_.dwWidth * 0.5, viewport_.dwHeight * 0.5);
    const __m128d corner = _mm_setr_pd(double(viewport_.dwX), double(viewport_.dwY));
    // Xor with -0.0 flips only the sign of the y lane, giving (px, -py).
    const __m128d one = _mm_set1_pd(1.0), negateY = _mm_setr_pd(0.0, -0.0);
    const size_t stride = size_t(layout.stride);
    const int diffuse = layout.diffuse, texture = layout.texture;
    for (DWORD i = 0; i < count; ++i, data += stride) {
        float px, py, pz;
        // Only three position floats are read; Submit calls this only for untransformed layouts.
        std::memcpy(&px, data, 4), std::memcpy(&py, data + 4, 4), std::memcpy(&pz, data + 8, 4);
        const __m128d x = _mm_set1_pd(px), y = _mm_set1_pd(py), z = _mm_set1_pd(pz);
        const __m128d xy = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, row0xy), _mm_mul_pd(y, row1xy)), _mm_mul_pd(z, row2xy)), row3xy);
        const __m128d zw = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, row0zw), _mm_mul_pd(y, row1zw)), _mm_mul_pd(z, row2zw)), row3zw);
        const double cz = _mm_cvtsd_f64(zw), cw = _mm_cvtsd_f64(_mm_unpackhi_pd(zw, zw));
        // On false, the vertices before i are already written; the caller throws them away and
        // starts over on the general path.
        if (cz < 0 || cw - cz < 0 || cw - 1e-6 < 0) return false; // InsideAll's planes
        const __m128d p = cw == 1.0 ? xy : _mm_div_pd(xy, _mm_set1_pd(cw));
        // (left + (px + 1) · halfWidth, top + (1 - py) · halfHeight); 1 - py is 1 + (-py) exactly.
        const __m128d screen = _mm_add_pd(corner, _mm_mul_pd(_mm_add_pd(_mm_xor_pd(p, negateY), one), half));
        ScreenVertex& s = out[i];
        // Both lanes are narrowed to float and stored as one pair, which needs x and y adjacent in
        // ScreenVertex.
        _mm_storel_pi(reinterpret_cast<__m64*>(&s.x), _mm_cvtpd_ps(screen));
        s.diffuse = 0xFFFFFFFF;
        if (diffuse >= 0) std::memcpy(&s.diffuse, data + diffuse, 4);
        s.u = s.v = 0.0f;
        if (texture >= 0) {
            std::memcpy(&s.u, data + texture, 4);
            std::memcpy(&s.v, data + texture + 4, 4);
        }
    }
    return true;
}

// A long draw is projected on every thread, each taking a run of vertices of its own.
bool Device::ProjectAllInsideOnThreads(const VertexLayout& layout, const uint8_t* data, DWORD count,
                                       ScreenVertex* out) const {
    constexpr DWORD RunVertices = 4096; // the fewest a thread is woken for
    // With frames queued the workers are drawing the frame before: this thread projects alone.
    const int threads = QueuedFrames() > 0 ? 1 : WorkerThreads();
    // Example: 10000 vertices and 8 threads give min(8, ceil(10000 / 4096)) = 3 runs.
    const int runs = int(std::min<DWORD>(DWORD(threads), (count + RunVertices - 1) / RunVertices));
    if (runs <= 1) return ProjectAllInside(layout, data, count, out);
    std::atomic<bool> inside{true};
    RunJobs(runs, [&](int run) {
        // The runs split the range evenly, in 64 bits so that count · run cannot overflow: for
        // 10000 vertices and 3 runs, 0..3333, 3333..6666 and 6666..10000, each writing a disjoint
        // part of out.
        const DWORD first = DWORD(uint64_t(count) * unsigned(run) / unsigned(runs));
        const DWORD last = DWORD(uint64_t(count) * unsigned(run + 1) / unsigned(runs));
        // A run that meets an outside vertex only clears the flag; the others still run to their
        // end, and the caller keeps none of the output.
        if (!ProjectAllInside(layout, data + size_t(first) * size_t(layout.stride), last - first, out + first))
            inside.store(false);
    });
    return inside.load();
}

bool Device::Culled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const {
    DWORD mode = renderStates_[D3DRENDERSTATE_CULLMODE];
    // NONE, or any value other than CW and CCW, culls nothing.
    if (mode != D3DCULL_CW && mode != D3DCULL_CCW) return false;
    // Positive: clockwise as seen on the screen, y running down.
    double area = double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
    // Example: a (0, 0), b (1, 0), c (0, 1) gives area 1, clockwise on screen; the default CCW
    // culls negative areas and keeps this one.
    return mode == D3DCULL_CW ? area > 0 : area < 0;
}

void Device::EmitTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    // Each plane adds at most one vertex to a convex polygon, so 3 + kPlanes slots suffice;
    // clipping alternates between the two arrays.
    ClipVertex polygon[2][3 + kPlanes];
    int count = 3;
    polygon[0][0] = a, polygon[0][1] = b, polygon[0][2] = c;
    int current = 0;
    if (!screenSpace_) {
        // A polygon wholly outside one plane drops to zero vertices and the later planes are
        // skipped; screen-space triangles are not clipped at all.
        for (int plane = 0; plane < kPlanes && count > 0; ++plane) {
            const ClipVertex* in = polygon[current];
            ClipVertex* out = polygon[1 - current];
            int kept = 0;
            for (int i = 0; i < count; ++i) {
                const ClipVertex& p = in[i];
                const ClipVertex& q = in[(i + 1) % count];
                double dp = PlaneDistance(p, plane), dq = PlaneDistance(q, plane);
                if (dp >= 0) out[kept++] = p;
                // The edge crosses the plane at t = dp / (dp - dq): dp = 2 and dq = -1 give t =
                // 2/3 from p toward q.
                if ((dp >= 0) != (dq >= 0)) out[kept++] = Lerp(p, q, dp / (dp - dq));
            }
            count = kept;
            current = 1 - current;
        }
    }
    // The clipped polygon is split into a fan from its first vertex, and each triangle is culled
    // on its own.
    for (int i = 1; i + 1 < count; ++i) {
        ScreenVertex s0 = ToScreen(polygon[current][0]);
        ScreenVertex s1 = ToScreen(polygon[current][i]);
        ScreenVertex s2 = ToScreen(polygon[current][i + 1]);
        if (Culled(s0, s1, s2)) continue;
        screen_.push_back(s0);
        screen_.push_back(s1);
        screen_.push_back(s2);
    }
}

void Device::EmitLine(const ClipVertex& a, const ClipVertex& b) {
    ClipVertex p = a, q = b;
    if (!screenSpace_) {
        for (int plane = 0; plane < kPlanes; ++plane) {
            double dp = PlaneDistance(p, plane), dq = PlaneDistance(q, plane);
            // Both ends outside one plane drop the line; otherwise the outside end moves to the
            // crossing, and later planes test the moved end.
            if (dp < 0 && dq < 0) return;
            if (dp < 0) p = Lerp(p, q, dp / (dp - dq));
            else if (dq < 0) q = Lerp(p, q, dp / (dp - dq));
        }
    }
    screen_.push_back(ToScreen(p));
    screen_.push_back(ToScreen(q));
}

HRESULT Device::Submit(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* data, DWORD count) {
    // Relies on the primitive types running in order from POINTLIST to TRIANGLEFAN.
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return DDERR_INVALIDPARAMS;
    HRESULT ready = TargetReady();
    if (FAILED(ready)) return ready;
    RasterState state;
    PixelBuffer texture;
    Surface* bound = nullptr;
    HRESULT built = BuildState(&state, &texture, &bound);
    if (FAILED(built)) return built;
    // Set on every draw, since the target or bound texture may have changed since the last one.
    store_ = target_->Store();
    storeTexture_ = bound;

    screenSpace_ = layout.transformed;
    PixelBuffer target = target_->Buffer();
    DWORD cull = renderStates_[D3DRENDERSTATE_CULLMODE];
    bool culling = cull == D3DCULL_CW || cull == D3DCULL_CCW;
    // Line strips and fans always take the general path below, as do any triangles while culling
    // is on.
    if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST ||
        (!culling && (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP))) {
        // The common case: every vertex in the volume and no winding to test; the rasteriser
        // takes the primitives as they come. One pass straight to screen vertices; the first
        // vertex outside the volume sends the draw the general way below.
        UpdateCombined(layout);
        screen_.resize(count);
        bool allInside = true;
        // Screen-space vertices are never tested against the volume, so allInside stays true for
        // them.
        if (screenSpace_) {
            for (DWORD i = 0; i < count; ++i)
                screen_[i] = ToScreen(TransformVertex(layout, data + size_t(i) * size_t(layout.stride)));
        } else {
            allInside = ProjectAllInsideOnThreads(layout, data, count, screen_.data());
        }
        if (allInside) {
            Topology topology = type == D3DPT_TRIANGLESTRIP ? Topology::TriangleStrip : ListOf(type);
            if (store_) {
                Record(target, state, topology, screen_.data(), int(screen_.size()));
            } else {
                recorded_->Add(target, state, topology, screen_);
                NoteTexture();
                Recorded();
            }
            return D3D_OK;
        }
    }
    // The general path starts over from the input; whatever the first pass wrote into screen_ is
    // cleared.
    Transform(layout, data, count);
    const std::vector<ClipVertex>& v = transformed_;
    screen_.clear();
    switch (type) {
    case D3DPT_POINTLIST:
        for (const ClipVertex& c : v)
            if (screenSpace_ || InsideAll(c)) screen_.push_back(ToScreen(c));
        break;
    case D3DPT_LINELIST:
        // An odd last vertex of a line list is ignored, as are one or two left over in a triangle
        // list.
        for (DWORD i = 0; i + 1 < count; i += 2) EmitLine(v[i], v[i + 1]);
        break;
    case D3DPT_LINESTRIP:
        for (DWORD i = 0; i + 1 < count; ++i) EmitLine(v[i], v[i + 1]);
        break;
    case D3DPT_TRIANGLELIST:
        for (DWORD i = 0; i + 2 < count; i += 3) EmitTriangle(v[i], v[i + 1], v[i + 2]);
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every other triangle of a strip is taken in reverse, so that all keep one winding.
        for (DWORD i = 0; i + 2 < count; ++i) {
            // Odd triangles swap their first two vertices so that a strip keeps one winding
            // through Culled.
            if (i % 2 == 0) EmitTriangle(v[i], v[i + 1], v[i + 2]);
            else EmitTriangle(v[i + 1], v[i], v[i + 2]);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (DWORD i = 1; i + 1 < count; ++i) EmitTriangle(v[0], v[i], v[i + 1]);
        break;
    default: // refused above
        break;
    }
    // With every primitive clipped or culled away, Recorded still runs, so the device is pending
    // or flushed exactly as after any draw.
    if (!screen_.empty()) Record(target, state, ListOf(type), screen_.data(), int(screen_.size()));
    else Recorded();
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD) {
    // The last argument, the draw flags, is never read.
    if (!vertices || count > D3DMAXNUMVERTICES) return DDERR_INVALIDPARAMS;
    VertexLayout layout;
    if (!ParseVertexFormat(fvf, &layout)) return D3DERR_INVALIDVERTEXFORMAT;
    return Submit(type, layout, static_cast<const uint8_t*>(vertices), count);
}

HRESULT Device::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                                DWORD) {
    auto* vb = dynamic_cast<VertexBuffer*>(buffer);
    if (!vb) return DDERR_INVALIDPARAMS;
    if (vb->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
    // Summed in 64 bits so that a large start cannot wrap into a range that seems to fit the
    // buffer.
    if (uint64_t(start) + count > vb->Count()) return DDERR_INVALIDPARAMS;
    return Submit(type, vb->Layout(), vb->Data() + size_t(start) * size_t(vb->Layout().stride), count);
}

} // namespace d3d7
