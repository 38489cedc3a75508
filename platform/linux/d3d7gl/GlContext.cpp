/*
 * Creates one OpenGL context for the whole process, on a hidden 1×1 window. It checks that the
 * driver offers framebuffer objects, framebuffer blits and BGRA vertex colours, loads those entry
 * points, and sets the fixed state that drawing relies on. Get runs Start only once, so a failed
 * start is never retried and its reason stays in Failure(). Scope, Use and UseOn then move the
 * context between the hidden window and program windows, putting back whatever context the program
 * had current.
 */
#include "platform/linux/d3d7gl/GlContext.h"

#include <cstring>

#include "platform/linux/win32/PlatformWindow.h"

namespace d3d7gl {

namespace {

template <typename T> bool Load(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return entry != nullptr;
}

// Matches whole space-separated tokens only. For example, looking for "GL_X_a" in "GL_X_ab GL_X_a"
// skips the first hit because it is followed by 'b', then searches again from at+1 and accepts the
// second hit.
bool HasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

std::string& FailureText() {
    static std::string text;
    return text;
}

} // namespace

GlContext* GlContext::Get() {
    // The lambda runs once. A null result is cached too, so every later Get returns null without
    // trying again.
    static GlContext* context = [] {
        auto* made = new GlContext;
        if (made->Start(&FailureText())) return made;
        delete made;
        return static_cast<GlContext*>(nullptr);
    }();
    return context;
}

const std::string& GlContext::Failure() { return FailureText(); }

bool GlContext::Start(std::string* failure) {
    if (!platform::EnsureVideo()) {
        *failure = "no display";
        return false;
    }
    // Saved so that the context current before the call can be put back, whether Start succeeds or
    // fails.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // The buffers of the program's windows as made (no depth buffer: the device draws into
    // framebuffer objects), so that the context can be current on them too.
    platform::SetWindowGLAttributes(0);
    // A window of its own lets the context exist before any program window does. The attributes
    // are set beforehand so its pixel format matches the program windows, which UseOn later needs.
    hidden_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden_) {
        *failure = SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(hidden_);
    // On failure, everything made so far is destroyed and the earlier context is made current
    // again.
    if (!context_ || SDL_GL_MakeCurrent(hidden_, context_) != 0) {
        *failure = SDL_GetError();
        if (context_) SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(hidden_);
        SDL_GL_MakeCurrent(previousWindow, previous);
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "";
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // This extension is what makes GL_RGB565 usable as a texture format.
    rgb565_ = HasExtension(extensions, "GL_ARB_ES2_compatibility");
    bool bgra = HasExtension(extensions, "GL_ARB_vertex_array_bgra") || HasExtension(extensions, "GL_EXT_vertex_array_bgra");
    bool loaded = Load(calls_.genFramebuffers, "glGenFramebuffers") &&
                  Load(calls_.deleteFramebuffers, "glDeleteFramebuffers") &&
                  Load(calls_.bindFramebuffer, "glBindFramebuffer") &&
                  Load(calls_.framebufferTexture2D, "glFramebufferTexture2D") &&
                  Load(calls_.checkFramebufferStatus, "glCheckFramebufferStatus") &&
                  Load(calls_.blitFramebuffer, "glBlitFramebuffer");
    // Requires either the ARB framebuffer object extension alone, or the EXT object and blit
    // extensions together. BGRA vertex arrays are needed because Draw passes GL_BGRA as the colour
    // size.
    if (!loaded || !bgra ||
        !(HasExtension(extensions, "GL_ARB_framebuffer_object") ||
          (HasExtension(extensions, "GL_EXT_framebuffer_object") && HasExtension(extensions, "GL_EXT_framebuffer_blit")))) {
        *failure = "the driver (" + renderer_ + ") has no framebuffer objects or BGRA vertex colours";
        SDL_GL_MakeCurrent(previousWindow, previous);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(hidden_);
        return false;
    }
    // Turns off vsync so that swapping never waits for a vertical blank.
    SDL_GL_SetSwapInterval(0);
    // The fixed state every draw relies on.
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    // With alignment 1, rows of any byte width, such as 2-byte pixels at an odd width, are packed
    // and unpacked exactly as the pitch-based row lengths set in GlStore say.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // When nothing was current before, our context stays current on the hidden window.
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    return true;
}

GlContext::Scope::Scope(GlContext& gl) : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {
    // If ours was already current there is nothing to put back, so the destructor leaves it on
    // whatever window it was on.
    if (context_ == gl.context_) context_ = nullptr;
    gl.Use();
}

GlContext::Scope::~Scope() {
    if (context_) SDL_GL_MakeCurrent(window_, context_);
}

void GlContext::Use() {
    // Returns early if the context is already current, so it can stay on a program window rather
    // than move back to the hidden one.
    if (SDL_GL_GetCurrentContext() == context_) return;
    SDL_GL_MakeCurrent(hidden_, context_);
}

bool GlContext::UseOn(SDL_Window* window) {
    // The swap interval is set again after each switch, so presenting on this window does not wait
    // for vsync either.
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window) return true;
    if (SDL_GL_MakeCurrent(window, context_) != 0) return false;
    SDL_GL_SetSwapInterval(0);
    return true;
}

} // namespace d3d7gl
