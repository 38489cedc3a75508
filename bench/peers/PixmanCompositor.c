/* The benchmark's scene on pixman, the software compositor under cairo and the X server: every
 * frame the 800 x 600 x8r8g8b8 picture is cleared, then each sprite is composited with
 * pixman_image_composite32(PIXMAN_OP_OVER): its cell of the sheet (premultiplied a8r8g8b8) through
 * a solid mask of its opacity. N threads each take a band of rows and composite every sprite that
 * reaches it, clipped to the band; the frame ends when all are done. The picture is shown in a
 * plain Xlib window through MIT-SHM (XShmPutImage, then XSync), or XPutImage where the server
 * offers no shared memory. Prints one line: sprites, frames, mean and median frame time in
 * milliseconds, the threads and whether shared memory was used.
 *
 *   quorrel-peer-pixman SHEET.png SPRITES FRAMES [WARMUP] [--threads N] [--screenshot FILE.png]
 *
 * --threads 0 (the default) is one thread per core the program may run on.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <pixman.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "PeerOptions.h"
#include "PeerWindow.h"
#include "PeerWorkload.h"

/* What one thread composites into: its rows of the picture, and its own images of the sheet and
 * of the masks (pixman settles an image's state on first use, so threads do not share them). */
typedef struct {
    int top, bottom;
    pixman_image_t* rows;
    pixman_image_t* sheet;
    pixman_image_t* masks[256];
    uint32_t* bits;
    int stride;
} Band;

typedef struct {
    Band* bands;
    int threads;
    const Sprite* sprites;
    int count;
    pthread_barrier_t start, done;
    int quit;
} Scene;

typedef struct {
    Scene* scene;
    int band;
} Worker;

static void CompositeBand(const Scene* scene, const Band* band) {
    memset((char*)band->bits + (size_t)band->top * (size_t)band->stride, 0,
           (size_t)(band->bottom - band->top) * (size_t)band->stride);
    for (int i = 0; i < scene->count; ++i) {
        const Sprite* s = &scene->sprites[i];
        if (s->y + kSize <= band->top || s->y >= band->bottom) continue;
        pixman_image_composite32(PIXMAN_OP_OVER, band->sheet, band->masks[s->alpha], band->rows, s->cellX * kSize,
                                 s->cellY * kSize, 0, 0, s->x, s->y - band->top, kSize, kSize);
    }
}

static void* RunWorker(void* argument) {
    const Worker* worker = argument;
    Scene* scene = worker->scene;
    for (;;) {
        pthread_barrier_wait(&scene->start);
        if (scene->quit) return NULL;
        CompositeBand(scene, &scene->bands[worker->band]);
        pthread_barrier_wait(&scene->done);
    }
}

/* The sheet premultiplied as a8r8g8b8 words, which pixman's image then points at. */
static uint32_t* PremultipliedSheet(const char* path, int* width, int* height) {
    unsigned char* rgba = ReadSheet(path, width, height);
    if (!rgba) return NULL;
    const size_t pixels = (size_t)*width * (size_t)*height;
    uint32_t* argb = malloc(pixels * 4);
    for (size_t i = 0; argb && i < pixels; ++i) {
        const unsigned char* p = rgba + 4 * i;
        const uint32_t a = p[3];
        const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
        argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
    free(rgba);
    return argb;
}

static int SetUpBand(Band* band, int top, int bottom, uint32_t* bits, int stride, uint32_t* sheet, int sheetWidth,
                     int sheetHeight) {
    band->top = top, band->bottom = bottom, band->bits = bits, band->stride = stride;
    band->rows = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, bottom - top,
                                          (uint32_t*)((char*)bits + (size_t)top * (size_t)stride), stride);
    band->sheet = pixman_image_create_bits(PIXMAN_a8r8g8b8, sheetWidth, sheetHeight, sheet, sheetWidth * 4);
    if (!band->rows || !band->sheet) return 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        const pixman_color_t colour = {0, 0, 0, (uint16_t)(alpha * 257)};
        if (!(band->masks[alpha] = pixman_image_create_solid_fill(&colour))) return 0;
    }
    return 1;
}

static void FreeBand(Band* band) {
    if (band->rows) pixman_image_unref(band->rows);
    if (band->sheet) pixman_image_unref(band->sheet);
    for (int alpha = 0; alpha < 256; ++alpha)
        if (band->masks[alpha]) pixman_image_unref(band->masks[alpha]);
}

/* The picture the window shows: an XImage in shared memory when the server takes it, else one
 * in the program's memory. */
typedef struct {
    XImage* image;
    XShmSegmentInfo segment;
    int shared;
} Picture;

static int attachFailed;
static int NoteAttachFailure(Display* display, XErrorEvent* error) {
    (void)display, (void)error;
    attachFailed = 1;
    return 0;
}

static int MakeSharedPicture(Display* display, Visual* visual, int depth, Picture* picture) {
    if (!XShmQueryExtension(display)) return 0;
    picture->image = XShmCreateImage(display, visual, (unsigned)depth, ZPixmap, NULL, &picture->segment, kWidth,
                                     kHeight);
    if (!picture->image) return 0;
    picture->segment.shmid =
        shmget(IPC_PRIVATE, (size_t)picture->image->bytes_per_line * kHeight, IPC_CREAT | 0600);
    if (picture->segment.shmid < 0) {
        XDestroyImage(picture->image);
        return 0;
    }
    picture->segment.shmaddr = picture->image->data = shmat(picture->segment.shmid, NULL, 0);
    picture->segment.readOnly = False;
    attachFailed = 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteAttachFailure);
    const Bool attached = picture->segment.shmaddr != (char*)-1 && XShmAttach(display, &picture->segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    /* Gone once both sides detach, whatever happens to the program. */
    shmctl(picture->segment.shmid, IPC_RMID, NULL);
    if (!attached || attachFailed) {
        if (picture->segment.shmaddr != (char*)-1) shmdt(picture->segment.shmaddr);
        picture->image->data = NULL;
        XDestroyImage(picture->image);
        return 0;
    }
    picture->shared = 1;
    return 1;
}

static int MakePicture(Display* display, Visual* visual, int depth, Picture* picture) {
    memset(picture, 0, sizeof *picture);
    if (MakeSharedPicture(display, visual, depth, picture)) return 1;
    char* data = calloc((size_t)kWidth * kHeight, 4);
    picture->image = data ? XCreateImage(display, visual, (unsigned)depth, ZPixmap, 0, data, kWidth, kHeight, 32, 0)
                          : NULL;
    if (!picture->image) free(data);
    return picture->image != NULL;
}

static void FreePicture(Display* display, Picture* picture) {
    if (picture->shared) {
        XShmDetach(display, &picture->segment);
        XSync(display, False);
        shmdt(picture->segment.shmaddr);
        picture->image->data = NULL;
    }
    XDestroyImage(picture->image);
}

/* Whether the picture's pixels are x8r8g8b8 words in this machine's byte order. */
static int IsX8R8G8B8(const XImage* image) {
    const uint32_t one = 1;
    const int littleEndian = *(const unsigned char*)&one == 1;
    return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
           image->blue_mask == 0xff && image->byte_order == (littleEndian ? LSBFirst : MSBFirst);
}

/* The cores this program may run on. */
static int Cores(void) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

int main(int argc, char** argv) {
    PeerOptions options;
    if (!ParsePeerOptions(argc, argv, 1, &options)) return 2;
    int threads = options.threads > 0 ? options.threads : Cores();
    if (threads > kHeight) threads = kHeight;
    int sheetWidth = 0, sheetHeight = 0;
    uint32_t* sheet = PremultipliedSheet(options.sheet, &sheetWidth, &sheetHeight);
    if (!sheet) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], options.sheet);
        return 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    const Window window = ShowPeerWindow(display, visual, depth, "pixman");
    const GC gc = XCreateGC(display, window, 0, NULL);
    Picture picture;
    if (!MakePicture(display, visual, depth, &picture)) {
        fprintf(stderr, "%s: cannot make the window's picture\n", argv[0]);
        return 1;
    }
    if (!IsX8R8G8B8(picture.image)) {
        fprintf(stderr, "%s: the screen's pixels are not 32-bit x8r8g8b8 (depth %d, %d bits a pixel)\n", argv[0],
                depth, picture.image->bits_per_pixel);
        return 1;
    }

    Sprite* sprites = MakeSprites(options.count);
    double* times = malloc(sizeof(double) * (size_t)options.frames);
    Band* bands = calloc((size_t)threads, sizeof(Band));
    Worker* workers = calloc((size_t)threads, sizeof(Worker));
    pthread_t* ids = calloc((size_t)threads, sizeof(pthread_t));
    if (!sprites || !times || !bands || !workers || !ids) return 1;
    uint32_t* bits = (uint32_t*)picture.image->data;
    for (int i = 0; i < threads; ++i) {
        if (!SetUpBand(&bands[i], kHeight * i / threads, kHeight * (i + 1) / threads, bits,
                       picture.image->bytes_per_line, sheet, sheetWidth, sheetHeight)) {
            fprintf(stderr, "%s: pixman cannot make its images\n", argv[0]);
            return 1;
        }
    }
    Scene scene = {bands, threads, sprites, options.count, {{0}}, {{0}}, 0};
    pthread_barrier_init(&scene.start, NULL, (unsigned)threads);
    pthread_barrier_init(&scene.done, NULL, (unsigned)threads);
    for (int i = 1; i < threads; ++i) {
        workers[i] = (Worker){&scene, i};
        if (pthread_create(&ids[i], NULL, RunWorker, &workers[i]) != 0) {
            fprintf(stderr, "%s: cannot start thread %d\n", argv[0], i);
            return 1;
        }
    }

    for (int frame = -options.warmup; frame < options.frames; ++frame) {
        const double start = NowMs();
        DrainEvents(display);
        pthread_barrier_wait(&scene.start);
        CompositeBand(&scene, &bands[0]);
        pthread_barrier_wait(&scene.done);
        for (int i = 0; i < options.count; ++i) Move(&sprites[i]);
        if (picture.shared)
            XShmPutImage(display, window, gc, picture.image, 0, 0, 0, 0, kWidth, kHeight, False);
        else
            XPutImage(display, window, gc, picture.image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(display, False);
        if (frame >= 0) times[frame] = NowMs() - start;
    }
    scene.quit = 1;
    pthread_barrier_wait(&scene.start);
    for (int i = 1; i < threads; ++i) pthread_join(ids[i], NULL);
    if (options.screenshot && !SaveWindow(display, window, options.screenshot)) return 1;

    double sum = 0;
    for (int i = 0; i < options.frames; ++i) sum += times[i];
    qsort(times, (size_t)options.frames, sizeof(double), CompareDoubles);
    printf("pixman %d sprites %d frames mean %.3f ms median %.3f ms threads %d shm %s\n", options.count,
           options.frames, sum / options.frames, times[options.frames / 2], threads, picture.shared ? "yes" : "no");
    for (int i = 0; i < threads; ++i) FreeBand(&bands[i]);
    pthread_barrier_destroy(&scene.start);
    pthread_barrier_destroy(&scene.done);
    FreePicture(display, &picture);
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    free(sheet);
    free(sprites);
    free(times);
    free(bands);
    free(workers);
    free(ids);
    return 0;
}
