#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "engine/window/KWindowGL.h"
#include "platform/shared/Windows.h"

TEST(Startup, TrimBuildFolderCutsOneBuildFolderOfLongEnoughPaths) {
    const struct {
        const char* directory;
        const char* expected;
    } cases[] = {
        {"/games/bench/Release", "/games/bench"},
        {"/abcdef/debug", "/abcdef"},   // 13 characters
        {"/abcde/debug", "/abcde"},     // 12: the shortest that is cut
        {"/abcd/debug", "/abcd/debug"}, // 11: too short
        {"/abcdefg/release", "/abcdefg"},
        {"/abcde/release", "/abcde"},       // 14
        {"/abcd/release", "/abcd/release"}, // 13: too short
        {"/abcdef/DEBUG", "/abcdef"},
        {"/games/release/debug", "/games/release"}, // one cut only
        {"/games/bench", "/games/bench"},
        {"/games/mydebug", "/games/mydebug"},
    };
    // Written with '/', the cases run with the system's own separator.
    auto native = [](std::string path) {
        for (char& c : path)
            if (c == '/') c = platform::kDirectorySeparator;
        return path;
    };
    for (const auto& c : cases) {
        std::string directory = native(c.directory);
        TrimBuildFolder(directory.data());
        EXPECT_EQ(directory.c_str(), native(c.expected)) << c.directory;
    }
}

// The program's folder is read into a buffer that grows until the path fits, so a path that
// does not fit must be told apart from one that just fits.
TEST(Startup, TheProgramPathTellsWhenItWasCut) {
    char full[4096];
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), full, sizeof full);
    ASSERT_GT(length, 5u);
    ASSERT_LT(length, sizeof full);
    EXPECT_EQ(std::strlen(full), length);
    for (DWORD size : {DWORD(1), DWORD(5), length, length + 1}) {
        std::vector<char> buffer(size, 'x');
        const DWORD got = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer.data(), size);
        const bool fits = size > length;
        EXPECT_EQ(got, fits ? length : size) << size;
        // A cut path ends in a terminator on Windows since Vista, not on XP (nor under Wine):
        // only the characters before the buffer's last are the same everywhere.
        const DWORD shown = fits ? length : size - 1;
        EXPECT_EQ(std::string(buffer.data(), shown), std::string(full, shown)) << size;
        if (fits) {
            EXPECT_EQ(buffer[length], '\0') << size;
        }
    }
}

TEST(KWindowGLUnit, SetMaxFrameRateSetsTheFrameInterval) {
    const struct {
        int framesPerSecond;
        int interval;
    } cases[] = {{60, 16}, {1000, 1}, {2000, 0}, {1, 1000}, {0, 0}, {-5, 0}};
    KWindowGL window(false);
    for (const auto& c : cases) {
        window.frameInterval = -1;
        window.SetMaxFrameRate(c.framesPerSecond);
        EXPECT_EQ(window.frameInterval, c.interval) << c.framesPerSecond;
    }
    EXPECT_EQ(window.GetVideoMemory(), -1);
}

TEST(KWindowGLUnit, SoftwareRenderersAreNotAccelerated) {
    EXPECT_TRUE(KWindowGL::IsAcceleratedDriver("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(KWindowGL::IsAcceleratedDriver("NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2"));
    EXPECT_FALSE(KWindowGL::IsAcceleratedDriver("Microsoft Corporation", "Direct3D wrapper"));
    EXPECT_FALSE(KWindowGL::IsAcceleratedDriver("Someone", "GDI Generic"));
    EXPECT_FALSE(KWindowGL::IsAcceleratedDriver("Someone", "gdi GENERIC"));
    EXPECT_FALSE(KWindowGL::IsAcceleratedDriver(nullptr, nullptr));
}
