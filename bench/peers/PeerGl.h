/* What the OpenGL peers share: the sheet as a texture, and the plain batch (one interleaved client
 * array of x, y, u, v as floats and RGBA as bytes, GL_QUADS, 6000 sprites per glDrawArrays, the
 * texture modulated by the colour, source-over blending). */
#pragma once
#include <GL/gl.h>

#include "PeerWorkload.h"

enum { kSpritesPerDraw = 6000 };

typedef struct {
    GLfloat x, y, u, v;
    GLubyte rgba[4];
} BatchVertex;

/* The sheet as the bound texture with nearest filtering, or 0 when it cannot be read. */
GLuint LoadSheet(const char* path, int* width, int* height);
/* The sprites' state on the current context: the window's pixels as coordinates, the texture
 * modulated, source-over blending, the vertex, texture-coordinate and colour arrays enabled. */
void SetUpSpriteDrawing(void);
/* The same, with the client arrays pointing into VERTICES (room for kSpritesPerDraw sprites). */
void SetUpBatch(BatchVertex* vertices);
/* One frame: cleared, every sprite drawn where it is and then moved. The caller swaps. */
void DrawBatch(Sprite* sprites, int count, BatchVertex* vertices, int sheetWidth, int sheetHeight);
/* The current framebuffer's depth bits (0: no depth buffer). */
int DepthBits(void);
