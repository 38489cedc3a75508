/*
 * Checks scene frames pixel by pixel. Each chosen scene is first drawn through our DirectX
 * software device with the reference rasteriser on, and those frames are kept as references. Then
 * each back end asked for draws the same scenes: the system's DirectX device when it can be
 * chosen, our software device, and OpenGL. Their frames are compared with the references, or, for
 * OpenGL, with stored PNGs where a scene lists them. Open sets the process-wide device and
 * rasteriser choices before it makes a window and loads the program's pictures. DrawFrames runs a
 * scene from Start to its last validation frame and captures the wanted ones. Check counts pixels
 * beyond the tolerance and writes pictures of any frame that fails. Each scene and back end gives
 * one ValidationResult, reported as soon as it is made.
 */
#include "tools/scenes/Validation.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/BenchmarkScene.h"
#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowD3D.h"
#include "engine/window/KWindowGL.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/d3d7/RasterChoice.h"
#include "platform/imagekit/Image.h"
#include "tools/compare/Frame.h"
#include "tools/compare/SceneRun.h"

namespace {

const int kWidth = 800, kHeight = 600;

struct Implementation {
    std::string name;
    bool openGL;
    d3d7::DirectXDevice device;
    // Only the reference pass sets this.
    bool reference; // our device's reference rasteriser
};

double Now() {
    // Used only for differences, to time each scene's drawing in seconds.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A window of the implementation with the program's pictures, as the benchmark opens it.
struct Window {
    std::unique_ptr<KWindow> window;
    // Members are destroyed in reverse order, so the pictures go before the window they were made
    // in.
    std::unique_ptr<BenchmarkScene> pictures; // after the window: its pictures go first
    bool sixteenBits = false;
};

bool Open(const Implementation& implementation, const ValidationSettings& settings, Window* out,
          std::string* why) {
    // The device and rasteriser are process-wide choices made before the window is created. OpenGL
    // leaves the device as it was.
    if (!implementation.openGL) d3d7::SetDirectXDevice(implementation.device);
    d3d7::SetReferenceRasteriser(implementation.reference);
    out->window.reset(CreateKWindow(implementation.openGL ? 1 : 0, 0));
    if (!out->window) {
        *why = "the window could not be made";
        return false;
    }
    if (implementation.openGL && !out->window->TestHardwareAcceleration()) {
        *why = "OpenGL hardware acceleration isn't supported";
        return false;
    }
    out->window->SetMaxFrameRate(0);
    // frameInterval is set on the concrete window class, so the cast has to match the back end
    // that CreateKWindow's first argument picked.
    if (implementation.openGL)
        static_cast<KWindowGL*>(out->window.get())->frameInterval = -1;
    else
        static_cast<KWindowD3D*>(out->window.get())->frameInterval = -1;
    if (!out->window->CreateGameWindow(kWidth, kHeight, settings.depth, settings.windowed, "Quorrel validation")) {
        *why = "the display could not be created";
        return false;
    }
    out->pictures = std::make_unique<BenchmarkScene>();
    if (!out->pictures->Load()) {
        *why = "t1.png and font.tga could not be loaded beside the program";
        return false;
    }
    if (implementation.openGL) {
        GLint green = 0;
        glGetIntegerv(GL_GREEN_BITS, &green);
        // 16-bit when green has fewer than 8 bits: 565 gives 6, while a reported 0 counts as not
        // 16-bit.
        out->sixteenBits = green > 0 && green < 8;
    } else {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof(description);
        // Without a render target, or when the query fails, the target counts as not 16-bit.
        out->sixteenBits = g_renderTarget && g_renderTarget->GetSurfaceDesc(&description) == DD_OK &&
                           description.ddpfPixelFormat.dwRGBBitCount == 16;
    }
    return true;
}

// Draws the scene from its start to its last validation frame and reads back each validation frame.
bool DrawFrames(Window& window, const SceneChoice& choice, const ValidationSettings& settings,
                std::vector<Frame>* frames, std::string* why) {
    // A fresh SceneDraw is made on each call, so every back end starts the scene from the same
    // seed and state.
    std::unique_ptr<SceneDraw> scene = choice.info->make(choice.settings);
    SceneContext context;
    context.window = window.window.get();
    context.openGL = g_useOpenGL != 0;
    context.sheet = window.pictures->Sheet();
    context.font = window.pictures->Font();
    context.folder = settings.work;
    if (!scene->Start(context, settings.seed, why)) return false;
    const std::vector<int>& wanted = choice.info->validationFrames;
    // Assumes validationFrames is not empty, since its largest element is read.
    const int last = *std::max_element(wanted.begin(), wanted.end());
    frames->clear();
    for (int i = 0; i <= last; ++i) {
        // The world view is set before each frame's drawing, as SceneDraw requires, and the frame
        // is read back before the flip.
        window.window->SetWorldView(0, 0, 0, 1, true);
        scene->DrawFrame();
        // Frames are captured in drawing order, and Validate pairs them with validationFrames by
        // position, so that list has to be ascending.
        if (std::find(wanted.begin(), wanted.end(), i) != wanted.end()) {
            frames->emplace_back();
            if (!CaptureFrame(&frames->back(), kWidth, kHeight)) {
                *why = "frame " + std::to_string(i) + " could not be read back";
                return false;
            }
        }
        window.window->FlipBackBuffer(false, true);
    }
    return true;
}

// PNG of a frame: rows bottom first, blue, green, red, as the image kit takes them.
bool WritePng(const Frame& frame, const std::string& file) {
    // Three bytes a pixel with no row padding, which matches the stride of width × 3 passed below.
    std::vector<uint8_t> bytes(size_t(frame.width) * size_t(frame.height) * 3);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.At(x, y);
            // Frame row y goes to row height - 1 - y, and the channels are swapped from
            // red-green-blue to blue-green-red.
            uint8_t* q = &bytes[(size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 3];
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    imagekit::Image image;
    return image.CreateFromArray(bytes.data(), frame.width, frame.height, 24, frame.width * 3, false) &&
           image.Save(file.c_str(), imagekit::FormatPng);
}

bool ReadPng(const std::string& file, Frame* frame) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    imagekit::Image image(data.data(), data.size(), imagekit::FormatPng);
    // Data that is missing or unreadable shows up as a width of 0 or less.
    if (image.GetWidth() <= 0) return false;
    frame->Resize(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            // Reads the rows bottom first, which undoes WritePng's flip, and stores red, green,
            // blue.
            const imagekit::PixelColor c = image.GetPixelColor(x, frame->height - 1 - y, false);
            uint8_t* p = frame->At(x, y);
            p[0] = c.red, p[1] = c.green, p[2] = c.blue;
        }
    return true;
}

// Where the frames differ, their difference eight times over; elsewhere the reference, dimmed.
Frame DifferencePicture(const Frame& frame, const Frame& reference) {
    Frame out;
    out.Resize(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* a = frame.At(x, y);
            const uint8_t* b = reference.At(x, y);
            uint8_t* o = out.At(x, y);
            const bool same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            for (int c = 0; c < 3; ++c)
                o[c] = same ? uint8_t(b[c] / 4) : uint8_t(std::min(255, 64 + 8 * std::abs(int(a[c]) - int(b[c]))));
        }
    return out;
}

bool AtDefaults(const SceneChoice& choice) {
    for (const SceneOptionInfo& option : choice.info->options)
        if (choice.settings.Text(option.name) != option.defaultValue) return false;
    return true;
}

std::string FileSafe(std::string text) {
    for (char& c : text)
        if (c == ' ' || c == ':' || c == '=' || c == '/') c = '-';
    return text;
}

// Compares one frame into the result; on failure its three pictures are written.
void Check(const Frame& frame, const Frame& reference, int index, bool sixteenBits, const ValidationSettings& settings,
           ValidationResult* result) {
    // Frames of different sizes fail without any pixel being compared.
    if (frame.width != reference.width || frame.height != reference.height) {
        result->pass = false;
        result->problem = "frame " + std::to_string(index) + " is " + std::to_string(frame.width) + "x" +
                          std::to_string(frame.height) + ", its reference " + std::to_string(reference.width) + "x" +
                          std::to_string(reference.height);
        return;
    }
    // On a 16-bit target the rounding takes in four steps of the target in each channel: each
    // blend that reads a 16-bit destination may start a step apart (class Q), and the scenes
    // stack up to a few blends on a pixel.
    const int step[3] = {8, 4, 8};
    result->sixteenBits = sixteenBits;
    int rounding[3];
    for (int c = 0; c < 3; ++c)
        rounding[c] = result->rounding + (sixteenBits && !result->exact ? 4 * step[c] : 0);
    long beyond = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* a = frame.At(x, y);
            const uint8_t* b = reference.At(x, y);
            bool differs = false, distant = false;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a[c]) - int(b[c]));
                result->largest[c] = std::max(result->largest[c], d);
                differs = differs || d > 0;
                // differing counts any change at all; beyond counts only changes above the
                // channel's rounding.
                distant = distant || d > rounding[c];
            }
            // differing and largest add up over every frame of the result, so for an exact result
            // a difference in an earlier frame also fails the later ones.
            result->differing += differs;
            beyond += distant;
        }
    result->beyond += beyond;
    // The percentage is for this frame alone: 4,800 pixels beyond out of 480,000 is 1%.
    const double percent = 100.0 * double(beyond) / double(size_t(frame.width) * size_t(frame.height));
    result->worstPercent = std::max(result->worstPercent, percent);
    // A frame passes when its percentage is within the allowance, and, for an exact result, when
    // no pixel has differed so far.
    if (percent <= result->allowedPercent && (!result->exact || result->differing == 0)) return;
    result->pass = false;
    std::error_code error;
    std::filesystem::create_directories(settings.failures, error);
    // Uses the scene's name before its options, the back end and the frame, e.g.
    // rotozoom-dx-system-frame5.
    const std::string stem = settings.failures + "/" + FileSafe(result->scene.substr(0, result->scene.find(':'))) +
                             "-" + FileSafe(result->implementation) + "-frame" + std::to_string(index);
    const std::pair<std::string, Frame> pictures[] = {{stem + "-frame.png", frame},
                                                      {stem + "-reference.png", reference},
                                                      {stem + "-difference.png", DifferencePicture(frame, reference)}};
    // When a write fails, problem names the last picture that could not be written.
    for (const auto& picture : pictures)
        if (WritePng(picture.second, picture.first)) result->pictures.push_back(picture.first);
        else result->problem = "could not write " + picture.first;
}

std::string ResultLine(const ValidationResult& r) {
    char line[512];
    char allowed[48];
    if (r.exact)
        std::snprintf(allowed, sizeof(allowed), "exact");
    else
        std::snprintf(allowed, sizeof(allowed), "%g%% beyond %d%s", r.allowedPercent, r.rounding,
                      r.sixteenBits ? "+4 steps" : "");
    // The column widths match Header's.
    std::snprintf(line, sizeof(line), "%-16s %-12s %-20s %6d %9ld %7.3f%% %11s %-16s %-4s %7.2f",
                  r.scene.substr(0, r.scene.find(':')).c_str(), r.implementation.c_str(), r.reference.c_str(),
                  r.frames, r.differing, r.worstPercent,
                  (std::to_string(r.largest[0]) + "/" + std::to_string(r.largest[1]) + "/" +
                   std::to_string(r.largest[2]))
                      .c_str(),
                  allowed, r.pass ? "pass" : "FAIL", r.seconds);
    std::string out = line;
    if (!r.problem.empty()) out += "  " + r.problem;
    for (const std::string& picture : r.pictures)
        out += "\n    wrote " + picture;
    return out;
}

std::string Header() {
    char line[256];
    std::snprintf(line, sizeof(line), "%-16s %-12s %-20s %6s %9s %8s %11s %-16s %-4s %7s", "scene", "drawn by",
                  "against", "frames", "differing", "beyond", "largest rgb", "tolerance", "", "seconds");
    return line;
}

} // namespace

std::vector<ValidationResult> Validate(const ValidationSettings& settings, void (*report)(const std::string&)) {
    std::vector<ValidationResult> results;
    std::error_code error;
    // Created before any scene's Start writes into it. Failure is taken through error_code, so
    // nothing is thrown.
    std::filesystem::create_directories(settings.work, error);
    // Kept so it can be restored at the end; it is also the device the OpenGL entry carries.
    const d3d7::DirectXDevice chosen = d3d7::ChosenDirectXDevice();

    // The reference: every scene's frames from our device's reference rasteriser.
    std::vector<std::vector<Frame>> references(settings.scenes.size());
    std::vector<std::string> referenceProblems(settings.scenes.size());
    bool sixteenBits = false;
    {
        // Without our software device there is nothing to compare with, so no results are
        // returned.
        if (!d3d7::SetDirectXDevice(d3d7::DirectXDevice::Software)) {
            report("quorrel-bench: --validate: our software device cannot be chosen in this build");
            return results;
        }
        // The window is scoped to this block, so the reference window and its pictures are gone
        // before the other back ends open theirs.
        Window window;
        std::string why;
        if (!Open({"reference", false, d3d7::DirectXDevice::Software, true}, settings, &window, &why)) {
            // Turned off here as well, because this return skips the reset after the block.
            d3d7::SetReferenceRasteriser(false);
            report("quorrel-bench: --validate: the reference could not be drawn: " + why);
            return results;
        }
        // The 16-bit widening applies when either the reference's target or the back end's target
        // is 16-bit.
        sixteenBits = window.sixteenBits;
        for (size_t i = 0; i < settings.scenes.size(); ++i)
            if (!DrawFrames(window, settings.scenes[i], settings, &references[i], &why)) referenceProblems[i] = why;
    }
    d3d7::SetReferenceRasteriser(false);

    std::vector<Implementation> implementations;
    if (settings.directX) {
        // The system's device is tried only when it can be chosen, while our software device is
        // always added when DirectX is asked for.
        if (d3d7::SetDirectXDevice(d3d7::DirectXDevice::System))
            implementations.push_back({"dx system", false, d3d7::DirectXDevice::System, false});
        implementations.push_back({"dx software", false, d3d7::DirectXDevice::Software, false});
    }
    if (settings.openGL) implementations.push_back({"gl", true, chosen, false});

    report(Header());
    for (const Implementation& implementation : implementations) {
        Window window;
        std::string why;
        if (!Open(implementation, settings, &window, &why)) {
            report(implementation.name + ": not on this machine: " + why);
            continue;
        }
        for (size_t i = 0; i < settings.scenes.size(); ++i) {
            const SceneChoice& choice = settings.scenes[i];
            ValidationResult result;
            result.scene = choice.Text();
            result.implementation = implementation.name;
            result.reference = "reference rasteriser";
            result.pass = true;
            // Exact only for our software device drawing with the reference rasteriser off; every
            // other back end gets the scene's tolerance.
            const bool ours = !implementation.openGL && implementation.device == d3d7::DirectXDevice::Software;
            result.exact = ours;
            if (!ours) {
                result.allowedPercent = choice.info->tolerance.differingPercent;
                result.rounding = choice.info->tolerance.rounding;
            }
            const double start = Now();
            std::vector<Frame> frames;
            // Without a reference the result fails and no frames are drawn, so it reports 0
            // frames.
            if (!referenceProblems[i].empty()) {
                result.pass = false;
                result.problem = "no reference: " + referenceProblems[i];
            } else if (!DrawFrames(window, choice, settings, &frames, &why)) {
                result.pass = false;
                result.problem = why;
            }
            // Covers drawing and reading back only, not the comparisons.
            result.seconds = Now() - start;
            const std::vector<int>& stored = choice.info->openGLStoredFrames;
            for (size_t f = 0; f < frames.size(); ++f) {
                const int index = choice.info->validationFrames[f];
                Frame reference;
                // Uses the reference rasteriser's frame unless the back end is OpenGL and this
                // frame is one of the scene's stored frames.
                if (!implementation.openGL || std::find(stored.begin(), stored.end(), index) == stored.end()) {
                    reference = references[i][f];
                } else {
                    // "reference + stored" when the frames come from both sources: upload checks
                    // frame 0 against the reference and frame 5 against a stored frame.
                    result.reference = stored.size() == frames.size() ? "stored frames" : "reference + stored";
                    // Frames are stored for the scene's defaults and the default seed only.
                    if (!AtDefaults(choice) || settings.seed != kValidationSeed) {
                        result.problem = "OpenGL not checked: frames are stored for the default options and seed";
                        // Stops this scene's comparisons without failing it, so frames already
                        // compared keep their verdict.
                        break;
                    }
                    const std::string name = std::string(choice.info->name) + "-" + std::to_string(index) + ".png";
                    if (!ReadPng(settings.stored + "/" + name, &reference)) {
                        result.pass = false;
                        result.problem = "no stored frame " + settings.stored + "/" + name +
                                         ": OpenGL's frame written to look at and keep in tools/scenes/references/";
                        std::filesystem::create_directories(settings.failures, error);
                        // OpenGL's frame is written out so it can be looked at and kept as the
                        // stored frame. The remaining frames are still checked.
                        if (WritePng(frames[f], settings.failures + "/" + name))
                            result.pictures.push_back(settings.failures + "/" + name);
                        continue;
                    }
                }
                Check(frames[f], reference, index, sixteenBits || window.sixteenBits, settings, &result);
                ++result.frames;
            }
            report(ResultLine(result));
            results.push_back(result);
        }
    }
    // Restores the device that was chosen before validation began.
    d3d7::SetDirectXDevice(chosen);
    return results;
}

std::string FormatValidation(const std::vector<ValidationResult>& results) {
    int failed = 0;
    for (const ValidationResult& r : results)
        failed += !r.pass;
    // For example, "9 checked, 8 passed, 1 failed".
    return std::to_string(results.size()) + " checked, " + std::to_string(results.size() - size_t(failed)) +
           " passed, " + std::to_string(failed) + " failed\n";
}

bool AllPassed(const std::vector<ValidationResult>& results) {
    // An empty list counts as a failure, so a run that checked nothing does not pass.
    if (results.empty()) return false;
    for (const ValidationResult& r : results)
        if (!r.pass) return false;
    return true;
}
