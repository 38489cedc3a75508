// quorrel-bench: the benchmark's scenes for scripts. It runs each scene asked for (by default
// the program's own frames: same sprite table, same per-frame drawing, same batch) on one or
// both back ends for a fixed number of frames after a warm-up, and reports frame-time
// statistics, frame rate and draw calls as a table, JSON and CSV, with a chart the engine draws
// itself; a suite of scenes ends with a score. --validate checks the scenes' frames instead.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/BenchmarkScene.h"
#include "app/BitmapFont.h"
#include "app/Startup.h"
#include "engine/core/Clock.h"
#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindowD3D.h"
#include "engine/window/KWindowGL.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/d3d7/OpenGLDevice.h"
#include "platform/d3d7/Performance.h"
#include "platform/d3d7/SystemDevice.h"
#include "platform/shared/DisplayServer.h"
#include "platform/shared/UserFolders.h"
#include "platform/shared/Windows.h"
#include "tools/Baselines.h"
#include "tools/BenchOptions.h"
#include "tools/BuildVersion.h"
#include "tools/Chart.h"
#include "tools/Comparison.h"
#include "tools/DeviceLossDrill.h"
#include "tools/FrameStats.h"
#include "tools/ProgressNote.h"
#include "tools/Report.h"
#include "tools/SpriteSearch.h"
#include "tools/scenes/Scene.h"
#include "tools/scenes/Validation.h"

namespace {

const int kWidth = 800, kHeight = 600;

// A scripted run has nobody to click a box away: the text on standard error is enough.
int ReportOnly(HWND, const char*, const char*, UINT) {
    return IDOK;
}

double Seconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

// On our software device, its name, thread count and instruction set describe the DirectX
// back end in every result, as the device has them (one thread per core and the widest
// instruction set the processor has, unless set otherwise).
std::string SoftwareDeviceDescription() {
    const int threads = d3d7::WorkerThreads();
    const d3d7::InstructionSet set = d3d7::ActiveInstructionSet();
    const char* instructionSet = set == d3d7::InstructionSet::Avx512 ? "AVX-512"
                                 : set == d3d7::InstructionSet::Avx2 ? "AVX2"
                                                                     : "SSE2";
    const long cacheKib = d3d7::CacheBytes() / 1024;
    const int queued = d3d7::QueuedFrames();
    return "Quorrel software device, " + std::to_string(threads) + " thread" + (threads == 1 ? "" : "s") +
           ", " + instructionSet + (cacheKib > 0 ? ", bands for " + std::to_string(cacheKib) + " KiB" : "") +
           ", " + (queued == 0 ? std::string("nothing queued") : std::to_string(queued) + " frames queued");
}

// The pixel format the frames are drawn into.
std::string TargetFormat(Backend backend) {
    if (backend == Backend::DirectX) {
        // The window's back surface: R5G6B5 in 16-bit full screen, X8R8G8B8 otherwise.
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof(description);
        if (!g_renderTarget || g_renderTarget->GetSurfaceDesc(&description) != DD_OK) return "unknown";
        return description.ddpfPixelFormat.dwRGBBitCount == 16 ? "R5G6B5" : "X8R8G8B8";
    }
    GLint red = 0, green = 0, blue = 0, alpha = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    std::string format = "R" + std::to_string(red) + "G" + std::to_string(green) + "B" + std::to_string(blue);
    if (alpha > 0) format += "A" + std::to_string(alpha);
    return format;
}

// A window of one back end with the scene loaded in it.
struct Session {
    Backend backend;
    std::unique_ptr<KWindow> window;
    std::unique_ptr<BenchmarkScene> scene; // after the window: its pictures go first
    std::unique_ptr<SceneDraw> drawing;     // the scene being run, once started
    std::string device, format, driver;
    int width = 0, height = 0;
    DeviceLossDrill* drill = nullptr; // DirectX runs that lose their display on purpose

    // Everything queued for the device is drawn and shown, so a frame's time is the time its
    // drawing and showing took.
    void WaitForDevice() const { window->FinishFrames(); }

    void DrawFrame() {
        window->SetWorldView(0, 0, 0, 1, true);
        drawing->DrawFrame();
    }

    // The scene made and started from the seed; false with the reason.
    bool Start(const SceneChoice& choice, unsigned seed, const std::string& folder, std::string* why) {
        drawing = choice.info->make(choice.settings);
        SceneContext context;
        context.window = window.get();
        context.openGL = backend == Backend::OpenGL;
        context.sheet = scene->Sheet();
        context.font = scene->Font();
        context.folder = folder;
        return drawing->Start(context, seed, why);
    }

    void Flip() { window->FlipBackBuffer(false, true); }
};

// Opens the back end's window the way the program does; null with the reason when it cannot.
std::unique_ptr<Session> OpenSession(Backend backend, bool windowed, std::string* why) {
    const bool openGL = backend == Backend::OpenGL;
    auto session = std::make_unique<Session>();
    session->backend = backend;
    session->window.reset(CreateKWindow(openGL ? 1 : 0, 0));
    if (!session->window) {
        *why = "the window could not be made";
        return nullptr;
    }
    if (openGL && !session->window->TestHardwareAcceleration()) {
        *why = "OpenGL hardware acceleration isn't supported";
        return nullptr;
    }
    session->window->SetMaxFrameRate(0);
    // No frame cap and no wait for the vertical blank, as the program sets it.
    if (openGL)
        static_cast<KWindowGL*>(session->window.get())->frameInterval = -1;
    else
        static_cast<KWindowD3D*>(session->window.get())->frameInterval = -1;
    if (!session->window->CreateGameWindow(kWidth, kHeight, -1, windowed, "Quorrel")) {
        // Until the DirectX back end is merged it has neither a display nor pictures; name the
        // missing pictures, the deeper of the two.
        std::unique_ptr<KGraphic> probe(CreateKGraphic());
        *why = probe ? "the display could not be created"
                     : std::string("the ") + (openGL ? "OpenGL" : "DirectX") +
                           " back end has no pictures in this build";
        return nullptr;
    }
    session->scene = std::make_unique<BenchmarkScene>();
    if (!session->scene->Load()) {
        *why = "the benchmark's pictures (t1.png, font.tga beside quorrel-bench) could not be loaded";
        return nullptr;
    }
    RECT client{};
    if (GetClientRect(session->window->GetWindowHandle(), &client)) {
        session->width = int(client.right - client.left);
        session->height = int(client.bottom - client.top);
    } else {
        session->width = session->window->GetWidth();
        session->height = session->window->GetHeight();
    }
    session->device = openGL ? reinterpret_cast<const char*>(glGetString(GL_RENDERER))
                      : d3d7::ChosenDirectXDevice() == d3d7::DirectXDevice::Software
                          ? SoftwareDeviceDescription()
                      : d3d7::ChosenDirectXDevice() == d3d7::DirectXDevice::OpenGL
                          ? "Quorrel OpenGL device on " + d3d7::OpenGLRenderer()
                          : "the system's DirectDraw 7 / Direct3D 7";
    session->format = TargetFormat(backend);
    if (openGL) session->driver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    else if (d3d7::ChosenDirectXDevice() == d3d7::DirectXDevice::System) session->driver = d3d7::SystemDriverDescription();
    return session;
}

// One line on standard error per run, rewritten in place with the frame count on a terminal.
class Progress {
  public:
    explicit Progress(bool quiet) : quiet(quiet), terminal(isatty(fileno(stderr)) != 0) {}

    void Start(const std::string& label) {
        if (quiet) return;
        current = label;
        lastShown = -1;
        if (terminal)
            std::fprintf(stderr, "\r\033[K%s", label.c_str());
        else
            std::fprintf(stderr, "%s\n", label.c_str());
        std::fflush(stderr);
    }

    void Frame(int done, int total) {
        if (quiet || !terminal) return;
        double now = Seconds();
        if (done != total && now - lastShown < 0.25) return;
        lastShown = now;
        std::fprintf(stderr, "\r\033[K%s: frame %d/%d", current.c_str(), done, total);
        std::fflush(stderr);
    }

    void Finish() {
        if (!quiet && terminal && !current.empty()) std::fprintf(stderr, "\r\033[K");
        current.clear();
    }

  private:
    bool quiet, terminal;
    std::string current;
    double lastShown = -1;
};

struct RunSettings {
    const BenchOptions* options;
    unsigned seed;
    std::string warmup;
    std::string folder; // the scenes' temporary folder
};

// The scene with its count option set, when it has one.
SceneChoice WithCount(SceneChoice choice, int count) {
    if (choice.settings.values.count("count")) choice.settings.values["count"] = std::to_string(count);
    return choice;
}

RunResult Run(Session& session, const SceneChoice& choice, const RunSettings& settings, bool search,
              Progress& progress) {
    const BenchOptions& options = *settings.options;
    // Every run starts from the same seed, so back ends and counts compare like for like.
    std::string why;
    if (!session.Start(choice, settings.seed, settings.folder, &why)) {
        std::fprintf(stderr, "quorrel-bench: %s: %s\n", choice.Text().c_str(), why.c_str());
        std::exit(1);
    }
    const int sprites = session.drawing->Items();

    if (options.warmupSeconds > 0) {
        double end = Seconds() + options.warmupSeconds;
        while (Seconds() < end) {
            session.DrawFrame();
            session.Flip();
        }
    } else {
        for (int i = 0; i < options.warmupFrames; ++i) {
            session.DrawFrame();
            session.Flip();
        }
    }
    session.WaitForDevice();

    std::vector<double> frameMs;
    frameMs.reserve(size_t(options.frames));
    const uint64_t callsBefore = g_batchDrawCalls;
    double previous = Seconds();
    for (int i = 0; i < options.frames; ++i) {
        session.DrawFrame();
        if (session.drill) session.drill->FrameDrawn(sprites, i + 1);
        session.Flip();
        // The last frame waits for the device, so the frames' sum is the run's whole time.
        if (i + 1 == options.frames) session.WaitForDevice();
        double now = Seconds();
        frameMs.push_back((now - previous) * 1000.0);
        previous = now;
        progress.Frame(i + 1, options.frames);
    }

    RunResult result;
    result.backend = BackendName(session.backend);
    result.device = session.device;
    result.format = session.format;
    result.window = options.windowed ? "window" : "fullscreen";
    result.width = session.width;
    result.height = session.height;
    result.sprites = sprites;
    result.scene = choice.info->name;
    result.sceneOptions = choice.OptionsText();
    result.seed = settings.seed;
    result.warmup = settings.warmup;
    if (session.backend == Backend::DirectX) {
        const d3d7::DirectXDevice device = d3d7::ChosenDirectXDevice();
        result.directXDevice = d3d7::DirectXDeviceName(device);
        result.deviceRule = d3d7::DirectXDeviceRule();
        // The software device's own settings mean nothing to the system's.
        if (device == d3d7::DirectXDevice::Software) {
            result.deviceThreads = options.deviceThreads;
            result.instructionSet = options.instructionSet;
            result.deviceCacheKib = options.deviceCacheKib;
            result.deviceQueue = options.deviceQueue;
        }
    }
    result.driver = session.driver;
    result.stats = ComputeFrameStats(frameMs);
    result.frameMs = frameMs;
    result.drawCalls = double(g_batchDrawCalls - callsBefore) / double(options.frames);
    result.search = search;

    // A loss on the last frame is seen on one more frame, outside the measure.
    if (session.drill && session.drill->CheckPending()) {
        session.DrawFrame();
        session.drill->FrameDrawn(sprites, 0);
        session.Flip();
    }
    return result;
}

// The chart's drawing by the engine: rectangles, lines and pixels of an empty picture, text
// in the program's font.
class EngineCanvas : public ChartCanvas {
  public:
    EngineCanvas(KGraphic* picture, const BitmapFont* font) : picture(picture), font(font) {}

    void Rect(float x1, float y1, float x2, float y2, ChartColour c) override {
        picture->DrawRect(x1, y1, x2, y2, c.r, c.g, c.b, 1);
    }
    void Line(float x1, float y1, float x2, float y2, ChartColour c) override {
        picture->DrawLine(x1, y1, x2, y2, c.r, c.g, c.b, 1);
    }
    void Pixel(float x, float y, ChartColour c) override { picture->PlotPixel(x, y, c.r, c.g, c.b, 1); }
    void Text(const std::string& text, float x, float y) override {
        DrawBitmapText(font, text.c_str(), x, y, 0, 1);
    }
    float TextWidth(const std::string& text) override {
        float width = 0;
        const char* cursor = text.c_str();
        while (*cursor) {
            int page = 0;
            int index = FindGlyph(font, &cursor, &page);
            if (index >= 0) width += font->glyphs[index].advance;
        }
        return width;
    }

  private:
    KGraphic* picture;
    const BitmapFont* font;
};

bool WriteFile(const std::string& fileName, const std::string& text) {
    std::ofstream file(fileName, std::ios::binary);
    file << text;
    file.close();
    return bool(file);
}

// The program runs from its own folder to find its pictures; file names given relative to
// where the user stood must still land there.
std::string Absolute(const std::string& fileName) {
    if (fileName.empty()) return fileName;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? fileName : path.string();
}

bool ReadFileText(const std::string& fileName, std::string* text) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    std::stringstream content;
    content << file.rdbuf();
    *text = content.str();
    return !file.bad();
}

// A report from a file; false after saying on standard error what is wrong with it.
bool LoadReport(const std::string& what, const std::string& fileName, BenchReport* report) {
    std::string text, error;
    if (!ReadFileText(fileName, &text)) {
        std::fprintf(stderr, "quorrel-bench: %s: could not read %s\n", what.c_str(), fileName.c_str());
        return false;
    }
    if (!ReadJson(text, report, &error)) {
        std::fprintf(stderr, "quorrel-bench: %s: %s: %s\n", what.c_str(), fileName.c_str(), error.c_str());
        return false;
    }
    return true;
}

// "quorrel-bench compare A.json B.json": no window, no engine.
int CompareFiles(const BenchOptions& options) {
    // Files of many frames take a while to read and compare: past a few seconds, say what is going on.
    ProgressNote progress(stderr, "quorrel-bench: compare");
    BenchReport a, b;
    progress.Stage("reading " + options.compareA);
    if (!LoadReport("compare", options.compareA, &a)) return 1;
    progress.Stage("reading " + options.compareB);
    if (!LoadReport("compare", options.compareB, &b)) return 1;
    Comparison comparison =
        CompareReports(a, b, options.comparing, [&](const std::string& stage) { progress.Stage(stage); });
    std::fputs(FormatComparison(comparison, options.compareA, options.compareB).c_str(), stdout);
    return ComparisonStatus(comparison, options.failOnRegression);
}

// The frame-time chart of every measured run, in the run's order.
std::vector<FrameSeries> FrameChartSeries(const BenchReport& report) {
    std::vector<FrameSeries> series;
    for (const RunResult& run : report.runs) {
        std::string name = run.backend + " " + std::to_string(run.sprites);
        if (run.scene != "sprites") name += " " + run.scene;
        if (run.search) name += " (search)";
        series.push_back({name, run.frameMs, RunColour(series.size())});
    }
    return series;
}

// The runs of one window: each scene once, or once per --sprites count when its count was not
// given in the scene itself.
std::vector<SceneChoice> RunsOf(const std::vector<SceneChoice>& scenes, const BenchOptions& options) {
    std::vector<SceneChoice> runs;
    for (const SceneChoice& scene : scenes) {
        const bool hasCount = scene.settings.values.count("count") != 0;
        bool countGiven = false;
        for (const std::string& given : scene.given)
            countGiven = countGiven || given == "count";
        // A search alone (--target-fps without --sprites) runs no fixed count.
        if (hasCount && !countGiven && options.sprites.empty()) continue;
        if (!hasCount || countGiven || !options.spritesGiven) {
            runs.push_back(scene);
            continue;
        }
        for (int count : options.sprites)
            runs.push_back(WithCount(scene, count));
    }
    return runs;
}

// A run as the progress line names it: the sprites scene by its count, as before scenes, with
// the scene's options when any other is not its default; any other scene by its name and options.
std::string RunLabel(const SceneChoice& run) {
    if (std::string(run.info->name) != "sprites") return run.Text();
    std::string label = run.settings.Text("count") + " sprites";
    for (const SceneOptionInfo& option : run.info->options)
        if (option.name != "count" && run.settings.Text(option.name) != option.defaultValue)
            return label + " (" + run.Text() + ")";
    return label;
}

// The suite's score over the runs of one window, from `first` on.
SuiteScoreResult ScoreOf(const BenchReport& report, size_t first) {
    SuiteScoreResult score;
    std::vector<double> rates;
    for (size_t i = first; i < report.runs.size(); ++i) {
        const RunResult& run = report.runs[i];
        score.backend = run.backend;
        score.directXDevice = run.directXDevice;
        score.scenes.push_back(run.scene + (run.sceneOptions.empty() ? "" : ":" + run.sceneOptions));
        rates.push_back(run.stats.fps);
    }
    score.score = SuiteScore(rates);
    return score;
}

// A folder of the process's own for what the scenes write (screenshots, the screen picture),
// removed with everything in it at the end.
struct TemporaryFolder {
    std::string path;
    TemporaryFolder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = ".";
        path = (base / ("quorrel-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path, error);
    }
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// --validate: the scenes' frames on every back end asked for and device of this machine.
int ValidateScenes(const BenchOptions& options, const std::vector<SceneChoice>& scenes, const std::string& work) {
    ValidationSettings settings;
    settings.scenes = scenes;
    settings.openGL = settings.directX = !options.backendsGiven;
    for (Backend backend : options.backends)
        (backend == Backend::OpenGL ? settings.openGL : settings.directX) |= options.backendsGiven;
    settings.windowed = options.windowed;
    settings.failures = options.validateFolder;
    settings.work = work;
    settings.stored = "scene-references";
    if (options.seedGiven) settings.seed = options.seed;
    const std::vector<ValidationResult> results = Validate(settings, PrintLine);
    std::fputs(FormatValidation(results).c_str(), stdout);
    return AllPassed(results) ? 0 : 1;
}

// One window to measure: a back end, and for DirectX the device that draws it.
struct SetUp {
    Backend backend;
    d3d7::DirectXDevice device;
};

// The DirectX devices to measure: the one asked for (--device, QUORREL_DIRECTX_DEVICE, or our
// device for the loss drill), else every device this system has, the system's first.
std::vector<d3d7::DirectXDevice> DirectXDevicesToRun(const BenchOptions& options) {
    const d3d7::DirectXDevice chosen = d3d7::ChosenDirectXDevice();
    if (!options.directXDevice.empty() || std::getenv("QUORREL_DIRECTX_DEVICE") || options.loseDeviceEvery > 0)
        return {chosen};
    std::vector<d3d7::DirectXDevice> devices;
    for (d3d7::DirectXDevice device :
         {d3d7::DirectXDevice::System, d3d7::DirectXDevice::Software, d3d7::DirectXDevice::OpenGL})
        if (d3d7::SetDirectXDevice(device)) devices.push_back(device);
    d3d7::SetDirectXDevice(chosen);
    return devices;
}

std::vector<SetUp> SetUpsToRun(const BenchOptions& options) {
    std::vector<SetUp> setUps;
    for (Backend backend : options.backends) {
        if (backend != Backend::DirectX) {
            setUps.push_back({backend, d3d7::ChosenDirectXDevice()});
            continue;
        }
        for (d3d7::DirectXDevice device : DirectXDevicesToRun(options))
            setUps.push_back({backend, device});
    }
    return setUps;
}

} // namespace


int main(int argc, char** argv) {
    BenchOptions options;
    std::string error;
    if (!ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "quorrel-bench: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(BenchUsage(), stdout);
        return 0;
    }
    if (options.listScenes) {
        std::fputs(ListScenes().c_str(), stdout);
        return 0;
    }
    if (options.compare) return CompareFiles(options);
    std::vector<SceneChoice> scenes;
    if (!ParseSceneList(options.scenes, &scenes, &error)) {
        std::fprintf(stderr, "quorrel-bench: %s\n", error.c_str());
        return 2;
    }
    if (!options.directXDevice.empty()) {
        d3d7::DirectXDevice device = d3d7::DirectXDevice::Software;
        if (!d3d7::DirectXDeviceNamed(options.directXDevice, &device) || !d3d7::SetDirectXDevice(device)) {
            std::fprintf(stderr, "quorrel-bench: --device %s: this system has no such DirectX device\n",
                         options.directXDevice.c_str());
            return 2;
        }
    }
    if (options.loseDeviceEvery > 0 && d3d7::ChosenDirectXDevice() == d3d7::DirectXDevice::System) {
        std::fprintf(stderr, "quorrel-bench: --lose-device-every: only our devices can lose their display "
                             "on purpose (--device software or opengl)\n");
        return 2;
    }
    for (std::string* file : {&options.jsonFile, &options.csvFile, &options.chartFile,
                              &options.frameChartFile, &options.screenshotFile, &options.validateFolder})
        *file = Absolute(*file);

    // The baseline is read first: a missing one ends the run before any frame is drawn.
    std::string noFolder;
    const std::string baselineFolder = BaselineFolder(&noFolder);
    BenchReport baseline;
    if (!options.baseline.empty()) {
        if (baselineFolder.empty()) {
            std::fprintf(stderr, "quorrel-bench: --baseline: no folder for baselines: %s\n", noFolder.c_str());
            return 1;
        }
        if (!LoadReport("--baseline " + options.baseline, BaselineFile(baselineFolder, options.baseline),
                        &baseline))
            return 1;
        // The same sprite table as the baseline's, unless asked otherwise.
        if (!options.seedGiven && !baseline.runs.empty()) {
            options.seed = baseline.runs.front().seed;
            options.seedGiven = true;
        }
    }

    d3d7::SetWorkerThreads(options.deviceThreads);
    d3d7::SetCacheBytes(long(options.deviceCacheKib) * 1024);
    d3d7::SetQueuedFrames(options.deviceQueue);
    const d3d7::InstructionSet set = options.instructionSet == "sse2"     ? d3d7::InstructionSet::Sse2
                                     : options.instructionSet == "avx2"   ? d3d7::InstructionSet::Avx2
                                     : options.instructionSet == "avx512" ? d3d7::InstructionSet::Avx512
                                                                          : d3d7::InstructionSet::Auto;
    if (!d3d7::SetInstructionSet(set)) {
        std::fprintf(stderr, "quorrel-bench: this processor has no %s\n", options.instructionSet.c_str());
        return 1;
    }

    SetMessageBoxShower(ReportOnly);
    MoveToProgramDirectory();
    InitEngine();
    const TemporaryFolder scratch;

    if (options.validate) return ValidateScenes(options, scenes, scratch.path);

    RunSettings settings{&options, options.seedGiven ? options.seed : unsigned(GetMilliseconds()), "",
                         scratch.path};
    char warmup[32];
    if (options.warmupSeconds > 0)
        std::snprintf(warmup, sizeof(warmup), "%gs", options.warmupSeconds);
    else
        std::snprintf(warmup, sizeof(warmup), "%d", options.warmupFrames);
    settings.warmup = warmup;

    BenchReport report;
    report.version = BuildVersion();
    report.machine = ThisMachine();
    Progress progress(options.quiet);
    std::unique_ptr<Session> last; // the last back end's window draws the chart
    std::unique_ptr<DeviceLossDrill> drill;
    int status = 0;

    const std::vector<SetUp> setUps = SetUpsToRun(options);
    for (const SetUp& setUp : setUps) {
        const Backend backend = setUp.backend;
        const char* name = BackendName(backend);
        if (backend == Backend::DirectX) d3d7::SetDirectXDevice(setUp.device);
        // Progress names the DirectX device too, as both may be measured.
        const std::string label = backend != Backend::DirectX ? std::string(name)
                                  : std::string(name) + " (" + d3d7::DirectXDeviceName(d3d7::ChosenDirectXDevice()) + " device)";
        std::string why;
        std::unique_ptr<Session> session = OpenSession(backend, options.windowed, &why);
        if (!session && last) {
            // Opening a window chose its back end for every new picture: give the chart's
            // window its own back again.
            g_useOpenGL = last->backend == Backend::OpenGL ? 1 : 0;
        }
        if (!session) {
            // Asked for alone, a back end that cannot run fails the run; beside another, it is
            // reported and the other's results stand.
            std::fprintf(stderr, "quorrel-bench: --backend %s: %s unavailable: %s\n",
                         setUps.size() > 1 ? "both" : name, name, why.c_str());
            report.skipped.push_back({name, why});
            if (setUps.size() == 1) return 1;
            continue;
        }

        last.reset(); // one window at a time while measuring
        if (report.machine.displayServer.empty()) report.machine.displayServer = DisplayServerName();
        if (backend == Backend::DirectX && options.loseDeviceEvery > 0) {
            drill = std::make_unique<DeviceLossDrill>(options.loseDeviceEvery);
            session->drill = drill.get();
        }
        const std::vector<SceneChoice> runs = RunsOf(scenes, options);
        const size_t firstRun = report.runs.size();
        for (size_t i = 0; i < runs.size(); ++i) {
            progress.Start(std::string("quorrel-bench: ") + label + " run " + std::to_string(i + 1) + "/" +
                           std::to_string(runs.size()) + ", " + RunLabel(runs[i]));
            report.runs.push_back(Run(*session, runs[i], settings, false, progress));
        }
        if (scenes.size() > 1) report.scores.push_back(ScoreOf(report, firstRun));
        for (const SceneChoice& scene : scenes) {
            // The search moves a scene's count; scenes without one have nothing to search.
            if (options.targetFps <= 0 || !scene.settings.values.count("count")) continue;
            int probe = 0;
            char target[32];
            std::snprintf(target, sizeof(target), "%g", options.targetFps);
            SearchResult found = FindLargestSpriteCount(options.targetFps, [&](int sprites) {
                progress.Start(std::string("quorrel-bench: ") + label + " search for " + target +
                               " fps, probe " + std::to_string(++probe) + ", " + scene.info->name + " count " +
                               std::to_string(sprites));
                report.runs.push_back(Run(*session, WithCount(scene, sprites), settings, true, progress));
                return report.runs.back().stats.fps;
            });
            report.searches.push_back({name, options.targetFps, found.sprites});
        }
        progress.Finish();
        last = std::move(session);
    }
    if (!last) {
        std::fprintf(stderr, "quorrel-bench: no back end could run\n");
        return 1;
    }

    std::unique_ptr<KGraphic> picture(CreateKGraphic());
    if (!picture &&
        (!options.screenshotFile.empty() || !options.chartFile.empty() || !options.frameChartFile.empty())) {
        std::fprintf(stderr, "quorrel-bench: no picture to save the screenshot or charts with\n");
        options.screenshotFile.clear();
        options.chartFile.clear();
        options.frameChartFile.clear();
        status = 1;
    }
    if (!options.screenshotFile.empty()) {
        // One more frame of the last run's scene, saved before it is shown.
        last->DrawFrame();
        if (!picture->SaveScreenshot(options.screenshotFile.c_str(), options.screenshotFormat, 0, 0)) {
            std::fprintf(stderr, "quorrel-bench: --screenshot: could not write %s\n",
                         options.screenshotFile.c_str());
            status = 1;
        }
        last->Flip();
    }
    if (!options.chartFile.empty()) {
        // A curve per back end, and per scene when the runs hold more than one.
        std::vector<ChartSeries> series;
        for (const RunResult& run : report.runs) {
            const std::string name = scenes.size() > 1 ? run.backend + " " + run.scene : run.backend;
            auto it = series.begin();
            while (it != series.end() && it->name != name)
                ++it;
            if (it == series.end())
                it = series.insert(series.end(), {name, {}, scenes.size() > 1 ? RunColour(series.size())
                                                                               : SeriesColour(run.backend)});
            it->points.push_back({run.sprites, run.stats.fps});
        }
        last->window->SetWorldView(0, 0, 0, 1, true);
        EngineCanvas canvas(picture.get(), last->scene->Font());
        DrawChart(canvas, series, kWidth, kHeight);
        if (!picture->SaveScreenshot(options.chartFile.c_str(), 3, 0, 0)) {
            std::fprintf(stderr, "quorrel-bench: --chart: could not write %s\n", options.chartFile.c_str());
            status = 1;
        }
        last->Flip();
    }
    if (!options.frameChartFile.empty()) {
        last->window->SetWorldView(0, 0, 0, 1, true);
        EngineCanvas canvas(picture.get(), last->scene->Font());
        DrawFrameChart(canvas, FrameChartSeries(report), kWidth, kHeight);
        if (!picture->SaveScreenshot(options.frameChartFile.c_str(), 3, 0, 0)) {
            std::fprintf(stderr, "quorrel-bench: --frame-chart: could not write %s\n",
                         options.frameChartFile.c_str());
            status = 1;
        }
        last->Flip();
    }
    picture.reset();
    last.reset();

    std::fputs(FormatTable(report).c_str(), stdout);
    if (drill && drill->Unsupported()) {
        std::fprintf(stderr, "quorrel-bench: --lose-device-every: this DirectX device cannot lose its display on "
                             "purpose\n");
        status = 1;
    } else if (drill) {
        std::printf("device loss: every %d frames, losses %d, restorations %llu, pictures reloaded %llu, "
                    "frames checked %d, blank frames %d\n",
                    options.loseDeviceEvery, drill->Losses(), (unsigned long long)drill->Restorations(),
                    (unsigned long long)drill->PicturesReloaded(), drill->FramesChecked(),
                    drill->BlankFrames());
        if (drill->Restorations() != uint64_t(drill->Losses()) || drill->BlankFrames() > 0) {
            std::fprintf(stderr,
                         "quorrel-bench: --lose-device-every: the display did not recover from every loss\n");
            status = 1;
        }
    }
    std::fflush(stdout);
    if (!options.jsonFile.empty() && !WriteFile(options.jsonFile, FormatJson(report))) {
        std::fprintf(stderr, "quorrel-bench: --json: could not write %s\n", options.jsonFile.c_str());
        status = 1;
    }
    if (!options.csvFile.empty() && !WriteFile(options.csvFile, FormatCsv(report))) {
        std::fprintf(stderr, "quorrel-bench: --csv: could not write %s\n", options.csvFile.c_str());
        status = 1;
    }
    int comparisonStatus = 0;
    if (!options.baseline.empty()) {
        Comparison comparison = CompareReports(baseline, report, options.comparing);
        std::fputs(("\n" + FormatComparison(comparison, "baseline " + options.baseline, "this run")).c_str(),
                   stdout);
        std::fflush(stdout);
        comparisonStatus = ComparisonStatus(comparison, options.failOnRegression);
        if (status == 0) status = comparisonStatus;
    }
    // Saved after the comparison, so a run compared with a baseline of its own name replaces it,
    // but only when it passed: a failed check keeps the reference it failed against, so that
    // the next run is still held to it.
    if (!options.saveBaseline.empty() && comparisonStatus != 0) {
        std::fprintf(stderr,
                     "quorrel-bench: --save-baseline: baseline %s left as it was: this run failed its "
                     "comparison with baseline %s\n",
                     options.saveBaseline.c_str(), options.baseline.c_str());
    } else if (!options.saveBaseline.empty()) {
        std::string why = noFolder;
        if (!baselineFolder.empty() &&
            SaveBaseline(baselineFolder, options.saveBaseline, FormatJson(report), &why)) {
            if (!options.quiet)
                std::fprintf(stderr, "quorrel-bench: saved as baseline %s: %s\n",
                             options.saveBaseline.c_str(),
                             BaselineFile(baselineFolder, options.saveBaseline).c_str());
        } else {
            std::fprintf(stderr, "quorrel-bench: --save-baseline: %s%s\n",
                         baselineFolder.empty() ? "no folder for baselines: " : "", why.c_str());
            status = 1;
        }
    }
    return status;
}
