/* What every peer shares: the benchmark's sprites, placed by the same seed and bouncing as in the
 * benchmark, and the sprite sheet's pixels. No graphics library here: the OpenGL peers add
 * PeerGl.h, the compositor peer draws from the pixels itself. */
#pragma once

enum { kWidth = 800, kHeight = 600, kSize = 32, kCells = 8 };

typedef struct {
    int x, y, dx, dy, cellX, cellY;
    unsigned char alpha;
} Sprite;

/* For qsort over frame times. */
int CompareDoubles(const void* a, const void* b);
/* COUNT sprites (at least one allocated) as every peer places them: srand(1), then per sprite its
 * cell, position, direction and opacity (64 to 255). NULL when memory runs out. */
Sprite* MakeSprites(int count);
/* One step of a sprite, turning at the window's edges. */
void Move(Sprite* s);
/* The sheet's pixels as RGBA bytes, row after row (free them), or NULL when it cannot be read. */
unsigned char* ReadSheet(const char* path, int* width, int* height);
