#pragma once
// quorrel-bench's command line: what to run, how long, and where the results go.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/Comparison.h"

enum class Backend { OpenGL, DirectX };

// "gl" or "dx", as the options and the reports name them.
const char* BackendName(Backend backend);

// Sprite counts move in the program's key steps, within its table.
constexpr int kSpriteStep = 100;
constexpr int kMaxSpriteCount = 50000;

struct BenchOptions {
    std::vector<Backend> backends{Backend::OpenGL};
    bool backendsGiven = false; // --validate checks every back end unless --backend names some
    bool windowed = true;
    std::vector<int> sprites{2000};
    bool spritesGiven = false;
    int frames = 600;
    // The warm-up is a number of frames, or seconds when warmupSeconds is positive.
    int warmupFrames = 60;
    double warmupSeconds = 0;
    bool seedGiven = false;
    uint32_t seed = 0;
    double targetFps = 0; // 0: no search
    std::string jsonFile, csvFile, chartFile, frameChartFile, screenshotFile;
    int screenshotFormat = 3; // SaveScreenshot's code, from the file's extension
    // Every this many measured frames the DirectX display and its textures are lost on purpose
    // (0: never), to run the recovery; DirectX only.
    int loseDeviceEvery = 0;
    // The software device's thread count (0: one per core) and span loops' instruction set
    // ("auto", "sse2", "avx2" or "avx512"); DirectX only, the pixels are the same whatever they are.
    int deviceThreads = 0;
    std::string instructionSet = "auto";
    int deviceCacheKib = 0; // 0: one band per thread
    // Frames the software device may have drawn and not yet shown: 0 none (each frame drawn and
    // shown before the flip returns), 2 one shown at the next flip.
    int deviceQueue = 2;
    // The DirectX device: "system" (the system's DirectDraw) or "software" (ours); empty: the
    // default of this system and its QUORREL_DIRECTX_DEVICE.
    std::string directXDevice;
    // Baselines by name (see Baselines.h): this run saved as one, or compared with one.
    std::string saveBaseline, baseline;
    // "quorrel-bench compare A.json B.json": two files compared, nothing run.
    bool compare = false;
    std::string compareA, compareB;
    // How a comparison judges (--threshold, --allow-different) and whether a slower run fails.
    CompareSettings comparing;
    bool failOnRegression = false;
    bool quiet = false;
    bool help = false;
    // --scene, as given (NAME[:OPTION=VALUE...] or "all"), in order; read against the scenes by
    // ParseSceneList (tools/scenes/Scene.h). Empty: the sprites scene.
    std::vector<std::string> scenes;
    bool listScenes = false;
    // --validate: the scenes' validation frames checked against the reference instead of timed;
    // failures' pictures go to validateFolder.
    bool validate = false;
    std::string validateFolder = "quorrel-validation";
};

// Reads the arguments after the program name. On a bad option or value returns false with a
// one-line message that names the option.
bool ParseBenchOptions(const std::vector<std::string>& args, BenchOptions* options, std::string* error);

// SaveScreenshot's format for a file name by its extension (.bmp 0, .jpg/.jpeg 1, .tga 2,
// .png 3, any letter case); -1 for any other.
int ScreenshotFormatForFile(const std::string& fileName);

// The --help text.
const char* BenchUsage();
