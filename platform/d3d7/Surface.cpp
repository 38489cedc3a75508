/*
 * Implements the DirectDraw surface: pixel memory in 16-byte-aligned rows, locking, device
 * contexts, fills, blits, flipping, and loss and restore. Draws can still be pending on other
 * threads, so most entry points first call FlushDevices or Settle, which lets work touching this
 * memory finish before the calling thread reads or writes it. When Store() returns a PixelStore,
 * the picture lives there too. ReadBack copies it into memory before the CPU reads it, WrittenBack
 * pushes CPU writes back, and Show presents it. A primary with a back buffer forms a flip chain:
 * Flip swaps the two buffers' memory and lastUse_, and Release ties the back buffer's life to its
 * primary's.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d7/Objects.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/shared/Windows.h"

namespace d3d7 {

namespace {

// Accepts the native struct size and DDSURFACEDESC2_SIZE32, so callers built with either layout
// pass. GetSurfaceDesc and Lock reject any other dwSize.
bool DescSizeOk(DWORD size) { return size == sizeof(DDSURFACEDESC2) || size == DDSURFACEDESC2_SIZE32; }

// Empty rectangles (left == right) pass; only inverted ones fail.
bool ValidRect(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

// Right and bottom are exclusive bounds, so {0, 0, width, height} counts as inside.
bool Inside(const RECT& r, int width, int height) {
    return ValidRect(r) && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Rows are kept 16-byte aligned for the rasteriser's vector loops.
int PitchFor(int width, int bytesPerPixel) { return (width * bytesPerPixel + 15) & ~15; }
// Allocation and free must pass the same alignment. With PitchFor, a row of 3 two-byte pixels (6
// bytes) rounds up to a pitch of 16, so every row starts on a 16-byte boundary.
const std::align_val_t kRowAlignment{16};

} // namespace

// Records the owner's mode serial so Restore can refuse a primary after a mode change. It holds a
// reference on the owner for the surface's whole life; the destructor releases that reference
// last. No memory is allocated here. Surfaces that never call Allocate keep memory_ null, and Blt
// treats such a primary as the screen.
Surface::Surface(DirectDrawObject* owner, SurfaceKind kind, const DDSCAPS2& caps, int width, int height,
                 PixelFormat format, bool depth)
    : owner_(owner), kind_(kind), caps_(caps), width_(width), height_(height), format_(format), depth_(depth),
      modeSerial_(owner->ModeSerial()) {
    owner_->AddRef();
    owner_->Register(this);
}

bool Surface::Allocate() {
    // Depth surfaces take 2 bytes per pixel, the 16-bit Z format that GetPixelFormat reports.
    // Example: width 101 at 4 bytes is 404 bytes, so the pitch is 416.
    pitch_ = PitchFor(width_, depth_ ? 2 : BytesPerPixel(format_));
    size_t size = size_t(pitch_) * size_t(height_);
    memory_ = static_cast<uint8_t*>(::operator new(size, kRowAlignment, std::nothrow));
    // On failure memory_ stays null and the caller gets false; on success the surface starts
    // zeroed.
    if (!memory_) return false;
    std::memset(memory_, 0, size);
    return true;
}

Surface::~Surface() {
    // Pending work is flushed before anything is torn down, and the DC goes before the memory it
    // draws into.
    owner_->FlushPending();
    dc_.reset();
    if (PixelStore* store = Store()) store->Forget(*this);
    if (backBuffer_) {
        // The flip chain goes with its primary; only the device's references keep the back
        // buffer alive beyond it.
        Surface* back = backBuffer_;
        // With chainFront_ cleared, Release no longer refuses. Setting refs_ to holds_ + 1 makes
        // this one Release leave holds_ references: with holds_ 0 the back buffer goes now, with 2
        // it lasts until those two are released.
        back->chainFront_ = nullptr;
        back->refs_ = back->holds_ + 1;
        back->Release();
    }
    if (zBuffer_) zBuffer_->Release();
    if (clipper_) clipper_->Release();
    ::operator delete(memory_, kRowAlignment);
    // The owner is told and released last, because every step above still uses owner_.
    owner_->PrimaryGone(this);
    owner_->Unregister(this);
    owner_->Release();
}

ULONG Surface::Release() {
    // The application's references on a chain's back buffer do not end it while its primary
    // lives; the chain's own reference keeps it.
    if (chainFront_ && refs_ - holds_ <= 1) return refs_;
    return RefCounted<IDirectDrawSurface7>::Release();
}

HRESULT Surface::QueryInterface(REFIID iid, void** object) {
    // Only IUnknown and IDirectDrawSurface7 are answered; any other iid leaves *object null.
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface7) {
        AddRef();
        *object = static_cast<IDirectDrawSurface7*>(this);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface7* other) {
    auto* z = dynamic_cast<Surface*>(other);
    if (!z) return DDERR_INVALIDPARAMS;
    // Only a depth surface of exactly this size attaches, only to a non-depth surface, and only
    // one at a time. The reference taken below is dropped by DeleteAttachedSurface or by the
    // destructor.
    if (!z->depth_ || depth_ || z->width_ != width_ || z->height_ != height_) return DDERR_CANNOTATTACHSURFACE;
    if (zBuffer_) return DDERR_SURFACEALREADYATTACHED;
    z->AddRef();
    zBuffer_ = z;
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* other) {
    if (flags != 0) return DDERR_INVALIDPARAMS;
    // A null other detaches whatever Z buffer is attached; a non-null one must be that buffer.
    if (!zBuffer_ || (other && other != static_cast<IDirectDrawSurface7*>(zBuffer_))) return DDERR_SURFACENOTATTACHED;
    Surface* z = zBuffer_;
    zBuffer_ = nullptr;
    z->Release();
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // The back buffer is tried before the Z buffer. A candidate matches when its caps contain
    // every requested bit in both words, so extra bits on the surface do not prevent a match.
    for (Surface* candidate : {backBuffer_, zBuffer_}) {
        if (!candidate) continue;
        const DDSCAPS2& have = candidate->caps_;
        if ((have.dwCaps & caps->dwCaps) == caps->dwCaps && (have.dwCaps2 & caps->dwCaps2) == caps->dwCaps2) {
            candidate->AddRef();
            *out = candidate;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::GetCaps(DDSCAPS2* caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = caps_;
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = clipper_;
    if (!clipper_) return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    auto* next = dynamic_cast<Clipper*>(clipper);
    if (clipper && !next) return DDERR_INVALIDPARAMS;
    // A null clipper detaches. The new one is referenced before the old is released, so setting
    // the same clipper again never drops its last reference in between.
    if (next) next->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = next;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = depth_ ? DescribeZ16() : DescribeFormat(format_);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!desc || !DescSizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width_);
    desc->dwHeight = DWORD(height_);
    if (memory_) {
        desc->dwFlags |= DDSD_PITCH;
        desc->lPitch = pitch_;
    }
    if (backBuffer_) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    desc->ddpfPixelFormat = depth_ ? DescribeZ16() : DescribeFormat(format_);
    desc->ddsCaps = caps_;
    return DD_OK;
}

HRESULT Surface::IsLost() { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
    owner_->FlushPending();
    // Back buffers refuse Restore. The primary restores the pair below: both are unlost and
    // zeroed, and the store is reset for each.
    if (kind_ == SurfaceKind::BackBuffer) return DDERR_IMPLICITLYCREATED;
    if (!lost_) return DD_OK;
    if (owner_->DisplayAway()) return DDERR_NOEXCLUSIVEMODE;
    if ((kind_ == SurfaceKind::Primary) && modeSerial_ != owner_->ModeSerial()) return DDERR_WRONGMODE;
    // The memory comes back; what it held does not.
    for (Surface* s : {this, backBuffer_}) {
        if (!s) continue;
        s->lost_ = false;
        if (s->memory_) std::memset(s->memory_, 0, size_t(s->pitch_) * size_t(s->height_));
        if (PixelStore* store = s->Store()) store->Reset(*s);
    }
    return DD_OK;
}

// Settle runs first so pending draws into the memory finish. Only one lock or DC can be open at a
// time. Example: pitch 416, 4 bytes per pixel, area top 2, left 3 gives lpSurface = memory_ +
// 2*416 + 3*4 = memory_ + 844.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE) {
    if (!desc || !DescSizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    Settle();
    if (lost_) return DDERR_SURFACELOST;
    if (!memory_) return DDERR_CANTLOCKSURFACE;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    RECT area{0, 0, width_, height_};
    if (rect) {
        if (!Inside(*rect, width_, height_)) return DDERR_INVALIDRECT;
        area = *rect;
    }
    // A lock that only writes is handed the memory as it stands, without reading the picture back.
    if (PixelStore* store = Store(); store && !(flags & DDLOCK_WRITEONLY)) store->ReadBack(*this, area);
    lockArea_ = area;
    lockFlags_ = flags;
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    int bytes = depth_ ? 2 : BytesPerPixel(format_);
    desc->lpSurface = memory_ + size_t(area.top) * size_t(pitch_) + size_t(area.left) * size_t(bytes);
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(RECT*) {
    // The rectangle argument is ignored; the area and flags kept by Lock decide what is written
    // back. A read-only lock skips WrittenBack because the memory did not change.
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    if (PixelStore* store = Store(); store && !(lockFlags_ & DDLOCK_READONLY)) store->WrittenBack(*this, lockArea_);
    // What was written into a visible front buffer shows at once.
    if (kind_ == SurfaceKind::Primary) PresentIfVisible(nullptr);
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    Settle();
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    if (dc_) return DDERR_DCALREADYCREATED;
    if (locked_) return DDERR_SURFACEBUSY;
    // A DC covers the whole surface, so the whole picture is read back below; depth surfaces
    // cannot have one.
    if (!memory_ || depth_) return DDERR_CANTCREATEDC;
    if (PixelStore* store = Store()) store->ReadBack(*this, RECT{0, 0, width_, height_});
    dc_ = OpenSurfaceContext(*this);
    if (!dc_) return DDERR_CANTCREATEDC;
    *dc = dc_->Handle();
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    // The handle must be the one GetDC gave out.
    if (!dc_ || dc != dc_->Handle()) return DDERR_NODC;
    dc_.reset();
    return DD_OK;
}

HWND Surface::PresentationWindow() const {
    // The clipper's window wins over the cooperative-level window. A handle that is no longer a
    // window yields null, and callers then skip presenting.
    HWND window = clipper_ ? clipper_->Window() : nullptr;
    if (!window) window = owner_->Window();
    return IsWindow(window) ? window : nullptr;
}

HRESULT Surface::PresentIfVisible(const RECT* area) {
    // Only a primary with memory presents here; a memoryless primary presents through Blt instead.
    // The source rectangle's own corner is the destination, so pixels keep their coordinates in
    // the client area.
    if (kind_ != SurfaceKind::Primary || !memory_) return DD_OK;
    HWND window = PresentationWindow();
    if (!window) return DD_OK;
    RECT whole{0, 0, width_, height_};
    const RECT& source = area ? *area : whole;
    if (PixelStore* store = Store()) store->Show(window, *this, source, source.left, source.top);
    else Present(window, Buffer(), source, source.left, source.top);
    return DD_OK;
}

HRESULT Surface::Fill(const RECT& rect, DWORD value) {
    if (PixelStore* store = Store()) {
        store->Fill(*this, rect, value);
        return DD_OK;
    }
    // The caller must pass a rectangle already clipped to the surface, as Blt does. 4-byte formats
    // get the full 32-bit value and all others its low 16 bits. memcpy per pixel writes without
    // needing aligned stores.
    int bytes = depth_ ? 2 : BytesPerPixel(format_);
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = memory_ + size_t(y) * size_t(pitch_) + size_t(rect.left) * size_t(bytes);
        int count = rect.right - rect.left;
        if (bytes == 4) {
            uint32_t v = value;
            for (int x = 0; x < count; ++x) std::memcpy(row + 4 * x, &v, 4);
        } else {
            uint16_t v = uint16_t(value);
            for (int x = 0; x < count; ++x) std::memcpy(row + 2 * x, &v, 2);
        }
    }
    return DD_OK;
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface7* sourceInterface, RECT* sourceRect, DWORD flags,
                     DDBLTFX* fx) {
    const DWORD known = DDBLT_ASYNC | DDBLT_WAIT | DDBLT_DONOTWAIT | DDBLT_COLORFILL | DDBLT_DEPTHFILL;
    // Unknown flags are rejected before any flushing or other work.
    if (flags & ~known) return DDERR_UNSUPPORTED;
    owner_->FlushDevices();
    if (lost_) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    if (destRect && !ValidRect(*destRect)) return DDERR_INVALIDRECT;

    // A windowed primary stands for the screen: its rectangles are in screen coordinates and
    // land in the window of its clipper (or of the cooperative level).
    bool toWindow = kind_ == SurfaceKind::Primary && !memory_;
    RECT dest = destRect ? *destRect : RECT{0, 0, width_, height_};

    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
        bool depthFill = (flags & DDBLT_DEPTHFILL) != 0;
        // A depth fill needs a depth surface and a colour fill a non-depth one. Both flags
        // together, a source surface, or a DDBLTFX of the wrong size are rejected.
        if (!fx || (fx->dwSize != sizeof(DDBLTFX)) || sourceInterface || depthFill != depth_ ||
            (flags & DDBLT_COLORFILL && depthFill))
            return DDERR_INVALIDPARAMS;
        if (toWindow) {
            HWND window = PresentationWindow();
            if (!window) return DD_OK;
            POINT corner{dest.left, dest.top};
            // Converts the screen-space corner to client space and keeps the size. Example: client
            // origin at screen (100, 50) turns dest {110, 60, 210, 160} into {10, 10, 110, 110}.
            ScreenToClient(window, &corner);
            RECT client{corner.x, corner.y, corner.x + (dest.right - dest.left), corner.y + (dest.bottom - dest.top)};
            owner_->Presentations().ShowAllBut(0); // the frames before it show first
            if (PixelStore* store = Store()) store->ShowFill(window, client, ToArgb(format_, fx->dwFillColor));
            else PresentFill(window, client, ToArgb(format_, fx->dwFillColor));
            return DD_OK;
        }
        // Parts outside the surface are dropped; a fill that clips to nothing still succeeds.
        RECT clipped{std::max<LONG>(dest.left, 0), std::max<LONG>(dest.top, 0), std::min<LONG>(dest.right, width_),
                     std::min<LONG>(dest.bottom, height_)};
        if (clipped.left < clipped.right && clipped.top < clipped.bottom) {
            Settle();
            Fill(clipped, depthFill ? fx->dwFillDepth : fx->dwFillColor);
            PresentIfVisible(&clipped);
        }
        return DD_OK;
    }

    auto* source = dynamic_cast<Surface*>(sourceInterface);
    // Neither end may be a depth surface, and the source needs its own memory.
    if (!source || source->depth_ || depth_) return DDERR_INVALIDPARAMS;
    if (source->lost_) return DDERR_SURFACELOST;
    if (source->Busy()) return DDERR_SURFACEBUSY;
    if (!source->memory_) return DDERR_UNSUPPORTED;
    RECT from = sourceRect ? *sourceRect : RECT{0, 0, source->width_, source->height_};
    if (!Inside(from, source->width_, source->height_)) return DDERR_INVALIDRECT;
    // Zero-sized rectangles succeed without copying, which also keeps the scale divisions below
    // from dividing by zero.
    if (from.left == from.right || from.top == from.bottom || dest.left == dest.right || dest.top == dest.bottom)
        return DD_OK;

    if (toWindow) {
        // Copies to the screen cannot scale; source and destination sizes must match.
        if (dest.right - dest.left != from.right - from.left || dest.bottom - dest.top != from.bottom - from.top)
            return DDERR_UNSUPPORTED;
        HWND window = PresentationWindow();
        if (!window) return DD_OK;
        POINT corner{dest.left, dest.top};
        ScreenToClient(window, &corner);
        if (PixelStore* store = source->Store()) store->Show(window, *source, from, corner.x, corner.y);
        else owner_->Presentations().AddFrom(source, window, source->Buffer(), from, corner.x, corner.y, source->lastUse_);
        return DD_OK;
    }

    // Clip the destination to this surface, taking the matching part of the source along.
    double scaleX = double(from.right - from.left) / double(dest.right - dest.left);
    double scaleY = double(from.bottom - from.top) / double(dest.bottom - dest.top);
    // The scales map destination pixels back to the unclipped rectangles. Example: from is 64 wide
    // and dest is 128 wide, so scaleX is 0.5 and dest.left + 10 reads from.left + 5. Clipping
    // therefore keeps the matching source pixels.
    RECT clipped{std::max<LONG>(dest.left, 0), std::max<LONG>(dest.top, 0), std::min<LONG>(dest.right, width_),
                 std::min<LONG>(dest.bottom, height_)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return DD_OK;
    // The copy reads the source and writes this surface on this thread: the draws handed over
    // that touch either end first.
    source->Settle();
    Settle();

    PixelStore* store = Store();
    if (store && source != this && source->Store() == store) {
        store->Copy(*this, dest, *source, from);
        PresentIfVisible(&clipped);
        return DD_OK;
    }
    // Otherwise the copy is done in memory (within one surface, or between devices), the
    // pictures read back first and the target's written after.
    if (PixelStore* other = source->Store()) other->ReadBack(*source, RECT{0, 0, source->width_, source->height_});
    if (store) store->ReadBack(*this, RECT{0, 0, width_, height_});
    PixelBuffer to = Buffer();
    PixelBuffer in = source->Buffer();
    int inBytes = BytesPerPixel(in.format), toBytes = BytesPerPixel(to.format);
    // Only unscaled copies between identical formats go row by row through memcpy; anything else
    // converts per pixel through ARGB.
    bool plainCopy = scaleX == 1.0 && scaleY == 1.0 && in.format == to.format;
    // Overlapping copies within one surface read a copy of the source rows.
    std::vector<uint8_t> copy;
    const uint8_t* inBits = in.bits;
    int inPitch = in.pitch;
    // Copying within one surface snapshots the whole surface, so overlapping rows are read as they
    // were before the copy.
    if (source == this) {
        copy.assign(in.bits, in.bits + size_t(in.pitch) * size_t(in.height));
        inBits = copy.data();
    }
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        // Source coordinates are truncated. With scaleY 2.0, destination rows 0, 1, 2 read source
        // rows from.top + 0, 2, 4.
        int sy = from.top + int((y - dest.top) * scaleY);
        uint8_t* out = to.bits + size_t(y) * size_t(to.pitch);
        const uint8_t* row = inBits + size_t(sy) * size_t(inPitch);
        if (plainCopy) {
            int sx = from.left + (clipped.left - dest.left);
            std::memcpy(out + size_t(clipped.left) * size_t(toBytes), row + size_t(sx) * size_t(inBytes),
                        size_t(clipped.right - clipped.left) * size_t(toBytes));
            continue;
        }
        for (int x = clipped.left; x < clipped.right; ++x) {
            int sx = from.left + int((x - dest.left) * scaleX);
            uint32_t pixel = ReadPixel(in.format, row + size_t(sx) * size_t(inBytes));
            if (in.format != to.format) pixel = FromArgb(to.format, ToArgb(in.format, pixel));
            WritePixel(to.format, out + size_t(x) * size_t(toBytes), pixel);
        }
    }
    // Only the clipped area changed, so only it is written back and shown.
    if (store) store->WrittenBack(*this, clipped);
    PresentIfVisible(&clipped);
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface7* target, DWORD) {
    owner_->FlushDevices();
    if (!backBuffer_) return DDERR_NOTFLIPPABLE;
    if (target && target != static_cast<IDirectDrawSurface7*>(backBuffer_)) return DDERR_INVALIDPARAMS;
    // A flip needs exclusive mode, and neither buffer may be lost or busy.
    if (!owner_->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
    if (lost_ || backBuffer_->lost_) return DDERR_SURFACELOST;
    if (Busy() || backBuffer_->Busy()) return DDERR_SURFACEBUSY;
    // The buffers trade memory, and the work pending on it: the back buffer then holds the frame
    // shown before.
    std::swap(memory_, backBuffer_->memory_);
    // lastUse_ travels with the memory, so waits still apply to the draws still pending on that
    // memory.
    std::swap(lastUse_, backBuffer_->lastUse_);
    if (PixelStore* store = Store()) {
        store->Flipped(*this, *backBuffer_);
        PresentIfVisible(nullptr);
    } else if (HWND window = PresentationWindow(); window && memory_) {
        // Shown once drawn; the frame before it is shown now, so that the back buffer's memory,
        // which held that frame, is free for the next one to be drawn into.
        owner_->Presentations().Add(window, Buffer(), RECT{0, 0, width_, height_}, 0, 0, lastUse_);
    }
    return DD_OK;
}

void Surface::Settle() {
    // The order matters: devices hand over their work, the memory's last use is awaited, and only
    // then are queued frames shown. A primary shows all of them; other surfaces show only frames
    // still waiting in their own memory.
    owner_->FlushDevices();
    WaitFor(lastUse_);
    if (kind_ == SurfaceKind::Primary) owner_->Presentations().ShowAllBut(0);
    else owner_->Presentations().ShowFrom(this); // a window's frame waiting in this memory
}

HRESULT Surface::GetFlipStatus(DWORD flags) {
    // DDGFS_CANFLIP and DDGFS_ISFLIPDONE get the same answer: whether every queued frame has been
    // shown.
    if (flags != DDGFS_CANFLIP && flags != DDGFS_ISFLIPDONE) return DDERR_INVALIDPARAMS;
    if (!backBuffer_) return DDERR_NOTFLIPPABLE;
    if (lost_) return DDERR_SURFACELOST;
    owner_->FlushDevices();
    return owner_->Presentations().ShowDrawn() ? DD_OK : DDERR_WASSTILLDRAWING;
}

HRESULT Surface::GetBltStatus(DWORD flags) {
    if (flags != DDGBS_CANBLT && flags != DDGBS_ISBLTDONE) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    owner_->FlushDevices();
    // A primary is done only when both its own last use and every queued presentation have
    // finished.
    bool done = Done(lastUse_);
    // The primary's blits are the frames presented to its window.
    if (kind_ == SurfaceKind::Primary) done = owner_->Presentations().ShowDrawn() && done;
    return done ? DD_OK : DDERR_WASSTILLDRAWING;
}

} // namespace d3d7
