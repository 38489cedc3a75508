/* A raw OpenGL 1.1 sprite batch written plainly, the way a careful hand would: the benchmark's
 * workload (an 800 x 600 window, N 32 x 32 cells of the sprite sheet, per-sprite opacity in the
 * vertex colour, source-over blending) from one interleaved client array of x, y, u, v as floats
 * and RGBA as bytes, GL_QUADS, 6000 sprites per glDrawArrays, nearest filtering, the texture
 * modulated by the colour, no glFinish: each frame ends with the swap alone. The window comes from
 * SDL with SDL's default depth buffer. Prints one line: sprites, frames, mean and median frame time
 * in milliseconds, the depth buffer's bits and the renderer.
 *
 *   quorrel-peer-plaingl SHEET.png SPRITES FRAMES [WARMUP]
 */
#include <GL/gl.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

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

    Sprite* sprites = MakeSprites(count);
    BatchVertex* vertices = malloc(sizeof(BatchVertex) * 4 * kSpritesPerDraw);
    double* times = malloc(sizeof(double) * (size_t)frames);
    if (!sprites || !vertices || !times) return 1;
    SetUpBatch(vertices);

    const double toMs = 1000.0 / (double)SDL_GetPerformanceFrequency();
    for (int frame = -warmup; frame < frames; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        DrawBatch(sprites, count, vertices, sheetWidth, sheetHeight);
        SDL_GL_SwapWindow(window);
        if (frame >= 0) times[frame] = (double)(SDL_GetPerformanceCounter() - start) * toMs;
    }

    double sum = 0;
    for (int i = 0; i < frames; ++i) sum += times[i];
    qsort(times, (size_t)frames, sizeof(double), CompareDoubles);
    printf("plaingl %d sprites %d frames mean %.3f ms median %.3f ms depth %d bits renderer %s\n", count, frames,
           sum / frames, times[frames / 2], DepthBits(), (const char*)glGetString(GL_RENDERER));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
