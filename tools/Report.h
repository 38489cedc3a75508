#pragma once
// quorrel-bench's results and the three ways it writes them: a table for people, JSON and CSV
// for scripts. Every run carries its workload and environment, so a file stands on its own.
#include <string>
#include <vector>

#include "tools/FrameStats.h"

struct MachineInfo {
    std::string cpu; // the model name, as /proc/cpuinfo gives it
    int cores = 0;
    std::string system; // kernel name and release
    // Of the processor's instruction sets, those that decide drawing speed ("sse2", "avx2",
    // "avx512f", ...), in a fixed order.
    std::vector<std::string> instructionSets{};
    std::string caches{};        // "L1d 48K, L1i 32K, L2 1280K, L3 49152K": the first core's, by level
    std::string displayServer{}; // the video driver the windows went through ("x11", "wayland")
};

struct RunResult {
    std::string backend;       // "gl" or "dx"
    std::string device;        // the OpenGL renderer, or the software device with threads and instruction set
    std::string directXDevice; // DirectX runs: "system", "software" or "opengl" (the DirectDraw drawn with); else empty
    std::string deviceRule;    // DirectX runs: how that device was chosen (the default's rule names the renderer)
    std::string format;        // the target's pixel format
    std::string window;        // "window" or "fullscreen"
    int width = 0, height = 0; // the window's real client size
    int sprites = 0; // what one frame draws: sprites, blits, glyphs... (the scene's count)
    unsigned seed = 0;
    // The scene drawn and its options, every one ("size=32:count=2000:..."). Files from before
    // scenes hold sprites runs with no options written: empty here.
    std::string scene = "sprites";
    std::string sceneOptions;
    std::string warmup; // as given: "60" frames or "2s"
    // The software device's settings as asked for (DirectX only; -1 and empty on OpenGL):
    // threads 0 means one per core, the instruction set "auto" the widest there is. The device
    // text above says what they came to on this machine.
    int deviceThreads = -1;
    std::string instructionSet;
    int deviceCacheKib = 0; // the cache the device's bands were sized for; 0 one band per thread
    int deviceQueue = -1;   // frames the device may queue; -1 unknown (files from before the queue)
    std::string driver;     // the OpenGL version text (it names the driver); empty on DirectX
    FrameStats stats;
    std::vector<double> frameMs; // every measured frame, in order
    double drawCalls = 0;        // per frame
    bool search = false;         // a probe of the --target-fps search rather than a --sprites run
};

// A back end that was asked for and could not run, with the reason.
struct SkippedBackend {
    std::string backend;
    std::string reason;
};

// What --target-fps found for one back end; sprites -1 when no count reaches the rate.
struct SearchOutcome {
    std::string backend;
    double targetFps = 0;
    int sprites = -1;
};

// A suite's score on one back end (and DirectX device): the geometric mean of its scenes' frame
// rates, with the scenes it covers; two scores compare only over the same scenes.
struct SuiteScoreResult {
    std::string backend;
    std::string directXDevice;
    double score = 0;
    std::vector<std::string> scenes; // "sprites:size=32:...", in the order run
};

struct BenchReport {
    std::string version; // the program's, from the build: git's description of its source
    MachineInfo machine;
    std::vector<RunResult> runs;
    std::vector<SkippedBackend> skipped;
    std::vector<SearchOutcome> searches;
    std::vector<SuiteScoreResult> scores{};
};

// Reads the CPU model and core count of this machine from cpuinfo text (the file's content);
// cores counts the "processor" entries.
MachineInfo MachineFromCpuinfo(const std::string& cpuinfo);
// This machine: /proc/cpuinfo, the first core's caches in sysfs and uname. The display server
// is for the caller to add, once a window has been made.
MachineInfo ThisMachine();
// "L1d 48K, L2 1280K" from the caches' sysfs folder (.../cpu0/cache); empty when unreadable.
std::string CachesFromSysfs(const std::string& cacheFolder);

// A JSON string literal: quotes, backslashes and control characters escaped; bytes of 0x80
// and above pass through (the text is UTF-8).
std::string JsonString(const std::string& text);
// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// A row's name: its back end, and for DirectX its device (dx-soft, dx-gl, dx-sys) when the
// report holds runs of more than one device.
std::string RowName(const RunResult& run, bool severalDevices);
bool HoldsSeveralDevices(const BenchReport& report);
std::string FormatTable(const BenchReport& report);
// {"version": ..., "machine": {...}, "runs": [{...}, ...], "skipped": [...], "searches": [...]}
// (written by ReportJson.cpp, with ReadJson).
std::string FormatJson(const BenchReport& report);
// A report read back from FormatJson's text. Fields added since the first files are optional,
// so older files still read (without frame times). False with the reason on malformed text or
// a missing or mistyped field.
bool ReadJson(const std::string& text, BenchReport* report, std::string* error);
// A header line and one line per run; the machine's columns repeat on every line so that
// files from several machines can be concatenated.
std::string FormatCsv(const BenchReport& report);
