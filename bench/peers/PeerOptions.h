/* The command line of the peers on plain Xlib: the positionals every peer takes, and options.
 *
 *   PROGRAM SHEET.png SPRITES FRAMES [WARMUP] [--threads N] [--screenshot FILE.png]
 *
 * --screenshot writes what the window shows after the last frame. --threads is taken only where
 * the program says so (0: one per core). */
#pragma once

typedef struct {
    const char* sheet;
    int count, frames, warmup;
    int threads;            /* -1 when not given */
    const char* screenshot; /* NULL when not given */
} PeerOptions;

/* Fills OPTIONS from the command line; on a mistake prints it with the usage on standard error
 * and returns 0. */
int ParsePeerOptions(int argc, char** argv, int takesThreads, PeerOptions* options);
/* A monotonic clock in milliseconds. */
double NowMs(void);
