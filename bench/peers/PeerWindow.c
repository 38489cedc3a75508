/*
 * Makes and maps the peers' kWidth by kHeight window, throws away its events and saves what it
 * shows as a PNG. SaveWindow reads back whatever the window holds when it is called.
 */
#include "PeerWindow.h"

#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerWorkload.h"

Window ShowPeerWindow(Display* display, Visual* visual, int depth, const char* title) {
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    /* A window whose visual differs from the root's needs its own colormap and a border pixel, or
       XCreateWindow fails with BadMatch; the memset makes border_pixel 0. */
    attributes.colormap = XCreateColormap(display, root, visual, AllocNone);
    /* StructureNotifyMask delivers the MapNotify the loop below waits for. */
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, depth, InputOutput, visual,
                                        CWColormap | CWEventMask | CWBorderPixel, &attributes);
    XStoreName(display, window, title);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        /* Events that arrive before this window's MapNotify are dropped. */
        if (event.type == MapNotify && event.xmap.window == window) break;
    }
    return window;
}

void DrainEvents(Display* display) {
    /* XPending flushes the output buffer and counts queued events; each one is read and dropped so
       the queue does not grow. */
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

/* The 8-bit value of a pixel's channel under MASK. */
static unsigned Channel(unsigned long pixel, unsigned long mask) {
    /* With a zero mask the shift loop below would never end. */
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift, value = (pixel & mask) >> shift;
    /* Scales the field to 0..255: mask 0xf800 gives shift 11 and top 31, so field 16 becomes 16 *
       255 / 31 = 131 and field 31 becomes 255. */
    return (unsigned)(value * 255 / top);
}

int SaveWindow(Display* display, Window window, const char* path) {
    /* Lets the server finish earlier drawing requests before the window is read. */
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "cannot read the window for %s\n", path);
        return 0;
    }
    unsigned char* rgb = malloc((size_t)kWidth * kHeight * 3);
    if (!rgb) {
        XDestroyImage(image);
        return 0;
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = rgb + 3 * ((size_t)y * kWidth + (size_t)x);
            out[0] = (unsigned char)Channel(pixel, image->red_mask);
            out[1] = (unsigned char)Channel(pixel, image->green_mask);
            out[2] = (unsigned char)Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = kWidth;
    png.height = kHeight;
    png.format = PNG_FORMAT_RGB;
    /* A row stride of 0 means packed rows of width times 3 bytes, as the loop above wrote them. */
    const int written = png_image_write_to_file(&png, path, 0, rgb, 0, NULL);
    free(rgb);
    if (!written) fprintf(stderr, "cannot write %s: %s\n", path, png.message);
    return written;
}
