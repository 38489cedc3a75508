// quorrel-compare: draws the comparison scenes through the engine and compares the frames of two
// implementations pixel by pixel.
//   quorrel-compare draw --backend opengl|directx [--device system|software] [--depth 16|32]
//                        [--full-screen] [--assets DIR] --out DIR
//   quorrel-compare devices [--depth 16|32] [--full-screen] [--assets DIR] --out DIR
//       the system's DirectDraw into DIR/system, then our software device into DIR/software, in
//       this one program, and their table; where the system has no DirectDraw of its own
//       (Linux) the first side is OpenGL, drawn into DIR/opengl.
//   quorrel-compare diff DIR_A DIR_B
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d7/DeviceChoice.h"
#include "tools/compare/CompareReport.h"
#include "tools/compare/SceneRun.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: quorrel-compare draw --backend opengl|directx [--device system|software] [--depth 16|32]\n"
        "                            [--full-screen] [--assets DIR] --out DIR\n"
        "       quorrel-compare devices [--depth 16|32] [--full-screen] [--assets DIR] --out DIR\n"
        "       quorrel-compare diff DIR_A DIR_B\n");
    return 2;
}

struct Options {
    std::string backend, device, assets = ".", out;
    int depth = -1;
    bool fullScreen = false;
};

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 2; i < argc; i++) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--full-screen") {
            options->fullScreen = true;
        } else if (option == "--backend" && hasValue) {
            options->backend = argv[++i];
        } else if (option == "--device" && hasValue) {
            options->device = argv[++i];
        } else if (option == "--assets" && hasValue) {
            options->assets = argv[++i];
        } else if (option == "--out" && hasValue) {
            options->out = argv[++i];
        } else if (option == "--depth" && hasValue) {
            options->depth = std::atoi(argv[++i]);
            if (options->depth != 16 && options->depth != 32) return false;
        } else {
            return false;
        }
    }
    return !options->out.empty();
}

bool ChooseDevice(const std::string& name) {
    if (name.empty()) return true;
    if (name == "system") return d3d7::SetDirectXDevice(d3d7::DirectXDevice::System);
    if (name == "software") return d3d7::SetDirectXDevice(d3d7::DirectXDevice::Software);
    if (name == "opengl") return d3d7::SetDirectXDevice(d3d7::DirectXDevice::OpenGL);
    return false;
}

bool Draw(const Options& options, bool openGL, const std::string& folder) {
    SceneRunSettings settings;
    settings.openGL = openGL;
    settings.depth = options.depth;
    settings.windowed = !options.fullScreen;
    settings.assets = options.assets;
    settings.folder = folder;
    std::string why;
    if (DrawScenes(settings, &why)) return true;
    std::fprintf(stderr, "quorrel-compare: %s: %s\n", folder.c_str(), why.c_str());
    return false;
}

bool PrintTable(const std::string& first, const std::string& second) {
    std::string table, why;
    bool ok = CompareFolders(first, second, &table, &why);
    std::printf("first: %s (%s)\nsecond: %s (%s)\n\n%s", first.c_str(), Implementation(first).c_str(),
                second.c_str(), Implementation(second).c_str(), table.c_str());
    if (!ok) std::fprintf(stderr, "quorrel-compare: %s\n", why.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "diff") {
        if (argc != 4) return Usage();
        return PrintTable(argv[2], argv[3]) ? 0 : 1;
    }
    Options options;
    if (!Parse(argc, argv, &options)) return Usage();
    if (command == "draw") {
        if (options.backend != "opengl" && options.backend != "directx") return Usage();
        if (!ChooseDevice(options.device)) {
            std::fprintf(stderr, "quorrel-compare: no DirectX device \"%s\" on this system\n",
                         options.device.c_str());
            return 1;
        }
        return Draw(options, options.backend == "opengl", options.out) ? 0 : 1;
    }
    if (command == "devices") {
        const bool system = d3d7::SetDirectXDevice(d3d7::DirectXDevice::System);
        const std::string first = options.out + (system ? "/system" : "/opengl");
        const std::string second = options.out + "/software";
        if (!system)
            std::fprintf(stderr, "quorrel-compare: no system DirectDraw here; OpenGL is the first side\n");
        if (!Draw(options, !system, first)) return 1;
        if (!d3d7::SetDirectXDevice(d3d7::DirectXDevice::Software)) {
            std::fprintf(stderr, "quorrel-compare: our software device cannot be chosen in this build\n");
            return 1;
        }
        if (!Draw(options, false, second)) return 1;
        return PrintTable(first, second) ? 0 : 1;
    }
    return Usage();
}
