#include "xdigits.h"

#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "digits.h"

int ReadDigits(Display* display, Window window, int x, int y, const char* font, int looks) {
    static unsigned char ink[10][kDigitRows][32];
    if (!LoadDigitInk(font, ink)) return 1;
    /* The screen under the window, as shown: the window's own contents may sit in a child. */
    int left, top;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &left, &top, &child);
    static unsigned char white[kDigitRows][kDigitsWidth];
    memset(white, 1, sizeof white);
    for (int look = 0; look < (looks < 1 ? 1 : looks); ++look) {
        if (look > 0) usleep(100 * 1000);
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), left, top, kDigitsWidth, kDigitRows, AllPlanes, ZPixmap);
        if (!image) {
            fprintf(stderr, "xprobe: cannot read the screen at %d %d\n", left, top);
            return 1;
        }
        for (int row = 0; row < kDigitRows; ++row) {
            for (int column = 0; column < kDigitsWidth; ++column) {
                unsigned long pixel = XGetPixel(image, column, row);
                unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
                int isWhite = 1;
                for (int c = 0; c < 3; ++c) {
                    /* A channel near its top: 240 and up in 8 bits, 30 and up in 5. */
                    unsigned long value = (pixel & masks[c]) >> __builtin_ctzl(masks[c]);
                    unsigned long full = masks[c] >> __builtin_ctzl(masks[c]);
                    isWhite &= value * 255 >= full * 240;
                }
                white[row][column] &= (unsigned char)isWhite;
            }
        }
        XDestroyImage(image);
    }
    PrintDigits((const unsigned char(*)[kDigitRows][32])ink, (const unsigned char(*)[kDigitsWidth])white);
    return 0;
}
