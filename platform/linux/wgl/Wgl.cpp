#include "platform/shared/Wgl.h"

#include <SDL.h>

#include <cstring>

#include "platform/linux/wgl/CenteredFramebuffer.h"
#include "platform/linux/wgl/PixelFormats.h"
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

// Notes the buffers the driver gave the window, read from its own framebuffer (bound now).
void NoteBuffers(HWND window) {
    GLint red = 0, green = 0, blue = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    window->gotColorBits = red + green + blue;
    window->gotDepthBits = depth;
}

} // namespace

namespace platform {
// The window whose context is current, for reading back what it shows.
HWND CurrentGLWindow() { return g_current && IsWindow(g_currentWindow) ? g_currentWindow : nullptr; }
} // namespace platform

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!dc || !IsWindow(dc->window) || !descriptor) return 0;
    if (descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
    return platform::FormatWithDepthBits(descriptor->cDepthBits);
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (!dc || !IsWindow(dc->window)) return FALSE;
    int depthBits = platform::DepthBitsOfFormat(format);
    if (depthBits < 0) return FALSE;
    HWND window = dc->window;
    if (window->pixelFormat) return window->pixelFormat == format ? TRUE : FALSE;
    if (window->depthBits != depthBits) {
        bool current = g_current && g_currentWindow == window;
        if (!platform::RemakeWindow(window, depthBits)) return FALSE;
        // Destroying the old SDL window left no context current.
        if (current) {
            SDL_GL_MakeCurrent(window->sdl, g_current->context);
            g_current->picture.Follow(window->sdl, window->clientWidth, window->clientHeight, depthBits);
        }
    }
    window->pixelFormat = format;
    return TRUE;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor) {
    if (!dc || !IsWindow(dc->window)) return 0;
    if (!descriptor) return platform::kPixelFormatCount;
    int depthBits = platform::DepthBitsOfFormat(format);
    if (depthBits < 0 || bytes < sizeof(PIXELFORMATDESCRIPTOR)) return 0;
    HWND window = dc->window;
    int colorBits = platform::ScreenColorBits();
    if (format == window->pixelFormat && window->gotDepthBits >= 0) {
        colorBits = window->gotColorBits;
        depthBits = window->gotDepthBits;
    }
    *descriptor = PIXELFORMATDESCRIPTOR{};
    descriptor->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor->nVersion = 1;
    descriptor->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor->iPixelType = PFD_TYPE_RGBA;
    descriptor->cColorBits = BYTE(colorBits);
    descriptor->cDepthBits = BYTE(depthBits);
    descriptor->iLayerType = PFD_MAIN_PLANE;
    return platform::kPixelFormatCount;
}

HGLRC wglCreateContext(HDC dc) {
    if (!dc || !IsWindow(dc->window)) return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // SDL picks the context's configuration from the attributes in force, which another window
    // made since may have changed: the window's own again.
    platform::SetWindowGLAttributes(dc->window->depthBits);
    SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdl);
    if (!context) return nullptr;
    // Creating a context does not make it current.
    SDL_GL_MakeCurrent(previousWindow, previous);
    return new PlatformGLContext{context, {}};
}

HGLRC wglGetCurrentContext() { return g_current; }

HDC wglGetCurrentDC() { return g_current && IsWindow(g_currentWindow) ? &g_currentWindow->dc : nullptr; }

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
    HWND window = dc->window;
    g_currentWindow = window;
    if (window->gotDepthBits < 0 && !context->picture.Active()) NoteBuffers(window);
    context->picture.Follow(window->sdl, window->clientWidth, window->clientHeight, window->depthBits);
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
        g_current->picture.Follow(window->sdl, window->clientWidth, window->clientHeight, window->depthBits);
    return TRUE;
}
