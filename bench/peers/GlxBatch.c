/* The fastest raw path of the OpenGL driver: the plain batch of PlainGlBatch.c (one interleaved
 * client array, 6000 sprites a draw, the texture modulated by the colour, source-over blending,
 * glXSwapBuffers each frame) on a window made with plain Xlib and GLX, no SDL, whose frame buffer
 * is double-buffered RGBA with no depth and no stencil buffer, and no wait for the vertical blank
 * where GLX_EXT_swap_control or GLX_MESA_swap_control lets one say so. Prints one line: sprites,
 * frames, mean and median frame time in milliseconds, the depth buffer's bits (0) and the renderer.
 *
 *   quorrel-peer-glx SHEET.png SPRITES FRAMES [WARMUP] [--screenshot FILE.png]
 */
#include <GL/glx.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerGl.h"
#include "PeerOptions.h"
#include "PeerWindow.h"

static int Attribute(Display* display, GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

/* A double-buffered RGBA configuration of 8 bits a colour with no depth and no stencil buffer
 * whose visual is the screen's depth, or NULL. glXChooseFBConfig takes sizes as minimums, so
 * the list is searched for one that has none. */
static GLXFBConfig ChooseConfig(Display* display, XVisualInfo** visual) {
    const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                          GLX_DEPTH_SIZE, 0, GLX_STENCIL_SIZE, 0, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    GLXFBConfig chosen = NULL;
    for (int i = 0; i < count && !chosen; ++i) {
        if (Attribute(display, configs[i], GLX_DEPTH_SIZE) || Attribute(display, configs[i], GLX_STENCIL_SIZE))
            continue;
        XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
        if (info && info->depth == DefaultDepth(display, DefaultScreen(display))) {
            chosen = configs[i];
            *visual = info;
        } else if (info) {
            XFree(info);
        }
    }
    if (configs) XFree(configs);
    return chosen;
}

/* Swaps as soon as asked, where the driver lets one say so. */
static void SwapWithoutWaiting(Display* display, GLXDrawable drawable) {
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (strstr(extensions, "GLX_EXT_swap_control")) {
        PFNGLXSWAPINTERVALEXTPROC swapInterval =
            (PFNGLXSWAPINTERVALEXTPROC)glXGetProcAddressARB((const GLubyte*)"glXSwapIntervalEXT");
        if (swapInterval) swapInterval(display, drawable, 0);
    } else if (strstr(extensions, "GLX_MESA_swap_control")) {
        PFNGLXSWAPINTERVALMESAPROC swapInterval =
            (PFNGLXSWAPINTERVALMESAPROC)glXGetProcAddressARB((const GLubyte*)"glXSwapIntervalMESA");
        if (swapInterval) swapInterval(0);
    }
}

int main(int argc, char** argv) {
    PeerOptions options;
    if (!ParsePeerOptions(argc, argv, 0, &options)) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 1;
    }
    XVisualInfo* visual = NULL;
    const GLXFBConfig config = ChooseConfig(display, &visual);
    if (!config) {
        fprintf(stderr, "%s: no double-buffered RGBA frame buffer without depth and stencil buffers\n", argv[0]);
        return 1;
    }
    const Window window = ShowPeerWindow(display, visual->visual, visual->depth, "raw OpenGL 1.1 batch, Xlib/GLX");
    XFree(visual);
    const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, NULL, True);
    if (!context || !glXMakeContextCurrent(display, window, window, context)) {
        fprintf(stderr, "%s: cannot make an OpenGL context\n", argv[0]);
        return 1;
    }
    SwapWithoutWaiting(display, window);
    const int depthBits = DepthBits();
    fprintf(stderr, "GL_DEPTH_BITS %d\n", depthBits);
    int sheetWidth = 0, sheetHeight = 0;
    if (!LoadSheet(options.sheet, &sheetWidth, &sheetHeight)) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], options.sheet);
        return 1;
    }

    Sprite* sprites = MakeSprites(options.count);
    BatchVertex* vertices = malloc(sizeof(BatchVertex) * 4 * kSpritesPerDraw);
    double* times = malloc(sizeof(double) * (size_t)options.frames);
    if (!sprites || !vertices || !times) return 1;
    SetUpBatch(vertices);

    for (int frame = -options.warmup; frame < options.frames; ++frame) {
        const double start = NowMs();
        DrainEvents(display);
        DrawBatch(sprites, options.count, vertices, sheetWidth, sheetHeight);
        glXSwapBuffers(display, window);
        if (frame >= 0) times[frame] = NowMs() - start;
    }
    if (options.screenshot) {
        glFinish();
        if (!SaveWindow(display, window, options.screenshot)) return 1;
    }

    double sum = 0;
    for (int i = 0; i < options.frames; ++i) sum += times[i];
    qsort(times, (size_t)options.frames, sizeof(double), CompareDoubles);
    printf("glx %d sprites %d frames mean %.3f ms median %.3f ms depth %d bits renderer %s\n", options.count,
           options.frames, sum / options.frames, times[options.frames / 2], depthBits,
           (const char*)glGetString(GL_RENDERER));
    glXMakeContextCurrent(display, None, None, NULL);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    free(sprites);
    free(vertices);
    free(times);
    return 0;
}
