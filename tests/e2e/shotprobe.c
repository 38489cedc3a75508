/* Reads screenshots (binary PPM, as grim -t ppm writes them) for the end-to-end tests on a
 * Wayland compositor, where no client may read the screen itself.
 *   shotprobe colours SHOT X Y W H
 *                            print "colourful black" over that part of the screenshot: how many
 *                            pixels are strongly coloured and how many black
 *   shotprobe digits FONT X Y SHOT...
 *                            read the number that the benchmark's bitmap font shows with its
 *                            first glyph's cell at (X, Y): print its digits (an empty line when
 *                            none is there); FONT is the font picture. With several screenshots,
 *                            only pixels white in every one count, so sprites passing under a
 *                            number that stays do not blur it
 * Exits with 1 when a file cannot be read or the part lies outside the screenshot.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "digits.h"

struct Shot {
    int width, height;
    unsigned char* rgb;
};

/* Skips white space and comments between the fields of a PPM header. */
static void SkipSpace(FILE* file) {
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c == '#') {
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            ungetc(c, file);
            return;
        }
    }
}

static int LoadShot(const char* path, struct Shot* shot) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "shotprobe: cannot open %s\n", path);
        return 0;
    }
    int maximum = 0, ok = fgetc(file) == 'P' && fgetc(file) == '6';
    if (ok) {
        SkipSpace(file);
        ok = fscanf(file, "%d", &shot->width) == 1;
        SkipSpace(file);
        ok = ok && fscanf(file, "%d", &shot->height) == 1;
        SkipSpace(file);
        ok = ok && fscanf(file, "%d", &maximum) == 1 && maximum == 255 && fgetc(file) != EOF;
        ok = ok && shot->width > 0 && shot->height > 0 && shot->width <= 1 << 15 && shot->height <= 1 << 15;
    }
    size_t bytes = ok ? (size_t)shot->width * (size_t)shot->height * 3 : 0;
    shot->rgb = ok ? malloc(bytes) : NULL;
    ok = shot->rgb && fread(shot->rgb, 1, bytes, file) == bytes;
    fclose(file);
    if (!ok) fprintf(stderr, "shotprobe: %s is not a whole 8-bit binary PPM\n", path);
    return ok;
}

static int Inside(const struct Shot* shot, int x, int y, int width, int height) {
    if (x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= shot->width && y + height <= shot->height)
        return 1;
    fprintf(stderr, "shotprobe: %d %d %dx%d lies outside the %dx%d screenshot\n", x, y, width, height, shot->width,
            shot->height);
    return 0;
}

static int Colours(const char* path, int x, int y, int width, int height) {
    struct Shot shot;
    if (!LoadShot(path, &shot) || !Inside(&shot, x, y, width, height)) return 1;
    unsigned long colourful = 0, black = 0;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            const unsigned char* p = shot.rgb + ((size_t)row * (size_t)shot.width + (size_t)column) * 3;
            int high = p[0], low = p[0];
            for (int c = 1; c < 3; ++c) {
                if (p[c] > high) high = p[c];
                if (p[c] < low) low = p[c];
            }
            if (high - low > 80) ++colourful;
            if (high < 8) ++black;
        }
    }
    printf("%lu %lu\n", colourful, black);
    free(shot.rgb);
    return 0;
}

static int Digits(const char* font, int x, int y, int shots, char** paths) {
    static unsigned char ink[10][kDigitRows][32];
    static unsigned char white[kDigitRows][kDigitsWidth];
    if (!LoadDigitInk(font, ink)) return 1;
    memset(white, 1, sizeof white);
    for (int i = 0; i < shots; ++i) {
        struct Shot shot;
        if (!LoadShot(paths[i], &shot) || !Inside(&shot, x, y, kDigitsWidth, kDigitRows)) return 1;
        for (int row = 0; row < kDigitRows; ++row) {
            for (int column = 0; column < kDigitsWidth; ++column) {
                const unsigned char* p = shot.rgb + ((size_t)(y + row) * (size_t)shot.width + (size_t)(x + column)) * 3;
                white[row][column] &= (unsigned char)(p[0] >= 240 && p[1] >= 240 && p[2] >= 240);
            }
        }
        free(shot.rgb);
    }
    PrintDigits((const unsigned char(*)[kDigitRows][32])ink, (const unsigned char(*)[kDigitsWidth])white);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 7 && strcmp(argv[1], "colours") == 0)
        return Colours(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    if (argc >= 6 && strcmp(argv[1], "digits") == 0) return Digits(argv[2], atoi(argv[3]), atoi(argv[4]), argc - 5, argv + 5);
    fprintf(stderr, "usage: shotprobe colours SHOT X Y W H | digits FONT X Y SHOT...\n");
    return 2;
}
