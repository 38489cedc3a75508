/* Checks a peer's screenshot against the workload drawn plainly: the sprites placed by the peers'
 * seed, moved STEPS times, each cell of the sheet blended source-over with its texel's alpha times
 * the sprite's opacity onto black, in floating point. Every channel of every pixel must be within
 * TOLERANCE of it, and the picture must not be blank.
 *
 *   peerframe SHEET.png SPRITES STEPS SHOT.png [TOLERANCE]
 *
 * Prints the largest difference, where it is, and how many pixels the sprites cover; exits 1 when
 * the screenshot is wrong, 2 when it cannot be read.
 */
#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerWorkload.h"

static unsigned char* ReadShot(const char* path) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return NULL;
    if (image.width != kWidth || image.height != kHeight) {
        fprintf(stderr, "%s is %ux%u, not %dx%d\n", path, image.width, image.height, kWidth, kHeight);
        png_image_free(&image);
        return NULL;
    }
    image.format = PNG_FORMAT_RGB;
    unsigned char* pixels = malloc(PNG_IMAGE_SIZE(image));
    if (!pixels || !png_image_finish_read(&image, NULL, pixels, 0, NULL)) {
        free(pixels);
        return NULL;
    }
    return pixels;
}

/* The frame drawn plainly, RGB floats from 0 to 255. */
static float* DrawReference(const unsigned char* sheet, int sheetWidth, int sheetHeight, const Sprite* sprites,
                            int count) {
    float* frame = calloc((size_t)kWidth * kHeight * 3, sizeof(float));
    for (int i = 0; frame && i < count; ++i) {
        const Sprite* s = &sprites[i];
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int u = s->cellX * kSize + x, v = s->cellY * kSize + y;
                if (u >= sheetWidth || v >= sheetHeight) continue;
                const unsigned char* texel = sheet + 4 * ((size_t)v * (size_t)sheetWidth + (size_t)u);
                const float alpha = (float)texel[3] / 255.0f * (float)s->alpha / 255.0f;
                float* out = frame + 3 * ((size_t)(s->y + y) * kWidth + (size_t)(s->x + x));
                for (int c = 0; c < 3; ++c) out[c] = (float)texel[c] * alpha + out[c] * (1.0f - alpha);
            }
        }
    }
    return frame;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s SHEET.png SPRITES STEPS SHOT.png [TOLERANCE]\n", argv[0]);
        return 2;
    }
    const int count = atoi(argv[2]), steps = atoi(argv[3]);
    const double tolerance = argc > 5 ? atof(argv[5]) : 4.0;
    int sheetWidth = 0, sheetHeight = 0;
    unsigned char* sheet = ReadSheet(argv[1], &sheetWidth, &sheetHeight);
    unsigned char* shot = ReadShot(argv[4]);
    Sprite* sprites = MakeSprites(count);
    if (!sheet || !shot || !sprites) {
        fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[4]);
        return 2;
    }
    for (int step = 0; step < steps; ++step)
        for (int i = 0; i < count; ++i) Move(&sprites[i]);
    float* reference = DrawReference(sheet, sheetWidth, sheetHeight, sprites, count);
    if (!reference) return 2;

    double worst = 0;
    int worstX = 0, worstY = 0;
    long covered = 0, shown = 0, off = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = 3 * ((size_t)y * kWidth + (size_t)x);
            double largest = 0;
            int lit = 0, drawn = 0;
            for (int c = 0; c < 3; ++c) {
                largest = fmax(largest, fabs((double)shot[at + c] - (double)reference[at + c]));
                lit |= shot[at + c] != 0;
                drawn |= reference[at + c] >= 0.5f;
            }
            covered += drawn, shown += lit, off += largest > tolerance;
            if (largest > worst) worst = largest, worstX = x, worstY = y;
        }
    }
    printf("largest difference %.1f at %d,%d; %ld pixels beyond %.1f; sprites cover %ld pixels, the shot shows %ld\n",
           worst, worstX, worstY, off, tolerance, covered, shown);
    const int blank = shown == 0 || (count > 0 && covered == 0);
    if (blank) printf("the picture is blank\n");
    return blank || off > 0 ? 1 : 0;
}
