/*
 * Keeps a driver-side copy of surfaces as textures, one Picture per Surface keyed by its address,
 * each with a framebuffer made on first use. It moves pixels both ways: OnDriver uploads the
 * surface's memory the first time unless the caller is about to overwrite all of it, ReadBack
 * copies texture rows into memory, and WrittenBack uploads memory rows. Fill, Copy and Draw render
 * into a texture through its framebuffer. Show and ShowFill compose into a per-window texture
 * sized to the drawable, and Present flips that texture onto the window and swaps buffers.
 * drawTarget_ caches which target's framebuffer and matrices are bound, and every path that binds
 * something else clears it.
 */
#include "platform/linux/d3d7gl/GlStore.h"

#include <algorithm>

#include "platform/d3d7/Objects.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/linux/win32/PlatformWindow.h"

#ifndef GL_RGB565
#define GL_RGB565 0x8D62
#endif

namespace d3d7gl {

using d3d7::PixelFormat;
using d3d7::Surface;

namespace {

// internal is how the texture stores pixels; format and type describe the surface's memory layout
// for uploads and reads.
struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Surfaces keep Direct3D's layout in memory (the top row first, little-endian words), and the
// textures keep the same rows in the same order: row 0 of the texture is the top row.
GlFormat FormatOf(PixelFormat format, bool rgb565) {
    switch (format) {
    case PixelFormat::R5G6B5:
        // With GL_RGB and the 5_6_5 packed type, red lands in the top bits of the 16-bit word,
        // which is the surface's layout.
        return {rgb565 ? GL_RGB565 : GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::X1R5G5B5:
        // The REV packed types read the word from its low bits up: blue, green, red, then the top
        // bit as alpha, matching X1R5G5B5 and A4R4G4B4.
        return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case PixelFormat::A4R4G4B4:
        return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case PixelFormat::X8R8G8B8:
        // No alpha on the driver: blending and sampling see 1, and read back it is the 0xFF
        // that the software device writes there too.
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case PixelFormat::A8R8G8B8:
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    }
    // Fallback for a value outside the enumeration.
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
}

// Maps Direct3D blend factors to OpenGL factors one to one; an unlisted value becomes GL_ONE.
GLenum BlendFactor(d3d7::Blend blend) {
    switch (blend) {
    case d3d7::Blend::Zero:
        return GL_ZERO;
    case d3d7::Blend::One:
        return GL_ONE;
    case d3d7::Blend::SrcAlpha:
        return GL_SRC_ALPHA;
    case d3d7::Blend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case d3d7::Blend::DestAlpha:
        return GL_DST_ALPHA;
    case d3d7::Blend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum Mode(d3d7::Topology topology) {
    switch (topology) {
    case d3d7::Topology::PointList:
        return GL_POINTS;
    case d3d7::Topology::LineList:
        return GL_LINES;
    case d3d7::Topology::TriangleList:
        return GL_TRIANGLES;
    case d3d7::Topology::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// Direct3D 7 puts a pixel's centre at its integer coordinates, OpenGL half a pixel further on:
// vertices move by half a pixel. A little less than half, so that an edge through a pixel centre
// (every sprite edge on whole pixels) leaves the centre on the side Direct3D's top-left rule
// puts it, whichever way the driver breaks such ties; the amount is two steps of the eight
// fraction bits drivers snap positions to.
constexpr float kPixelCentreShift = 0.5f - 2.0f / 256.0f;

// Right and bottom are exclusive, so a zero or negative width or height is empty.
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

} // namespace

// Deleting GL objects needs our context current, so a Scope is held for the deletions.
GlStore::~GlStore() {
    GlContext::Scope scope(gl_);
    for (auto& [surface, picture] : pictures_) {
        if (picture.framebuffer) gl_.Calls().deleteFramebuffers(1, &picture.framebuffer);
        if (picture.texture) glDeleteTextures(1, &picture.texture);
    }
    for (auto& [id, window] : windows_) {
        if (window.framebuffer) gl_.Calls().deleteFramebuffers(1, &window.framebuffer);
        if (window.texture) glDeleteTextures(1, &window.texture);
    }
}

// A lookup that never creates an entry, unlike the non-const overload.
bool GlStore::OnDriver(const Surface& surface) const {
    auto found = pictures_.find(&surface);
    return found != pictures_.end() && found->second.onDriver;
}

// Precondition: our context is current. The first call creates the map entry and a texture of the
// surface's size with no contents. The initial filter and wrap values are recorded so that Draw
// can skip setting them again.
GlStore::Picture& GlStore::OnDriver(Surface& surface, bool overwritten) {
    Picture& picture = pictures_[&surface];
    const GlFormat format = FormatOf(surface.Format(), gl_.HasRgb565());
    if (!picture.texture) {
        glGenTextures(1, &picture.texture);
        glBindTexture(GL_TEXTURE_2D, picture.texture);
        picture.magFilter = picture.minFilter = GL_NEAREST;
        picture.wrapS = picture.wrapT = GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, format.internal, surface.Width(), surface.Height(), 0, format.format,
                     format.type, nullptr);
    }
    // onDriver is set before WrittenBack is called because WrittenBack returns early unless it is
    // already true. This upload happens only on the first use or after a Reset.
    if (!picture.onDriver) {
        picture.onDriver = true;
        if (!overwritten) WrittenBack(surface, RECT{0, 0, surface.Width(), surface.Height()});
    }
    return picture;
}

// Binding GL_FRAMEBUFFER replaces both the draw and read bindings, so any cached draw target is
// dropped.
GLuint GlStore::Framebuffer(Picture& picture) {
    if (!picture.framebuffer) {
        const FramebufferCalls& calls = gl_.Calls();
        calls.genFramebuffers(1, &picture.framebuffer);
        calls.bindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
        calls.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
        drawTarget_ = nullptr;
    }
    return picture.framebuffer;
}

// When the surface has no picture on the driver, its memory is already current and nothing is
// read. The row length is in pixels: for example, pitch 642 with 2 bytes per pixel gives 321.
void GlStore::ReadBack(Surface& surface, const RECT& area) {
    auto found = pictures_.find(&surface);
    if (found == pictures_.end() || !found->second.onDriver || Empty(area)) return;
    GlContext::Scope scope(gl_);
    const d3d7::PixelBuffer memory = surface.Buffer();
    const int bytes = d3d7::BytesPerPixel(memory.format);
    const GlFormat format = FormatOf(memory.format, gl_.HasRgb565());
    gl_.Calls().bindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer(found->second));
    glPixelStorei(GL_PACK_ROW_LENGTH, memory.pitch / bytes);
    // Address of pixel (left, top) in memory. Texture row 0 is the top row, so area.top means the
    // same row in both places.
    uint8_t* first = memory.bits + size_t(area.top) * size_t(memory.pitch) + size_t(area.left) * size_t(bytes);
    glReadPixels(area.left, area.top, area.right - area.left, area.bottom - area.top, format.format, format.type,
                 first);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // For example, a read-back word of 0xFFFF becomes 0x7FFF.
    if (memory.format == PixelFormat::X1R5G5B5) {
        // The driver reads the unused bit back as set; the software device stores it clear.
        for (LONG y = area.top; y < area.bottom; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(memory.bits + size_t(y) * size_t(memory.pitch));
            for (LONG x = area.left; x < area.right; ++x) row[x] &= 0x7FFF;
        }
    }
}

// Copies the area from memory into the texture, the reverse of ReadBack. It does nothing for
// surfaces whose picture is not on the driver.
void GlStore::WrittenBack(Surface& surface, const RECT& area) {
    auto found = pictures_.find(&surface);
    if (found == pictures_.end() || !found->second.onDriver || Empty(area)) return;
    GlContext::Scope scope(gl_);
    const d3d7::PixelBuffer memory = surface.Buffer();
    const int bytes = d3d7::BytesPerPixel(memory.format);
    const GlFormat format = FormatOf(memory.format, gl_.HasRgb565());
    glBindTexture(GL_TEXTURE_2D, found->second.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, memory.pitch / bytes);
    const uint8_t* first = memory.bits + size_t(area.top) * size_t(memory.pitch) + size_t(area.left) * size_t(bytes);
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.right - area.left, area.bottom - area.top,
                    format.format, format.type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The texture is kept, but memory becomes the copy to trust, so the next OnDriver uploads it
// again.
void GlStore::Reset(Surface& surface) {
    auto found = pictures_.find(&surface);
    if (found != pictures_.end()) found->second.onDriver = false;
}

void GlStore::Forget(Surface& surface) {
    auto found = pictures_.find(&surface);
    if (found == pictures_.end()) return;
    GlContext::Scope scope(gl_);
    if (found->second.framebuffer) gl_.Calls().deleteFramebuffers(1, &found->second.framebuffer);
    if (found->second.texture) glDeleteTextures(1, &found->second.texture);
    pictures_.erase(found);
    // A later surface at the same address, or a reused framebuffer name, must not count as already
    // bound.
    drawTarget_ = nullptr;
}

// operator[] creates an empty entry for either surface that has none, and the onDriver flags move
// along with the textures.
void GlStore::Flipped(Surface& front, Surface& back) {
    // The memory traded places; so do the textures.
    std::swap(pictures_[&front], pictures_[&back]);
    drawTarget_ = nullptr;
}

// Skips all rebinding when the same surface and framebuffer are still bound from the previous
// call.
void GlStore::BindTarget(Surface& surface, Picture& picture) {
    const GLuint framebuffer = Framebuffer(picture);
    if (drawTarget_ == &surface && drawFramebuffer_ == framebuffer) return;
    gl_.Calls().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, surface.Width(), surface.Height());
    // Direct3D's pixel coordinates as they are: y runs down the rows, which is up OpenGL's rows.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y = 0 maps to framebuffer row 0, which is the texture's top row, so Direct3D's y needs no
    // flipping.
    glOrtho(0, surface.Width(), 0, surface.Height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // 0.5 − 2/256 = 0.4921875, so a vertex at x = 10 is drawn at 10.4921875.
    glTranslatef(kPixelCentreShift, kPixelCentreShift, 0);
    drawTarget_ = &surface;
    drawFramebuffer_ = framebuffer;
}

void GlStore::Fill(Surface& surface, const RECT& area, uint32_t value) {
    if (Empty(area)) return;
    GlContext::Scope scope(gl_);
    // An area covering the whole surface, such as {0, 0, 640, 480} on a 640×480 surface, skips the
    // upload in OnDriver because every pixel is about to be overwritten.
    const bool whole = area.left <= 0 && area.top <= 0 && area.right >= surface.Width() &&
                       area.bottom >= surface.Height();
    Picture& picture = OnDriver(surface, whole);
    BindTarget(surface, picture);
    // value is in the surface's own format; it is converted to ARGB and split into the 0–1
    // channels the clear colour takes.
    const uint32_t argb = d3d7::ToArgb(surface.Format(), value);
    // The scissor test limits the clear to the area. It is left enabled afterwards; later draws
    // set their own scissor or disable it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    glClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
                 float(argb >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlStore::Copy(Surface& target, const RECT& dest, Surface& source, const RECT& from) {
    GlContext::Scope scope(gl_);
    // The source is made current on the driver before the target, and its upload happens here if
    // needed.
    Picture& in = OnDriver(source);
    const bool whole = dest.left <= 0 && dest.top <= 0 && dest.right >= target.Width() &&
                       dest.bottom >= target.Height();
    Picture& out = OnDriver(target, whole);
    const FramebufferCalls& calls = gl_.Calls();
    const GLuint read = Framebuffer(in), draw = Framebuffer(out);
    calls.bindFramebuffer(GL_READ_FRAMEBUFFER, read);
    calls.bindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    drawTarget_ = nullptr;
    // The scissor test also clips blits, so it is turned off for this copy.
    glDisable(GL_SCISSOR_TEST);
    calls.blitFramebuffer(from.left, from.top, from.right, from.bottom, dest.left, dest.top, dest.right, dest.bottom,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Keyed by SDL window ID. The existing buffer is reused while the drawable size is unchanged;
// otherwise its texture is reallocated at the new size (at least 1×1) and cleared. It returns with
// that framebuffer bound.
GLuint GlStore::WindowPicture(HWND window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window->sdl, width, height);
    WindowBuffer& buffer = windows_[SDL_GetWindowID(window->sdl)];
    if (buffer.framebuffer && buffer.width == *width && buffer.height == *height) return buffer.framebuffer;
    const FramebufferCalls& calls = gl_.Calls();
    if (!buffer.texture) glGenTextures(1, &buffer.texture);
    if (!buffer.framebuffer) calls.genFramebuffers(1, &buffer.framebuffer);
    glBindTexture(GL_TEXTURE_2D, buffer.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, std::max(1, *width), std::max(1, *height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    calls.bindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    calls.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.texture, 0);
    drawTarget_ = nullptr;
    // Black where no picture is shown: the border around a centred full-screen picture.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    buffer.width = *width;
    buffer.height = *height;
    return buffer.framebuffer;
}

// Composes the source rectangle at (x, y) in the client area, shifted by PictureOffset into
// drawable coordinates, then presents. For example, an offset of (80, 0) with x = 0 and a 640-wide
// source fills columns 80 to 720.
void GlStore::Show(HWND window, Surface& image, const RECT& source, int x, int y) {
    if (!IsWindow(window) || Empty(source)) return;
    GlContext::Scope scope(gl_);
    Picture& picture = OnDriver(image);
    int width = 0, height = 0;
    const GLuint screen = WindowPicture(window, &width, &height);
    const SDL_Point offset = platform::PictureOffset(window);
    const FramebufferCalls& calls = gl_.Calls();
    calls.bindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer(picture));
    calls.bindFramebuffer(GL_DRAW_FRAMEBUFFER, screen);
    drawTarget_ = nullptr;
    // Only the client area shows the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(offset.x, offset.y, window->clientWidth, window->clientHeight);
    const int left = x + offset.x, top = y + offset.y;
    calls.blitFramebuffer(source.left, source.top, source.right, source.bottom, left, top,
                          left + (source.right - source.left), top + (source.bottom - source.top), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    // Earlier compositions stay in the window buffer, so each Show updates only its own rectangle
    // before presenting the whole buffer.
    Present(window);
}

void GlStore::ShowFill(HWND window, const RECT& area, uint32_t argb) {
    if (!IsWindow(window) || Empty(area)) return;
    GlContext::Scope scope(gl_);
    int width = 0, height = 0;
    const GLuint screen = WindowPicture(window, &width, &height);
    const SDL_Point offset = platform::PictureOffset(window);
    gl_.Calls().bindFramebuffer(GL_FRAMEBUFFER, screen);
    drawTarget_ = nullptr;
    // Clipped to the client area in client coordinates. For example, {−10, 0, 50, 50} in a
    // 640-wide client becomes {0, 0, 50, 50}.
    RECT client{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                std::min<LONG>(area.right, window->clientWidth), std::min<LONG>(area.bottom, window->clientHeight)};
    // When nothing of the area lies inside the client area, the function returns without
    // presenting.
    if (Empty(client)) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(client.left + offset.x, client.top + offset.y, client.right - client.left, client.bottom - client.top);
    glClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Present(window);
}

void GlStore::Present(HWND window) {
    // Called only after WindowPicture, so the entry already exists and has a size.
    const WindowBuffer& buffer = windows_[SDL_GetWindowID(window->sdl)];
    // The context moves to the program window here; the caller's Scope puts back the context the
    // program had current. If the move fails, nothing is shown.
    if (!gl_.UseOn(window->sdl)) return;
    const FramebufferCalls& calls = gl_.Calls();
    calls.bindFramebuffer(GL_READ_FRAMEBUFFER, buffer.framebuffer);
    calls.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    drawTarget_ = nullptr;
    glDisable(GL_SCISSOR_TEST);
    // The window's rows run up the screen: the picture's top row goes to the top.
    calls.blitFramebuffer(0, 0, buffer.width, buffer.height, 0, buffer.height, buffer.width, 0, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    SDL_GL_SwapWindow(window->sdl);
}

void GlStore::Draw(Surface& target, const d3d7::RasterState& state, Surface* texture, d3d7::Topology topology,
                   const d3d7::ScreenVertex* vertices, int count) {
    // Our context is needed for everything below, and the target's picture is uploaded first if
    // this is its first use.
    if (count <= 0) return;
    GlContext::Scope scope(gl_);
    Picture& picture = OnDriver(target);
    BindTarget(target, picture);
    glEnable(GL_SCISSOR_TEST);
    // The state's clip rectangle becomes the scissor, in the same top-down rows as the target.
    glScissor(state.clipLeft, state.clipTop, state.clipRight - state.clipLeft, state.clipBottom - state.clipTop);
    const GLsizei stride = sizeof(d3d7::ScreenVertex);
    if (texture) {
        // Uploads the texture's memory first if it has no picture on the driver yet. Only texture
        // bindings change here; the framebuffer bound by BindTarget stays bound.
        Picture& sampled = OnDriver(*texture);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, sampled.texture);
        const GLint mag = state.magFilter == d3d7::Filter::Point ? GL_NEAREST : GL_LINEAR;
        const GLint min = state.minFilter == d3d7::Filter::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrapS = state.addressU == d3d7::Address::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        const GLint wrapT = state.addressV == d3d7::Address::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        // Sets a texture parameter only when it differs from the value recorded in the Picture, so
        // repeated draws with the same state make no parameter calls.
        auto set = [](GLint* kept, GLenum name, GLint value) {
            if (*kept == value) return;
            glTexParameteri(GL_TEXTURE_2D, name, value);
            *kept = value;
        };
        set(&sampled.magFilter, GL_TEXTURE_MAG_FILTER, mag);
        set(&sampled.minFilter, GL_TEXTURE_MIN_FILTER, min);
        set(&sampled.wrapS, GL_TEXTURE_WRAP_S, wrapS);
        set(&sampled.wrapT, GL_TEXTURE_WRAP_T, wrapT);
        // The vertex and colour arrays were enabled once in GlContext::Start; only the texture
        // coordinate array is switched on or off per draw.
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices->u);
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (state.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(state.source), BlendFactor(state.destination));
    } else {
        glDisable(GL_BLEND);
    }
    glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
    // Passing GL_BGRA as the size makes the driver read each diffuse word in the same byte order
    // as Direct3D. This is the extension that Start requires.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, &vertices->diffuse);
    // Vertices are read from the caller's memory during this call. The texture environment's
    // GL_MODULATE multiplies the texture by the diffuse colour.
    glDrawArrays(Mode(topology), 0, count);
}

} // namespace d3d7gl
