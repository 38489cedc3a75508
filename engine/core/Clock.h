#pragma once
// The engine's millisecond clock.
#include <cstdint>

// Set by InitEngine from the performance-counter probe.
extern bool g_counterAvailable;
extern int64_t g_counterFrequency;

// Probes the performance counter; safe to call any number of times. CreateKWindow calls it.
void InitEngine();

// Milliseconds since the machine started, wrapping at 2^32: use only differences taken in
// unsigned 32-bit arithmetic, or the raw value as a random seed.
uint32_t GetMilliseconds();

// counter * 1000 / frequency truncated toward zero, cut to its low 32 bits. 0 for a frequency
// that is not positive.
uint32_t CounterToMilliseconds(int64_t counter, int64_t frequency);
