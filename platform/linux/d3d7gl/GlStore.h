#pragma once
// The OpenGL device's pixel store: every surface a texture with a framebuffer object, fills and
// copies as framebuffer operations, draws as fixed-function OpenGL, and each window shown
// through a framebuffer of its own size that a swap puts on the screen.
#include <unordered_map>

#include "platform/d3d7/PixelStore.h"
#include "platform/linux/d3d7gl/GlContext.h"

namespace d3d7gl {

class GlStore : public d3d7::PixelStore {
public:
    explicit GlStore(GlContext& gl) : gl_(gl) {}
    ~GlStore() override;

    void ReadBack(d3d7::Surface& surface, const RECT& area) override;
    void WrittenBack(d3d7::Surface& surface, const RECT& area) override;
    void Reset(d3d7::Surface& surface) override;
    void Forget(d3d7::Surface& surface) override;
    void Flipped(d3d7::Surface& front, d3d7::Surface& back) override;
    void Fill(d3d7::Surface& surface, const RECT& area, uint32_t value) override;
    void Copy(d3d7::Surface& target, const RECT& dest, d3d7::Surface& source, const RECT& from) override;
    void Show(HWND window, d3d7::Surface& image, const RECT& source, int x, int y) override;
    void ShowFill(HWND window, const RECT& area, uint32_t argb) override;
    void Draw(d3d7::Surface& target, const d3d7::RasterState& state, d3d7::Surface* texture, d3d7::Topology topology,
              const d3d7::ScreenVertex* vertices, int count) override;

    // Whether the driver's texture holds the surface's picture (the memory then may not).
    bool OnDriver(const d3d7::Surface& surface) const;

private:
    struct Picture {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        bool onDriver = false;
        // The sampling last set on the texture, so that unchanged draws set nothing.
        GLint magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0;
    };
    // The surface's picture on the driver, its memory uploaded first when that is newer; with
    // overwritten, the caller is about to replace all of it and nothing is uploaded.
    Picture& OnDriver(d3d7::Surface& surface, bool overwritten = false);
    GLuint Framebuffer(Picture& picture);
    void BindTarget(d3d7::Surface& surface, Picture& picture);
    void Present(HWND window);
    // The framebuffer a window is drawn into before each swap, of its drawable's size.
    GLuint WindowPicture(HWND window, int* width, int* height);

    GlContext& gl_;
    std::unordered_map<const d3d7::Surface*, Picture> pictures_;
    struct WindowBuffer {
        GLuint texture = 0, framebuffer = 0;
        int width = 0, height = 0;
    };
    std::unordered_map<Uint32, WindowBuffer> windows_;
    // What the last draw set up, so that a run of draws into one target sets it once.
    const d3d7::Surface* drawTarget_ = nullptr;
    GLuint drawFramebuffer_ = 0;
};

} // namespace d3d7gl
