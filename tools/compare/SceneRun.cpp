#include "tools/compare/SceneRun.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowD3D.h"
#include "engine/window/KWindowGL.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/shared/Wgl.h"
#include "tools/compare/Frame.h"
#include "tools/compare/Scenes.h"

#include <GL/gl.h>

namespace {

Frame* g_capturing = nullptr;

void Record(int x, int y, int* red, int* green, int* blue) {
    if (x < 0 || y < 0 || x >= g_capturing->width || y >= g_capturing->height) return;
    uint8_t* p = g_capturing->At(x, y);
    p[0] = uint8_t(*red);
    p[1] = uint8_t(*green);
    p[2] = uint8_t(*blue);
}

struct LoadedPictures {
    std::unique_ptr<KGraphic> sheet, sheet4444, sheet555, pattern, font, screen;
    std::vector<uint32_t> patternPixels = PatternPixels();

    ScenePictures View() const {
        return {sheet.get(), sheet4444.get(), sheet555.get(), pattern.get(), font.get(), screen.get()};
    }
};

bool Load(std::unique_ptr<KGraphic>* picture, const std::string& file, bool trueColor, bool keepAlpha,
          bool screenPicture, std::string* why) {
    picture->reset(CreateKGraphic());
    if (*picture && (*picture)->LoadPicture(file.c_str(), trueColor, keepAlpha, screenPicture, 0))
        return true;
    *why = file + " could not be loaded";
    return false;
}

// What drew the frames, for the report: the back end, its device or renderer, the target's format.
std::string Implementation(bool openGL) {
    if (openGL) {
        GLint red = 0, green = 0, blue = 0, alpha = 0;
        glGetIntegerv(GL_RED_BITS, &red);
        glGetIntegerv(GL_GREEN_BITS, &green);
        glGetIntegerv(GL_BLUE_BITS, &blue);
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        const GLubyte* renderer = glGetString(GL_RENDERER);
        const GLubyte* version = glGetString(GL_VERSION);
        return std::string("OpenGL, ") + (renderer ? reinterpret_cast<const char*>(renderer) : "?") + ", " +
               (version ? reinterpret_cast<const char*>(version) : "?") + ", R" + std::to_string(red) + "G" +
               std::to_string(green) + "B" + std::to_string(blue) + "A" + std::to_string(alpha);
    }
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof(description);
    const bool known = g_renderTarget && g_renderTarget->GetSurfaceDesc(&description) == DD_OK;
    const DWORD bits = description.ddpfPixelFormat.dwRGBBitCount;
    return std::string("DirectX, ") + d3d7::DirectXDeviceName(d3d7::ChosenDirectXDevice()) + " device, " +
           (!known       ? "unknown target"
            : bits == 16 ? "R5G6B5 target"
                         : "X8R8G8B8 target");
}

} // namespace

bool CaptureFrame(Frame* frame, int width, int height) {
    std::unique_ptr<KGraphic> grab(CreateKGraphic());
    frame->Resize(width, height);
    g_capturing = frame;
    bool ok = grab && grab->GrabBackBufferFiltered(Record);
    g_capturing = nullptr;
    return ok;
}

bool DrawScenes(const SceneRunSettings& settings, std::string* why) {
    std::error_code error;
    std::filesystem::create_directories(settings.folder, error);
    const std::string screenFile = settings.folder + "/screen-picture.png";
    if (!WriteScreenPicture(screenFile)) {
        *why = screenFile + " could not be written";
        return false;
    }

    std::unique_ptr<KWindow> window(CreateKWindow(settings.openGL ? 1 : 0, 0));
    if (!window) {
        *why = "the window could not be made";
        return false;
    }
    window->SetMaxFrameRate(0);
    // No wait for the vertical blank: only the frames' content matters.
    if (settings.openGL)
        static_cast<KWindowGL*>(window.get())->frameInterval = -1;
    else
        static_cast<KWindowD3D*>(window.get())->frameInterval = -1;
    if (!window->CreateGameWindow(800, 600, settings.depth, settings.windowed, "Quorrel compare")) {
        *why = "the display could not be created";
        return false;
    }
    // Channels that are whole bytes on either back end, however it rounds.
    window->SetClearColor(0.2f, 0.4f, 0.6f, 1);
    std::ofstream(settings.folder + "/about.txt") << Implementation(settings.openGL) << "\n";

    bool ok = true;
    {
        LoadedPictures pictures;
        const std::string sheet = settings.assets + "/t1.png";
        ok = Load(&pictures.sheet, sheet, true, true, false, why) &&
             Load(&pictures.sheet4444, sheet, false, true, false, why) &&
             Load(&pictures.sheet555, sheet, false, false, false, why) &&
             Load(&pictures.font, settings.assets + "/font.tga", true, true, false, why) &&
             Load(&pictures.screen, screenFile, true, false, true, why);
        if (ok) {
            pictures.pattern.reset(CreateKGraphic());
            ok = pictures.pattern &&
                 pictures.pattern->MakePictureFromArray(pictures.patternPixels.data(), 32, 32, true);
            if (!ok) *why = "the pattern picture could not be made";
        }
        for (const Scene& scene : AllScenes()) {
            if (!ok) break;
            window->SetWorldView(0, 0, 0, 1, true);
            scene.draw(pictures.View());
            Frame frame;
            const std::string file = settings.folder + "/" + scene.name + ".ppm";
            if (!CaptureFrame(&frame, 800, 600)) {
                *why = std::string("the frame of ") + scene.name + " could not be read back";
                ok = false;
            } else if (!WriteFrame(frame, file)) {
                *why = file + " could not be written";
                ok = false;
            }
            window->FlipBackBuffer(false, true);
        }
    } // the pictures go before their window
    return ok;
}
