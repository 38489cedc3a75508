/*
 * Keeps an offscreen framebuffer of the picture's size, with an RGB8 colour renderbuffer and an
 * optional depth renderbuffer, bound while the window's drawable is larger than the picture.
 * Follow creates, reuses or releases it as the window's size changes; CopyToWindow blits it to the
 * middle of the black-cleared window framebuffer before the swap. The framebuffer entry points are
 * loaded through SDL once, on first need, and shared by every instance. Release frees the objects
 * and needs their context current.
 */
#include "platform/linux/wgl/CenteredFramebuffer.h"

namespace platform {

namespace {

// Null until LoadEntryPoints succeeds; they are called only once a framebuffer exists, which needs
// that success.
PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;

template <typename T> bool Load(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return entry != nullptr;
}

} // namespace

bool CenteredFramebuffer::LoadEntryPoints() {
    // A function-local static: the loads run once, on the first call, and && stops at the first
    // missing name, so a failure is kept for good.
    static bool loaded = Load(genFramebuffers, "glGenFramebuffers") &&
                         Load(deleteFramebuffers, "glDeleteFramebuffers") &&
                         Load(bindFramebuffer, "glBindFramebuffer") &&
                         Load(genRenderbuffers, "glGenRenderbuffers") &&
                         Load(deleteRenderbuffers, "glDeleteRenderbuffers") &&
                         Load(bindRenderbuffer, "glBindRenderbuffer") &&
                         Load(renderbufferStorage, "glRenderbufferStorage") &&
                         Load(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                         Load(blitFramebuffer, "glBlitFramebuffer");
    return loaded;
}

void CenteredFramebuffer::Follow(SDL_Window* window, int pictureWidth, int pictureHeight, int depthBits) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    // Example: a 640x480 picture in a 1920x1080 drawable needs the offscreen buffer; in a 640x480
    // drawable, or with a zero picture size, any offscreen one is released.
    bool needed = pictureWidth > 0 && pictureHeight > 0 &&
                  (windowWidth > pictureWidth || windowHeight > pictureHeight);
    if (!needed) {
        Release();
        return;
    }
    // Same size and depth as before: the objects and their contents are kept and only bound again.
    if (framebuffer && width == pictureWidth && height == pictureHeight && depth == depthBits) {
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return;
    }
    Release();
    // When loading fails nothing offscreen exists, so drawing goes to the window at its own size.
    if (!LoadEntryPoints()) return;
    width = pictureWidth;
    height = pictureHeight;
    depth = depthBits;
    genFramebuffers(1, &framebuffer);
    genRenderbuffers(1, &colorBuffer);
    bindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    // No alpha, like the window's own buffer: blending with destination alpha sees 1.
    renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    // A depth buffer only where the window's format has one, of the size it asked for.
    if (depth > 0) {
        genRenderbuffers(1, &depthBuffer);
        bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        // More than 16 bits asks for 24, anything from 1 to 16 for 16.
        renderbufferStorage(GL_RENDERBUFFER, depth > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                            height);
    }
    bindRenderbuffer(GL_RENDERBUFFER, 0);
    // Left bound, so the caller's drawing lands in the offscreen framebuffer.
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (depthBuffer) framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
}

void CenteredFramebuffer::CopyToWindow(SDL_Window* window) {
    if (!framebuffer) return;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    // Picture 640x480 in 1920x1080 gives left 640 and bottom 300; GL's origin is the bottom left.
    int left = (windowWidth - width) / 2;
    int bottom = (windowHeight - height) / 2;

    // Scissor and clear colour are saved and restored around the clear and blit, which must cover
    // the whole window.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glDisable(GL_SCISSOR_TEST);
    // The default framebuffer stays bound for drawing afterwards; Follow after the swap binds the
    // offscreen one again.
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Equal source and destination sizes, so GL_NEAREST copies pixels one to one.
    blitFramebuffer(0, 0, width, height, left, bottom, left + width, bottom + height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void CenteredFramebuffer::Release() {
    if (!framebuffer) return;
    // Unbinding first leaves nothing bound to the deleted objects.
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteFramebuffers(1, &framebuffer);
    deleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer) deleteRenderbuffers(1, &depthBuffer);
    // Zeroing makes Active false and makes the next Follow create everything anew.
    framebuffer = colorBuffer = depthBuffer = 0;
    width = height = depth = 0;
}

} // namespace platform
