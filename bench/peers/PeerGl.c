/*
 * Uploads the sheet as a texture and draws the sprites through OpenGL 1.1 client arrays. DrawBatch
 * binds nothing and sets no state, so it draws with the texture LoadSheet left bound and the
 * arrays SetUpBatch pointed at the same vertex buffer.
 */
#include "PeerGl.h"

#include <stdlib.h>

GLuint LoadSheet(const char* path, int* width, int* height) {
    unsigned char* pixels = ReadSheet(path, width, height);
    if (!pixels) return 0;
    GLuint texture;
    glGenTextures(1, &texture);
    /* The texture stays bound on return, and DrawBatch relies on that. */
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, *width, *height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    free(pixels);
    return texture;
}

void SetUpSpriteDrawing(void) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    /* Bottom and top are swapped so y grows down from the window's top-left corner, as the
       sprites' pixel coordinates do. */
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void SetUpBatch(BatchVertex* vertices) {
    SetUpSpriteDrawing();
    /* The stride is the struct's size, so all three arrays read one interleaved buffer, which must
       stay allocated while drawing. */
    glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &vertices[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), vertices[0].rgba);
}

static void Corner(BatchVertex* v, float x, float y, float u, float t, unsigned char alpha) {
    v->x = x, v->y = y, v->u = u, v->v = t;
    /* White leaves the texel's colour unchanged under GL_MODULATE, so only the alpha scales the
       sprite's opacity. */
    v->rgba[0] = v->rgba[1] = v->rgba[2] = 255;
    v->rgba[3] = alpha;
}

void DrawBatch(Sprite* sprites, int count, BatchVertex* vertices, int sheetWidth, int sheetHeight) {
    /* One cell in texture coordinates: a 256-wide sheet gives du = 32 / 256 = 0.125, so cellX 3
       spans u 0.375 to 0.5. */
    const float du = (float)kSize / (float)sheetWidth, dv = (float)kSize / (float)sheetHeight;
    glClear(GL_COLOR_BUFFER_BIT);
    for (int first = 0; first < count; first += kSpritesPerDraw) {
        /* Chunks of at most kSpritesPerDraw: 13000 sprites draw as 6000, 6000 and 1000. Client
           arrays are read by glDrawArrays, so the next chunk may overwrite the buffer. */
        const int n = count - first < kSpritesPerDraw ? count - first : kSpritesPerDraw;
        for (int i = 0; i < n; ++i) {
            Sprite* s = &sprites[first + i];
            const float x0 = (float)s->x, y0 = (float)s->y, x1 = x0 + kSize, y1 = y0 + kSize;
            const float u0 = (float)s->cellX * du, v0 = (float)s->cellY * dv, u1 = u0 + du, v1 = v0 + dv;
            BatchVertex* v = vertices + 4 * i;
            Corner(v, x0, y0, u0, v0, s->alpha);
            Corner(v + 1, x1, y0, u1, v0, s->alpha);
            Corner(v + 2, x1, y1, u1, v1, s->alpha);
            Corner(v + 3, x0, y1, u0, v1, s->alpha);
            /* Moved after its corners are written, so a frame shows positions from before the
               step. */
            Move(s);
        }
        glDrawArrays(GL_QUADS, 0, 4 * n);
    }
}

int DepthBits(void) {
    GLint bits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}
