/* What the raw OpenGL peers share: the benchmark's sprites, bouncing as in the benchmark, and the
 * sprite sheet loaded into a texture with nearest filtering. */
#pragma once
#include <GL/gl.h>

enum { kWidth = 800, kHeight = 600, kSize = 32, kCells = 8 };

typedef struct {
    int x, y, dx, dy, cellX, cellY;
    unsigned char alpha;
} Sprite;

/* For qsort over frame times. */
int CompareDoubles(const void* a, const void* b);
/* The sheet as the bound texture, or 0 when it cannot be read. */
GLuint LoadSheet(const char* path, int* width, int* height);
/* One step of a sprite, turning at the window's edges. */
void Move(Sprite* s);
