// quorrel-bench's command line: every option, the forms of its values, and the one-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/BenchOptions.h"

namespace {

// Expects the parse to succeed and prints the parser's error if it fails. Because this uses EXPECT
// and not ASSERT, the options are still returned after a failure, so the caller's own checks go on
// running and report too.
BenchOptions Parse(const std::vector<std::string>& args) {
    BenchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBenchOptions(args, &options, &error)) << error;
    return options;
}

// Parsing no arguments shows the defaults. A targetFps of 0 goes with the one-entry sprite list
// {2000}, while an empty string for each output file means that file is not written.
TEST(BenchOptions, DefaultsAreOneOpenGLRunInAWindow) {
    BenchOptions options = Parse({});
    EXPECT_EQ(options.backends, std::vector<Backend>{Backend::OpenGL});
    EXPECT_TRUE(options.windowed);
    EXPECT_EQ(options.sprites, std::vector<int>{2000});
    EXPECT_EQ(options.frames, 600);
    EXPECT_EQ(options.warmupFrames, 60);
    EXPECT_EQ(options.warmupSeconds, 0);
    EXPECT_FALSE(options.seedGiven);
    EXPECT_EQ(options.targetFps, 0);
    EXPECT_TRUE(options.jsonFile.empty() && options.csvFile.empty() && options.chartFile.empty() &&
                options.screenshotFile.empty());
    EXPECT_FALSE(options.quiet);
    EXPECT_FALSE(options.help);
}

TEST(BenchOptions, EveryOptionIsRead) {
    // The seed 4294967295 is the largest value accepted; one more is rejected among the bad cases.
    // "2s" puts the warm-up in seconds and clears the default 60 warm-up frames. "frame.BMP" still
    // gives format 0, so the extension is matched without regard to case.
    BenchOptions options =
        Parse({"--backend", "both",         "--fullscreen", "--sprites", "2000,10000,50000", "--frames",
               "5",         "--warmup",     "2s",           "--seed",    "4294967295",       "--target-fps",
               "59.5",      "--json",       "out.json",     "--csv",     "out.csv",          "--chart",
               "chart.png", "--screenshot", "frame.BMP",    "--quiet"});
    EXPECT_EQ(options.backends, (std::vector<Backend>{Backend::OpenGL, Backend::DirectX}));
    EXPECT_FALSE(options.windowed);
    EXPECT_EQ(options.sprites, (std::vector<int>{2000, 10000, 50000}));
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.warmupSeconds, 2);
    EXPECT_EQ(options.warmupFrames, 0);
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.targetFps, 59.5);
    EXPECT_EQ(options.jsonFile, "out.json");
    EXPECT_EQ(options.csvFile, "out.csv");
    EXPECT_EQ(options.chartFile, "chart.png");
    EXPECT_EQ(options.screenshotFile, "frame.BMP");
    EXPECT_EQ(options.screenshotFormat, 0);
    EXPECT_TRUE(options.quiet);

    // --lose-device-every needs a DirectX back end. The second case puts that option before
    // --backend, so the check is made against the final back-end set once every argument has been
    // read, not when the option is met.
    EXPECT_EQ(Parse({"--backend", "dx", "--lose-device-every", "100"}).loseDeviceEvery, 100);
    EXPECT_EQ(Parse({"--lose-device-every=1", "--backend", "both"}).loseDeviceEvery, 1)
        << "the back end may come after";
    EXPECT_EQ(Parse({}).loseDeviceEvery, 0);

    // Every device setting has its own default when absent: 0 threads, "auto", 0 KiB of cache, a
    // queue of 2 and an empty device name. Each explicit value is kept exactly as given, including
    // a queue of 0.
    EXPECT_EQ(Parse({}).deviceThreads, 0);
    EXPECT_EQ(Parse({"--device-threads", "1"}).deviceThreads, 1);
    EXPECT_EQ(Parse({}).instructionSet, "auto");
    EXPECT_EQ(Parse({"--instruction-set=sse2"}).instructionSet, "sse2");
    EXPECT_EQ(Parse({}).deviceCacheKib, 0);
    EXPECT_EQ(Parse({"--device-cache-kib", "512"}).deviceCacheKib, 512);
    EXPECT_EQ(Parse({}).deviceQueue, 2);
    EXPECT_EQ(Parse({"--device-queue", "0"}).deviceQueue, 0);
    EXPECT_EQ(Parse({}).directXDevice, "") << "the system's default device";
    EXPECT_EQ(Parse({"--device", "system"}).directXDevice, "system");
    EXPECT_EQ(Parse({"--device", "opengl"}).directXDevice, "opengl");
    // Option names match whole, so "--device" must not claim "--device-threads" by prefix, nor the
    // reverse. Both values land in their own fields.
    EXPECT_EQ(Parse({"--device=software", "--device-threads", "2"}).directXDevice, "software")
        << "not taken for --device-threads, nor the other way round";
    EXPECT_EQ(Parse({"--device=software", "--device-threads", "2"}).deviceThreads, 2);

    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_EQ(Parse({"--backend", "dx"}).backends, std::vector<Backend>{Backend::DirectX});
}

// Each repeated option overwrites the earlier value. "--frames=7" then "--frames 9" gives 9, and
// the equals form works for lists as well as single numbers.
TEST(BenchOptions, LaterOptionsWinAndValuesMayFollowAnEqualsSign) {
    BenchOptions options =
        Parse({"--fullscreen", "--window", "--frames=7", "--frames", "9", "--sprites=0,50000"});
    EXPECT_TRUE(options.windowed);
    EXPECT_EQ(options.frames, 9);
    EXPECT_EQ(options.sprites, (std::vector<int>{0, 50000}));
    // The two warm-up forms exclude each other: a later frame count of 10 resets the seconds from
    // "2s" to 0, not just the frame field.
    EXPECT_EQ(Parse({"--warmup", "2s", "--warmup", "10"}).warmupSeconds, 0);
}

// A bare integer counts frames and a trailing s or S counts seconds. "0.5s" shows fractions are
// allowed with the suffix, while the bad cases reject "1.5" without it.
TEST(BenchOptions, WarmUpIsFramesOrSeconds) {
    const struct {
        const char* value;
        int frames;
        double seconds;
    } cases[] = {{"0", 0, 0}, {"120", 120, 0}, {"2s", 0, 2}, {"0.5s", 0, 0.5}, {"3S", 0, 3}};
    for (const auto& c : cases) {
        BenchOptions options = Parse({"--warmup", c.value});
        EXPECT_EQ(options.warmupFrames, c.frames) << c.value;
        EXPECT_EQ(options.warmupSeconds, c.seconds) << c.value;
    }
}

// Giving --target-fps drops the default list of 2000 sprites, so a search runs with no fixed
// counts unless --sprites is also given. An explicit list is then kept as is.
TEST(BenchOptions, ASearchWithoutAListRunsNoList) {
    EXPECT_TRUE(Parse({"--target-fps", "60"}).sprites.empty());
    EXPECT_EQ(Parse({"--target-fps", "60", "--sprites", "500"}).sprites, std::vector<int>{500});
}

// Every case must fail with a message that names the option and holds no newline. The cases show
// several rules: "--sprite" is not taken as an abbreviation, 50000 is accepted but 50001 is not,
// and back-end names are case-sensitive. The fps value also refuses an exponent even though "59.5"
// passes, and a flag such as --quiet takes no "=value".
TEST(BenchOptions, BadOptionsAndValuesGetOneLineNamingTheOption) {
    const struct {
        std::vector<std::string> args;
        const char* named; // must appear in the message
    } cases[] = {
        {{"--sprite", "10"}, "--sprite"},
        {{"-x"}, "-x"},
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--sprites", "2000,,3000"}, "--sprites"},
        {{"--sprites", "2000,"}, "--sprites"},
        {{"--sprites", "50001"}, "--sprites"},
        {{"--sprites", "-5"}, "--sprites"},
        {{"--sprites", ""}, "--sprites"},
        {{"--backend", "vulkan"}, "--backend"},
        {{"--backend", "GL"}, "--backend"},
        {{"--warmup", "1.5"}, "--warmup"},
        {{"--warmup", "s"}, "--warmup"},
        {{"--warmup", "2ms"}, "--warmup"},
        {{"--warmup", "-1"}, "--warmup"},
        {{"--warmup", "4000s"}, "--warmup"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--target-fps", "0"}, "--target-fps"},
        {{"--target-fps", "inf"}, "--target-fps"},
        {{"--target-fps", "1e2"}, "--target-fps"},
        {{"--json"}, "--json"},
        {{"--json="}, "--json"},
        {{"--csv", ""}, "--csv"},
        {{"--chart", "chart.bmp"}, "--chart"},
        {{"--screenshot", "frame.gif"}, "--screenshot"},
        {{"--screenshot", "png"}, "--screenshot"},
        {{"--quiet=1"}, "--quiet"},
        {{"--backend", "dx", "--lose-device-every", "0"}, "--lose-device-every"},
        {{"--backend", "dx", "--lose-device-every", "-3"}, "--lose-device-every"},
        {{"--lose-device-every", "100"}, "--lose-device-every"}, // OpenGL alone cannot lose it
        {{"--backend", "dx", "--lose-device-every", "100", "--backend", "gl"}, "--lose-device-every"},
        {{"--device-threads", "-1"}, "--device-threads"},
        {{"--device-threads", "65"}, "--device-threads"},
        {{"--instruction-set", "AVX2"}, "--instruction-set"},
        {{"--instruction-set", "neon"}, "--instruction-set"},
        {{"--device-cache-kib", "-1"}, "--device-cache-kib"},
        {{"--device-cache-kib", "512k"}, "--device-cache-kib"},
        {{"--device-queue", "3"}, "--device-queue"},
        {{"--device-queue", "-1"}, "--device-queue"},
        {{"--device", "hal"}, "--device"},
        {{"--device", "System"}, "--device"},
        {{"--device"}, "--device"},
        {{"compare", "a.json", "b.json", "--device", "system"}, "--device"},
    };
    // Each case starts from a fresh options object and error string, so nothing carries over
    // between cases.
    for (const auto& c : cases) {
        BenchOptions options;
        std::string error;
        std::string shown;
        // The arguments are joined with spaces only to label a failing case in the test output.
        for (const std::string& arg : c.args)
            shown += arg + " ";
        EXPECT_FALSE(ParseBenchOptions(c.args, &options, &error)) << shown;
        EXPECT_NE(error.find(c.named), std::string::npos) << shown << "-> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << shown << "-> " << error;
    }
}

// The codes are 0 for bmp, 1 for jpg or jpeg, 2 for tga, 3 for png and -1 for anything else. Only
// the final extension of the file name counts: "dir.png/a.tga" gives 2, "a.png.txt" gives -1, and
// "png" with no dot gives -1.
TEST(BenchOptions, ScreenshotFormatFollowsTheExtension) {
    const struct {
        const char* file;
        int format;
    } cases[] = {{"a.bmp", 0}, {"a.jpg", 1},  {"a.JPEG", 1}, {"dir.png/a.tga", 2},
                 {"a.Png", 3}, {"a.gif", -1}, {"png", -1},   {"a.png.txt", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotFormatForFile(c.file), c.format) << c.file;
}

} // namespace
