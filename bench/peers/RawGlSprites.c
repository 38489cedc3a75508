/* The yardstick for the OpenGL back end: the benchmark's workload written straight against
 * OpenGL 1.1 with no engine around it. An 800 x 600 window, N 32 x 32 cells of the sprite sheet
 * with per-sprite opacity in the vertex colour, source-over blending, one client-array draw of
 * quads a frame, no vertical-blank wait. Prints one line: sprites, frames, mean and median frame
 * time in milliseconds, each frame finished (glFinish) and swapped.
 *
 *   quorrel-peer-rawgl SHEET.png SPRITES FRAMES [WARMUP]
 */
#include <GL/gl.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerGl.h"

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
    SDL_Window* window = SDL_CreateWindow("raw OpenGL 1.1 sprites", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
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

    Sprite* sprites = MakeSprites(count);
    GLfloat* positions = malloc(sizeof(GLfloat) * 8 * (size_t)(count > 0 ? count : 1));
    GLfloat* texels = malloc(sizeof(GLfloat) * 8 * (size_t)(count > 0 ? count : 1));
    GLubyte* colours = malloc(16 * (size_t)(count > 0 ? count : 1));
    double* times = malloc(sizeof(double) * (size_t)frames);
    if (!sprites || !positions || !texels || !colours || !times) return 1;

    SetUpSpriteDrawing();
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texels);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);

    const double toMs = 1000.0 / (double)SDL_GetPerformanceFrequency();
    const float du = (float)kSize / (float)sheetWidth, dv = (float)kSize / (float)sheetHeight;
    for (int frame = -warmup; frame < frames; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < count; ++i) {
            Sprite* s = &sprites[i];
            const float x0 = (float)s->x, y0 = (float)s->y, x1 = x0 + kSize, y1 = y0 + kSize;
            const float u0 = (float)s->cellX * du, v0 = (float)s->cellY * dv, u1 = u0 + du, v1 = v0 + dv;
            GLfloat* p = positions + 8 * i;
            GLfloat* t = texels + 8 * i;
            p[0] = x0, p[1] = y0, p[2] = x1, p[3] = y0, p[4] = x1, p[5] = y1, p[6] = x0, p[7] = y1;
            t[0] = u0, t[1] = v0, t[2] = u1, t[3] = v0, t[4] = u1, t[5] = v1, t[6] = u0, t[7] = v1;
            memset(colours + 16 * i, 255, 16);
            for (int k = 0; k < 4; ++k) colours[16 * i + 4 * k + 3] = s->alpha;
            Move(s);
        }
        glDrawArrays(GL_QUADS, 0, 4 * count);
        glFinish();
        SDL_GL_SwapWindow(window);
        if (frame >= 0) times[frame] = (double)(SDL_GetPerformanceCounter() - start) * toMs;
    }

    double sum = 0;
    for (int i = 0; i < frames; ++i) sum += times[i];
    qsort(times, (size_t)frames, sizeof(double), CompareDoubles);
    printf("rawgl %d sprites %d frames mean %.3f ms median %.3f ms renderer %s\n", count, frames, sum / frames,
           times[frames / 2], (const char*)glGetString(GL_RENDERER));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
