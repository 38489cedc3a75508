/*
 * Builds and steps the sprite scene every peer draws, reads the sheet, and orders frame times for
 * the median.
 */
#include "PeerWorkload.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

int CompareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    /* Yields -1, 0 or 1 by comparison, with no subtraction. */
    return (x > y) - (x < y);
}

Sprite* MakeSprites(int count) {
    /* At least one element, so a count of 0 still gets a block and is not taken for failure. */
    Sprite* sprites = malloc(sizeof(Sprite) * (size_t)(count > 0 ? count : 1));
    if (!sprites) return NULL;
    /* A fixed seed and a fixed order of rand calls per sprite; reordering them changes every
       peer's scene. */
    srand(1);
    for (int i = 0; i < count; ++i) {
        Sprite* s = &sprites[i];
        s->cellX = rand() % kCells, s->cellY = rand() % kCells;
        /* x from 0 to 767 and y from 0 to 567, so each sprite starts wholly inside the window. */
        s->x = rand() % (kWidth - kSize), s->y = rand() % (kHeight - kSize);
        s->dx = rand() % 2 ? 1 : -1, s->dy = rand() % 2 ? 1 : -1;
        s->alpha = (unsigned char)(64 + rand() % 192);
    }
    return sprites;
}

void Move(Sprite* s) {
    s->x += s->dx;
    /* Turns on reaching a bound: x at 768 sets dx to -1, x at 0 sets it back to 1. */
    if (s->x >= kWidth - kSize) s->dx = -1;
    else if (s->x <= 0) s->dx = 1;
    s->y += s->dy;
    if (s->y >= kHeight - kSize) s->dy = -1;
    else if (s->y <= 0) s->dy = 1;
}

unsigned char* ReadSheet(const char* path, int* width, int* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return NULL;
    /* Set after the header is read so libpng converts the file to 8-bit RGBA; PNG_IMAGE_SIZE is
       then width * height * 4 bytes. */
    image.format = PNG_FORMAT_RGBA;
    png_bytep pixels = malloc(PNG_IMAGE_SIZE(image));
    if (!pixels || !png_image_finish_read(&image, NULL, pixels, 0, NULL)) {
        free(pixels);
        png_image_free(&image);
        return NULL;
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return pixels;
}
