#include "engine/graphic/KGraphicGL.h"

#include <xmmintrin.h>

// One batch for the whole program, in static storage: the benchmark's frames allocate nothing.
float KGraphicGL::batchVertices[batchCapacity * 2];
float KGraphicGL::batchColors[batchCapacity * 4];
float KGraphicGL::batchTexCoords[batchCapacity * 2];
int KGraphicGL::batchVertexCount = 0;
bool KGraphicGL::batchArraysEnabled = false;
float KGraphicGL::batchScreenHeight = 0;

void KGraphicGL::BeginBatch() {
    batchVertexCount = 0;
}

void KGraphicGL::BlitBatched(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float zoom,
                             float alpha, float hotX, float hotY) {
    if (zoom == 0) return;
    if (alpha <= 0) return;
    if (batchVertexCount >= batchCapacity)
        return DrawFullBatchThenBlit(sx1, sy1, sx2, sy2, dx, dy, zoom, alpha, hotX, hotY);

    // Four lanes at a time, each lane doing what the plain formulas do one value at a time:
    //   w = sx2 - sx1, cx = w / 2 + hotX (h and cy alike),
    //   left = dx + cx - zoom * cx, right = dx + w - cx + zoom * cx (top and bottom alike),
    //   OpenGL y = screenHeight - y, s = sx / textureWidth, t = sy / textureHeight.
    // Subtracting a product equals adding it negated, so the lanes round exactly as those do.
    const __m128 source = _mm_setr_ps(sx1, sy1, sx2, sy2);
    const __m128 size = _mm_sub_ps(_mm_movehl_ps(source, source), _mm_movelh_ps(source, source)); // w h w h
    const __m128 pivot = _mm_add_ps(_mm_mul_ps(size, _mm_set1_ps(0.5f)), _mm_setr_ps(hotX, hotY, hotX, hotY));
    const __m128 at = _mm_setr_ps(dx, dy, dx, dy);
    const __m128 origin =
        _mm_shuffle_ps(at, _mm_add_ps(at, size), _MM_SHUFFLE(3, 2, 1, 0));           // dx dy dx+w dy+h
    const __m128 towards = _mm_xor_ps(pivot, _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f)); // cx cy -cx -cy
    const __m128 edges = _mm_sub_ps(_mm_add_ps(origin, towards), _mm_mul_ps(_mm_set1_ps(zoom), towards));
    const __m128 flipped = _mm_sub_ps(_mm_set1_ps(batchScreenHeight), edges);
    const __m128 sides = _mm_shuffle_ps(edges, flipped, _MM_SHUFFLE(3, 1, 2, 0)); // left right yTop yBottom
    const __m128 texture =
        _mm_div_ps(source, _mm_setr_ps(textureWidth, textureHeight, textureWidth, textureHeight));

    __m128 color = _mm_setr_ps(1, 1, 1, alpha);
    if (blitColorEnabled) color = _mm_setr_ps(blitRed, blitGreen, blitBlue, blitAlpha * alpha);

    // Corners in the order top-left, bottom-left, bottom-right, top-right.
    const int k = batchVertexCount;
    float* v = batchVertices + k * 2; // x and y; OpenGL takes z as 0
    _mm_storeu_ps(v, _mm_shuffle_ps(sides, sides, _MM_SHUFFLE(3, 0, 2, 0)));
    _mm_storeu_ps(v + 4, _mm_shuffle_ps(sides, sides, _MM_SHUFFLE(2, 1, 3, 1)));
    float* c = batchColors + k * 4;
    _mm_storeu_ps(c, color);
    _mm_storeu_ps(c + 4, color);
    _mm_storeu_ps(c + 8, color);
    _mm_storeu_ps(c + 12, color);
    float* t = batchTexCoords + k * 2; // s and t of the same corners
    _mm_storeu_ps(t, _mm_shuffle_ps(texture, texture, _MM_SHUFFLE(3, 0, 1, 0)));
    _mm_storeu_ps(t + 4, _mm_shuffle_ps(texture, texture, _MM_SHUFFLE(1, 2, 3, 2)));

    batchVertexCount = k + 4;
}

// Out of line and jumped to, so that the queuing path above keeps its arguments in registers
// and saves none of them around a call.
__attribute__((noinline, cold)) void KGraphicGL::DrawFullBatchThenBlit(float sx1, float sy1, float sx2,
                                                                       float sy2, float dx, float dy,
                                                                       float zoom, float alpha, float hotX,
                                                                       float hotY) {
    KGraphicGL::EndBatch();
    KGraphicGL::BeginBatch();
    BlitBatched(sx1, sy1, sx2, sy2, dx, dy, zoom, alpha, hotX, hotY);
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
