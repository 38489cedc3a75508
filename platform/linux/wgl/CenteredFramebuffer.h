#pragma once
// A window larger than its picture (full screen on a larger screen, or a window the manager made
// full screen or larger itself) draws into an offscreen framebuffer of the picture's size, which
// each swap copies to the middle of the window on black. The engine keeps drawing to "the
// window" as if it had the picture's size.
#include <SDL.h>
#include <SDL_opengl.h>

namespace platform {

class CenteredFramebuffer {
public:
    // Binds the offscreen framebuffer when the window needs one, or the window's own otherwise.
    // The offscreen one has a depth buffer of depthBits (16 or 24) as the window's format asked,
    // or none for 0.
    void Follow(SDL_Window* window, int pictureWidth, int pictureHeight, int depthBits);
    // Copies the picture to the middle of the window's back buffer; call right before the swap.
    void CopyToWindow(SDL_Window* window);
    void Release();
    bool Active() const { return framebuffer != 0; }

private:
    bool LoadEntryPoints();
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
};

} // namespace platform
