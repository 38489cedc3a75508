#pragma once
// A full-screen window that covers a screen larger than its picture draws into an offscreen
// framebuffer of the picture's size, which each swap copies to the middle of the screen. The
// engine keeps drawing to "the window" as if the screen had the picture's size.
#include <SDL.h>
#include <SDL_opengl.h>

namespace platform {

class CenteredFramebuffer {
public:
    // Binds the offscreen framebuffer when the window needs one, or the window's own otherwise.
    void Follow(SDL_Window* window, int pictureWidth, int pictureHeight, bool fullScreen);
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
};

} // namespace platform
