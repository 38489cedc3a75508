/*
 * Tests the engine clock's conversion from a performance-counter reading to 32-bit milliseconds,
 * and the reading itself through InitEngine and GetMilliseconds. CounterToMilliseconds is checked
 * by table: it truncates toward zero, wraps modulo 2^32, survives counters whose product with 1000
 * overflows int64, and yields 0 for a zero or negative frequency. The live tests bracket
 * GetMilliseconds between two reads of the same source and compare with unsigned differences, so a
 * wrap between the reads still passes. The fallback test clears g_counterAvailable and then calls
 * InitEngine again, so that later tests see the counter restored.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/Clock.h"
#include "platform/shared/Windows.h"

namespace {

TEST(Clock, ConvertsCounterToMilliseconds) {
    const int64_t nanoseconds = 1000000000;
    // A nanosecond counter ticks 86400 × 10^9 times a day, so 200 days times 1000 is far past
    // INT64_MAX.
    const int64_t dayNs = 86400 * nanoseconds;
    // Each expected value is the counter's milliseconds truncated toward zero and then reduced
    // modulo 2^32, so a negative counter wraps like any other value.
    struct Case {
        int64_t counter, frequency;
        uint32_t expected;
    } cases[] = {
        {7159090, 3579545, 2000},
        {7159089, 3579545, 1999}, // truncates, never rounds up
        {3579544, 3579545, 999},
        {0, 1000, 0},
        {-1500, 1000, uint32_t(-1500)},
        {-1999, 1000, uint32_t(-1999)}, // toward zero
        // A nanosecond counter 200 days after boot, where counter * 1000 overflows int64.
        {200 * dayNs + 123456789, nanoseconds, uint32_t(uint64_t(200 * 86400000LL + 123))},
        {INT64_MAX, 1, 4294966296u}, // (2^63 - 1) * 1000 = -1000 modulo 2^32
        {12345, 0, 0},
        {12345, -10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CounterToMilliseconds(c.counter, c.frequency), c.expected)
            << c.counter << " at " << c.frequency;
    }
}

TEST(Clock, DifferencesSurviveThe32BitWrap) {
    const int64_t frequency = 1000;
    const int64_t wrap = int64_t(1) << 32;
    // With 1000 ticks a second the count is already milliseconds: 2^32 - 5 reduces to 4294967291,
    // and 2^32 + 5 reduces to 5.
    uint32_t before = CounterToMilliseconds(wrap - 5, frequency);
    uint32_t after = CounterToMilliseconds(wrap + 5, frequency);
    EXPECT_EQ(before, 4294967291u);
    EXPECT_EQ(after, 5u);
    // Unsigned subtraction brings the wrap back out: 5 - 4294967291 modulo 2^32 is 10.
    EXPECT_EQ(uint32_t(after - before), 10u);
}

TEST(Clock, ReadsThePerformanceCounter) {
    InitEngine();
    // Calling InitEngine a second time must leave the same frequency and availability as one call.
    InitEngine();
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(g_counterAvailable);
    EXPECT_EQ(g_counterFrequency, frequency.QuadPart);

    LARGE_INTEGER first, last;
    QueryPerformanceCounter(&first);
    uint32_t now = GetMilliseconds();
    QueryPerformanceCounter(&last);
    uint32_t low = CounterToMilliseconds(first.QuadPart, frequency.QuadPart);
    uint32_t high = CounterToMilliseconds(last.QuadPart, frequency.QuadPart);
    // Taken as uint32 differences, now - low <= high - low holds exactly when now lies between the
    // two bracketing reads, even across a wrap.
    EXPECT_LE(uint32_t(now - low), uint32_t(high - low));
}

TEST(Clock, FallsBackToMultimediaTimer) {
    g_counterAvailable = false;
    uint32_t low = timeGetTime();
    uint32_t now = GetMilliseconds();
    uint32_t high = timeGetTime();
    // InitEngine queries the counter again, so tests after this one read the counter and not the
    // multimedia timer.
    InitEngine();
    EXPECT_LE(uint32_t(now - low), uint32_t(high - low));
}

TEST(Clock, MeasuresASleep) {
    InitEngine();
    uint32_t start = GetMilliseconds();
    Sleep(50);
    uint32_t elapsed = GetMilliseconds() - start;
    // Only a lower bound: a loaded machine may sleep much longer.
    EXPECT_GE(elapsed, 49u);
}

} // namespace
