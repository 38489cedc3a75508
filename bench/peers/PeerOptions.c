/* Parses the peers' shared command line and gives them a millisecond clock. The define must
   precede every include so that time.h declares clock_gettime. */
#define _POSIX_C_SOURCE 200809L
#include "PeerOptions.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* A whole number from MIN to INT_MAX, nothing else. */
static int ParseCount(const char* text, int min, int* value) {
    char* end;
    errno = 0;
    const long n = strtol(text, &end, 10);
    /* Rejects empty text (end == text), trailing characters such as "12x", values too big for long
       (errno), and those below MIN or above INT_MAX; strtol still takes leading spaces and a plus
       sign. */
    if (errno || end == text || *end || n < min || n > INT_MAX) return 0;
    *value = (int)n;
    return 1;
}

static int Usage(const char* program, int takesThreads, const char* mistake) {
    fprintf(stderr, "%s: %s\nusage: %s SHEET.png SPRITES FRAMES [WARMUP]%s [--screenshot FILE.png]\n", program,
            mistake, program, takesThreads ? " [--threads N]" : "");
    return 0;
}

int ParsePeerOptions(int argc, char** argv, int takesThreads, PeerOptions* options) {
    const char* program = argv[0];
    const char* positionals[4];
    int given = 0;
    /* Defaults for what the command line may leave out. */
    options->warmup = 10;
    options->threads = -1;
    options->screenshot = NULL;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        /* Options may sit anywhere among the positionals; where threads are not taken, --threads
           falls to the unknown-option branch. */
        if (takesThreads && strcmp(arg, "--threads") == 0) {
            if (i + 1 == argc || !ParseCount(argv[++i], 0, &options->threads))
                return Usage(program, takesThreads, "--threads needs a count (0: one per core)");
        } else if (strcmp(arg, "--screenshot") == 0) {
            if (i + 1 == argc) return Usage(program, takesThreads, "--screenshot needs a file");
            /* The next word is taken as the file even when it begins with --. */
            options->screenshot = argv[++i];
        } else if (strncmp(arg, "--", 2) == 0) {
            return Usage(program, takesThreads, "unknown option");
        } else if (given == 4) {
            return Usage(program, takesThreads, "too many arguments");
        } else {
            /* A word such as -5 is no option: it is kept as a positional and then rejected by
               ParseCount. */
            positionals[given++] = arg;
        }
    }
    if (given < 3) return Usage(program, takesThreads, "missing arguments");
    options->sheet = positionals[0];
    if (!ParseCount(positionals[1], 0, &options->count) || !ParseCount(positionals[2], 1, &options->frames) ||
        (given > 3 && !ParseCount(positionals[3], 0, &options->warmup)))
        return Usage(program, takesThreads, "SPRITES and WARMUP must be 0 or more, FRAMES 1 or more");
    return 1;
}

double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    /* Monotonic, so setting the wall clock does not distort frame times. */
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}
