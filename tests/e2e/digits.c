/* The digits are matched against the font picture itself: a glyph's ink is the pixels of its cell
 * that are opaque white, which the overlay shows white (or nearly, on a 16-bit screen) whatever lies
 * under it. At each pen
 * position the digit whose ink is white on screen, with the fewest white pixels of its cell
 * left over, is the one shown; the pen then moves on by that digit's advance. */
#include "digits.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The font's digit cells, as the built-in glyph table places them (all on rows 285..301). */
enum { kDigitTop = 285 };
static const struct {
    int left, right, advance;
} kDigits[10] = {
    {12, 25, 14}, {32, 38, 7}, {46, 58, 13}, {65, 76, 12}, {84, 96, 13},
    {102, 115, 14}, {122, 134, 13}, {141, 153, 13}, {160, 171, 12}, {178, 191, 14},
};

/* The share of a glyph's ink that must show white: a little slack for a filter that softens
 * an edge pixel. */
static const double kInkShown = 0.9;

/* ink[digit][row][column]: 1 where the glyph's pixel is opaque white. Reads an uncompressed
 * 32-bit TGA (origin bottom-left unless its descriptor says top-left). */
static int LoadInk(const char* path, unsigned char ink[10][kDigitRows][32]) {
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    unsigned char header[18];
    int ok = fread(header, 1, sizeof header, file) == sizeof header && header[2] == 2 && header[16] == 32;
    int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
    int topDown = (header[17] & 0x20) != 0;
    unsigned char* pixels = NULL;
    if (ok && width > 191 && height > kDigitTop + kDigitRows) {
        pixels = malloc((size_t)width * (size_t)height * 4);
        ok = pixels && fseek(file, 18 + header[0], SEEK_SET) == 0 &&
             fread(pixels, 4, (size_t)width * (size_t)height, file) == (size_t)width * (size_t)height;
    } else {
        ok = 0;
    }
    fclose(file);
    if (ok) {
        memset(ink, 0, 10 * kDigitRows * 32);
        for (int digit = 0; digit < 10; ++digit) {
            for (int row = 0; row < kDigitRows; ++row) {
                int y = kDigitTop + row, line = topDown ? y : height - 1 - y;
                for (int x = kDigits[digit].left; x <= kDigits[digit].right; ++x) {
                    const unsigned char* p = pixels + ((size_t)line * (size_t)width + (size_t)x) * 4; /* BGRA */
                    ink[digit][row][x - kDigits[digit].left] = p[0] > 247 && p[1] > 247 && p[2] > 247 && p[3] == 255;
                }
            }
        }
    }
    free(pixels);
    return ok;
}

int LoadDigitInk(const char* font, unsigned char ink[10][kDigitRows][32]) {
    if (LoadInk(font, ink)) return 1;
    fprintf(stderr, "cannot read the font picture %s\n", font);
    return 0;
}

void PrintDigits(const unsigned char ink[10][kDigitRows][32], const unsigned char white[kDigitRows][kDigitsWidth]) {
    enum { kWidth = kDigitsWidth };
    char digits[kMostDigits + 1] = "";
    int pen = 0, count = 0;
    while (count < kMostDigits) {
        int best = -1, bestScore = 0;
        for (int digit = 0; digit < 10; ++digit) {
            int width = kDigits[digit].right - kDigits[digit].left + 1;
            if (pen + width > kWidth) continue;
            int inked = 0, shown = 0, spare = 0;
            for (int row = 0; row < kDigitRows; ++row) {
                for (int column = 0; column < width; ++column) {
                    int lit = white[row][pen + column];
                    if (ink[digit][row][column]) {
                        ++inked;
                        shown += lit;
                    } else {
                        spare += lit;
                    }
                }
            }
            if (inked == 0 || shown < kInkShown * inked) continue;
            int score = shown - spare;
            if (best < 0 || score > bestScore) {
                best = digit;
                bestScore = score;
            }
        }
        if (best < 0) break;
        digits[count++] = (char)('0' + best);
        pen += kDigits[best].advance;
    }
    digits[count] = '\0';
    printf("%s\n", digits);
}
