#include "engine/graphic/KGraphicGL.h"

// One batch for the whole program, in static storage: the benchmark's frames allocate nothing.
float KGraphicGL::batchVertices[batchCapacity * 2];
float KGraphicGL::batchColors[batchCapacity * 4];
float KGraphicGL::batchTexCoords[batchCapacity * 2];
int KGraphicGL::batchVertexCount = 0;
bool KGraphicGL::batchArraysEnabled = false;

void KGraphicGL::BeginBatch() { batchVertexCount = 0; }

void KGraphicGL::BlitBatched(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom, float alpha,
                             float hotX, float hotY) {
    if (zoom == 0) return;
    if (alpha <= 0) return;
    if (batchVertexCount >= batchCapacity) {
        EndBatch();
        BeginBatch();
    }

    float w = sx2 - sx1;
    float h = sy2 - sy1;
    float cx = w / 2 + hotX;
    float cy = h / 2 + hotY;
    float left = dx + cx - zoom * cx;
    float right = dx + w - cx + zoom * cx;
    float top = dy + cy - zoom * cy;
    float bottom = dy + h - cy + zoom * cy;

    float red = 1, green = 1, blue = 1, opacity = alpha;
    if (blitColorEnabled) {
        red = blitRed;
        green = blitGreen;
        blue = blitBlue;
        opacity = blitAlpha * alpha;
    }

    float height = float(screenHeight);
    float yTop = height - top;
    float yBottom = height - bottom;
    // The four texture coordinates as one four-lane division (the compiler does them at once).
    const float source[4] = {sx1, sx2, sy1, sy2};
    const float side[4] = {textureWidth, textureWidth, textureHeight, textureHeight};
    float coordinate[4];
    for (int i = 0; i < 4; ++i)
        coordinate[i] = source[i] / side[i];
    const float sL = coordinate[0], sR = coordinate[1], tT = coordinate[2], tB = coordinate[3];

    int k = batchVertexCount;
    float* v = batchVertices + k * 2; // x and y; OpenGL takes z as 0
    v[0] = left;
    v[1] = yTop;
    v[2] = left;
    v[3] = yBottom;
    v[4] = right;
    v[5] = yBottom;
    v[6] = right;
    v[7] = yTop;

    float* c = batchColors + k * 4;
    for (int i = 0; i < 16; i += 4) {
        c[i] = red;
        c[i + 1] = green;
        c[i + 2] = blue;
        c[i + 3] = opacity;
    }

    float* t = batchTexCoords + k * 2;
    t[0] = sL;
    t[1] = tT;
    t[2] = sL;
    t[3] = tB;
    t[4] = sR;
    t[5] = tB;
    t[6] = sR;
    t[7] = tT;

    batchVertexCount = k + 4;
}

void KGraphicGL::EndBatch() {
    if (batchVertexCount == 0) return;
    if (!batchArraysEnabled) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, batchVertices);
        glColorPointer(4, GL_FLOAT, 0, batchColors);
        glTexCoordPointer(2, GL_FLOAT, 0, batchTexCoords);
        batchArraysEnabled = true;
    }
    BindTexture();
    glEnable(GL_BLEND);
    glBlendFunc(sourceBlend, destBlend);
    glDrawArrays(GL_QUADS, 0, batchVertexCount);
    ++g_batchDrawCalls;
    // Drawing from a colour array leaves the current colour undefined.
    glColor4f(1, 1, 1, 1);
    batchVertexCount = 0;
}
