#pragma once
// The OpenGL device's one context, made on a hidden window of its own so that surfaces live on
// the driver whether or not a program window exists; it is made current on a program window
// only to show a picture there. Also the framebuffer-object entry points the device calls.
#include <SDL.h>
#include <SDL_opengl.h>

#include <string>

namespace d3d7gl {

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

class GlContext {
public:
    // The context, made on first call; null when there is no display or no usable OpenGL (the
    // reason is then in Failure()).
    static GlContext* Get();
    static const std::string& Failure();

    // Makes the context current (on whatever window it was last current on, or its own).
    void Use();

    // Our context current for the scope, and a context of the program's (the OpenGL back end's)
    // that was current before made current again after: its code goes on drawing in its own.
    class Scope {
    public:
        explicit Scope(GlContext& gl);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SDL_Window* window_;
        SDL_GLContext context_;
    };
    // Makes it current on a program window, to draw into that window's buffers.
    bool UseOn(SDL_Window* window);
    const FramebufferCalls& Calls() const { return calls_; }
    const std::string& Renderer() const { return renderer_; }
    // GL_RGB565 is a texture format here (else 16-bit pictures are kept as GL_RGB5).
    bool HasRgb565() const { return rgb565_; }

private:
    GlContext() = default;
    bool Start(std::string* failure);

    SDL_Window* hidden_ = nullptr;
    SDL_GLContext context_ = nullptr;
    FramebufferCalls calls_;
    std::string renderer_;
    bool rgb565_ = false;
};

} // namespace d3d7gl
