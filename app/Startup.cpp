#include "app/Startup.h"

#include <cstring>
#include <vector>

#include "app/BenchmarkKeys.h"
#include "app/BenchmarkScene.h"
#include "app/KIniFile.h"
#include "app/SettingsLocation.h"
#include "engine/core/Clock.h"
#include "engine/window/KWindowD3D.h"
#include "engine/window/KWindowGL.h"
#include "platform/shared/Windows.h"

namespace {

// Longer than any path the system can hand over, so that the path's buffer stops growing.
const size_t kLongestPath = 1 << 20;

// A start-up failure must not look like success to a script.
const int kStartupFailureStatus = 1;

void ShowStartupError(const char* sentence) { platform::ShowMessageBox(nullptr, "Error", sentence, MB_ICONERROR); }

} // namespace

void TrimBuildFolder(char* directory) {
    size_t length = std::strlen(directory);
    auto endsWith = [&](const char* folder) { // the separator, then the folder's name in any case
        const size_t cut = std::strlen(folder) + 1;
        return directory[length - cut] == platform::kDirectorySeparator &&
               _stricmp(directory + length - cut + 1, folder) == 0;
    };
    if (length >= 12 && endsWith("debug")) {
        directory[length - 6] = '\0';
    } else if (length >= 14 && endsWith("release")) {
        directory[length - 8] = '\0';
    }
}

void MoveToProgramDirectory() {
    // The whole path, however deep the program is installed: a path cut to fit would name a
    // parent folder.
    std::vector<char> directory(260);
    for (;;) {
        DWORD length =
            GetModuleFileNameA(GetModuleHandleA(nullptr), directory.data(), DWORD(directory.size()));
        // A path cut to fit fills the whole buffer.
        if (length < directory.size() || directory.size() >= kLongestPath) break;
        directory.resize(directory.size() * 2);
    }
    directory.back() = '\0';
    PathRemoveFileSpecA(directory.data());
    TrimBuildFolder(directory.data());
    SetCurrentDirectoryA(directory.data());
}

int RunQuorrel() {
    MoveToProgramDirectory();
    InitEngine();

    bool fullScreen = true;
    bool useOpenGL = false;
    KIniFile* settings = new KIniFile();
    if (settings->Load(SettingsFileToRead().c_str())) {
        fullScreen = settings->GetInt("options", "fullscreen", 0) != 0;
        useOpenGL = settings->GetInt("options", "opengl", 0) != 0;
    }
    settings->Free();
    delete settings;

    KWindow* window = CreateKWindow(useOpenGL ? 1 : 0, 0);
    if (!window) return kStartupFailureStatus;
    if (useOpenGL && !window->TestHardwareAcceleration()) {
        ShowStartupError("OpenGL hardware acceleration isn't supported.");
        return kStartupFailureStatus;
    }

    window->SetMaxFrameRate(0);
    // No frame cap and no wait for the vertical blank: the benchmark measures raw speed.
    if (useOpenGL)
        static_cast<KWindowGL*>(window)->frameInterval = -1;
    else
        static_cast<KWindowD3D*>(window)->frameInterval = -1;

    if (!window->CreateGameWindow(800, 600, -1, !fullScreen, "Quorrel")) {
        ShowStartupError("Display could not be created.\nPlease close other applications and try again.");
        return kStartupFailureStatus;
    }

    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    window->SetMessageCallback(OnWindowMessage);
    bool ran = RunBenchmark(window);

    window->SetMessageCallback(nullptr);
    delete window;
    if (!ran) return kStartupFailureStatus;

    // Settings that cannot be written anywhere are said on standard error; the run itself went well.
    WriteSettings(fullScreen, useOpenGL);
    return 0;
}
