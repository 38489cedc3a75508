/* A raw OpenGL 1.1 sprite batch written plainly, the way a careful hand would: the benchmark's
 * workload (an 800 x 600 window, N 32 x 32 cells of the sprite sheet, per-sprite opacity in the
 * vertex colour, source-over blending) from one interleaved client array of x, y, u, v as floats
 * and RGBA as bytes, GL_QUADS, 6000 sprites per glDrawArrays, nearest filtering, the texture
 * modulated by the colour, no glFinish: each frame ends with the swap alone. Prints one line:
 * sprites, frames, mean and median frame time in milliseconds.
 *
 *   quorrel-peer-plaingl SHEET.png SPRITES FRAMES [WARMUP]
 */
#include <GL/gl.h>
#include <SDL.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerWorkload.h"

enum { kSpritesPerDraw = 6000 };

typedef struct {
    GLfloat x, y, u, v;
    GLubyte rgba[4];
} Vertex;

static void Corner(Vertex* v, float x, float y, float u, float t, unsigned char alpha) {
    v->x = x, v->y = y, v->u = u, v->v = t;
    v->rgba[0] = v->rgba[1] = v->rgba[2] = 255;
    v->rgba[3] = alpha;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s SHEET.png SPRITES FRAMES [WARMUP]\n", argv[0]);
        return 2;
    }
    const int count = atoi(argv[2]), frames = atoi(argv[3]), warmup = argc > 4 ? atoi(argv[4]) : 10;
    if (count < 0 || frames < 1 || warmup < 0) {
        fprintf(stderr, "%s: counts must be positive\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain OpenGL 1.1 batch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    int sheetWidth = 0, sheetHeight = 0;
    if (!LoadSheet(argv[1], &sheetWidth, &sheetHeight)) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }

    Sprite* sprites = malloc(sizeof(Sprite) * (size_t)(count > 0 ? count : 1));
    Vertex* vertices = malloc(sizeof(Vertex) * 4 * kSpritesPerDraw);
    double* times = malloc(sizeof(double) * (size_t)frames);
    if (!sprites || !vertices || !times) return 1;
    srand(1);
    for (int i = 0; i < count; ++i) {
        Sprite* s = &sprites[i];
        s->cellX = rand() % kCells, s->cellY = rand() % kCells;
        s->x = rand() % (kWidth - kSize), s->y = rand() % (kHeight - kSize);
        s->dx = rand() % 2 ? 1 : -1, s->dy = rand() % 2 ? 1 : -1;
        s->alpha = (unsigned char)(64 + rand() % 192);
    }

    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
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
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices[0].rgba);

    const double toMs = 1000.0 / (double)SDL_GetPerformanceFrequency();
    const float du = (float)kSize / (float)sheetWidth, dv = (float)kSize / (float)sheetHeight;
    for (int frame = -warmup; frame < frames; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClear(GL_COLOR_BUFFER_BIT);
        for (int first = 0; first < count; first += kSpritesPerDraw) {
            const int n = count - first < kSpritesPerDraw ? count - first : kSpritesPerDraw;
            for (int i = 0; i < n; ++i) {
                Sprite* s = &sprites[first + i];
                const float x0 = (float)s->x, y0 = (float)s->y, x1 = x0 + kSize, y1 = y0 + kSize;
                const float u0 = (float)s->cellX * du, v0 = (float)s->cellY * dv, u1 = u0 + du, v1 = v0 + dv;
                Vertex* v = vertices + 4 * i;
                Corner(v, x0, y0, u0, v0, s->alpha);
                Corner(v + 1, x1, y0, u1, v0, s->alpha);
                Corner(v + 2, x1, y1, u1, v1, s->alpha);
                Corner(v + 3, x0, y1, u0, v1, s->alpha);
                Move(s);
            }
            glDrawArrays(GL_QUADS, 0, 4 * n);
        }
        SDL_GL_SwapWindow(window);
        if (frame >= 0) times[frame] = (double)(SDL_GetPerformanceCounter() - start) * toMs;
    }

    double sum = 0;
    for (int i = 0; i < frames; ++i) sum += times[i];
    qsort(times, (size_t)frames, sizeof(double), CompareDoubles);
    printf("plaingl %d sprites %d frames mean %.3f ms median %.3f ms renderer %s\n", count, frames, sum / frames,
           times[frames / 2], (const char*)glGetString(GL_RENDERER));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
