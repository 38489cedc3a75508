#include <gtest/gtest.h>

#include "platform/linux/win32/System.h"

TEST(PlatformSystem, PerformanceCounterIsMonotonic) {
    LARGE_INTEGER frequency, first, second;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    Sleep(2);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GE(second.QuadPart - first.QuadPart, frequency.QuadPart / 1000);
}

TEST(PlatformSystem, PathRemoveFileSpecDropsLastComponent) {
    char path[] = "/games/bench/quorrel";
    EXPECT_TRUE(PathRemoveFileSpecA(path));
    EXPECT_STREQ(path, "/games/bench");
    char root[] = "/quorrel";
    EXPECT_TRUE(PathRemoveFileSpecA(root));
    EXPECT_STREQ(root, "/");
}
