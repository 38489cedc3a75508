#include "platform/shared/Wgl.h"

#include <SDL.h>

#include <cstring>

#include "platform/linux/wgl/CenteredFramebuffer.h"
#include "platform/linux/win32/PlatformWindow.h"

struct PlatformGLContext {
    SDL_GLContext context;
    platform::CenteredFramebuffer picture;
};

namespace {

HGLRC g_current = nullptr;
HWND g_currentWindow = nullptr;

BOOL SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE; }

// SDL answers every entry-point name, so ask the driver whether it really takes an interval.
bool SwapIntervalWorks() {
    if (!SDL_GL_GetCurrentContext()) return false;
    return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
}

} // namespace

namespace platform {
// The window whose context is current, for reading back what it shows.
HWND CurrentGLWindow() { return g_current && IsWindow(g_currentWindow) ? g_currentWindow : nullptr; }
} // namespace platform

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!dc || !IsWindow(dc->window) || !descriptor) return 0;
    if (descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
    // Every window is made with one double-buffered RGB format with a 16-bit depth buffer,
    // which serves every request the engine makes.
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    return dc && IsWindow(dc->window) && format == 1 ? TRUE : FALSE;
}

HGLRC wglCreateContext(HDC dc) {
    if (!dc || !IsWindow(dc->window)) return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdl);
    if (!context) return nullptr;
    // Creating a context does not make it current.
    SDL_GL_MakeCurrent(previousWindow, previous);
    return new PlatformGLContext{context, {}};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        if (g_current) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        g_current = nullptr;
        g_currentWindow = nullptr;
        return TRUE;
    }
    if (!dc || !IsWindow(dc->window)) return FALSE;
    if (SDL_GL_MakeCurrent(dc->window->sdl, context->context) != 0) return FALSE;
    g_current = context;
    g_currentWindow = dc->window;
    context->picture.Follow(dc->window->sdl, dc->window->clientWidth, dc->window->clientHeight);
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
    if (!context) return FALSE;
    if (context == g_current) {
        // The framebuffer objects belong to this context: free them while it is current.
        context->picture.Release();
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        g_current = nullptr;
        g_currentWindow = nullptr;
    }
    SDL_GL_DeleteContext(context->context);
    delete context;
    return TRUE;
}

PROC wglGetProcAddress(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        return SwapIntervalWorks() ? reinterpret_cast<PROC>(&SetSwapInterval) : nullptr;
    }
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}

const char* wglGetExtensionsStringEXT() { return SwapIntervalWorks() ? "WGL_EXT_swap_control" : ""; }

BOOL SwapBuffers(HDC dc) {
    if (!dc || !IsWindow(dc->window)) return FALSE;
    HWND window = dc->window;
    bool current = g_current && g_currentWindow == window;
    if (current) g_current->picture.CopyToWindow(window->sdl);
    SDL_GL_SwapWindow(window->sdl);
    // The window may have changed size (full screen came or went) since the last frame.
    if (current)
        g_current->picture.Follow(window->sdl, window->clientWidth, window->clientHeight);
    return TRUE;
}
