#include "engine/core/Clock.h"

#include "platform/shared/Windows.h"

bool g_counterAvailable = false;
int64_t g_counterFrequency = 0;

void InitEngine() {
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    g_counterAvailable = QueryPerformanceFrequency(&frequency) != FALSE;
    g_counterFrequency = frequency.QuadPart;
    // A counter without a positive rate cannot be converted to time.
    if (g_counterFrequency <= 0) g_counterAvailable = false;
}

uint32_t CounterToMilliseconds(int64_t counter, int64_t frequency) {
    if (frequency <= 0) return 0;
    // Whole seconds and the remainder apart: counter * 1000 in one step overflows int64 after
    // about 106 days of a nanosecond counter. Both parts truncate toward zero with the same
    // sign, so the sum equals the one-step quotient wherever that does not overflow; the
    // seconds part is scaled modulo 2^64, which keeps the low 32 bits right.
    int64_t seconds = counter / frequency;
    int64_t rest = counter % frequency;
    uint64_t ms = uint64_t(seconds) * 1000u + uint64_t(rest * 1000 / frequency);
    return uint32_t(ms);
}

uint32_t GetMilliseconds() {
    if (g_counterAvailable) {
        LARGE_INTEGER counter;
        if (QueryPerformanceCounter(&counter)) {
            return CounterToMilliseconds(counter.QuadPart, g_counterFrequency);
        }
    }
    return timeGetTime();
}
