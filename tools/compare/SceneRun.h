#pragma once
// Draws every scene once on one back end, the way the program opens its window, and writes
// each frame, read back through the engine's capture, as <folder>/<scene>.ppm.
#include <string>

struct SceneRunSettings {
    bool openGL = false;
    int depth = -1; // colour bits; -1 leaves it to the back end
    bool windowed = true;
    std::string assets; // folder of t1.png and font.tga
    std::string folder; // where the frames go; made when missing
};

struct Frame;

// The frame being drawn (width x height from the top left), read back through the engine's
// capture (GrabBackBufferFiltered); false when the back end could not read it.
bool CaptureFrame(Frame* frame, int width, int height);

// False, with the reason in why, when the window, a picture or a frame could not be had.
bool DrawScenes(const SceneRunSettings& settings, std::string* why);
