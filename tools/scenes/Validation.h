#pragma once
// quorrel-bench --validate: each scene's validation frames drawn on every back end and device of
// this machine and compared pixel by pixel with the reference: the same frames drawn by our
// software device's reference rasteriser (or, where the engine makes OpenGL draw otherwise, a
// frame stored in the repository).
#include <string>
#include <vector>

#include "tools/scenes/Scene.h"

// The seed of the validation frames unless --seed says otherwise; the stored frames are drawn
// from it.
constexpr unsigned kValidationSeed = 1964;

struct ValidationSettings {
    std::vector<SceneChoice> scenes;
    bool openGL = true, directX = true; // back ends to check
    bool windowed = true;
    int depth = -1;        // colour bits of a full screen; -1 leaves it to the back end
    std::string failures;  // where a failure's PNGs go; made when needed
    std::string work;      // a folder the scenes may write into
    std::string stored;    // folder of the stored reference frames
    unsigned seed = kValidationSeed;
};

// One scene on one implementation: its frames against the reference.
struct ValidationResult {
    std::string scene;          // "sprites:size=32:..."
    std::string implementation; // "dx software", "dx system", "gl"
    std::string reference;      // "reference rasteriser" or "stored frames"
    int frames = 0;
    long differing = 0;         // pixels apart in any channel, over all its frames
    long beyond = 0;            // of those, pixels further apart than the rounding
    double worstPercent = 0;    // the most of one frame's pixels beyond the rounding
    int largest[3] = {0, 0, 0}; // red, green, blue
    bool exact = false;         // our device: not a pixel apart
    int rounding = 0;           // the scene's tolerance, for the others
    bool sixteenBits = false;   // a 16-bit target: four steps more rounding
    double allowedPercent = 0;
    bool pass = false;
    std::string problem; // why it could not be checked, or what failed
    double seconds = 0;  // drawing and reading back its frames
    std::vector<std::string> pictures; // written on failure
};

// Runs the checks; results in order, a line of text each through report as they come. An
// implementation that this machine lacks (no system DirectDraw, no OpenGL) is left out with a
// line saying so, not failed.
std::vector<ValidationResult> Validate(const ValidationSettings& settings, void (*report)(const std::string& line));
// The summary line printed at the end, and whether every result passed.
std::string FormatValidation(const std::vector<ValidationResult>& results);
bool AllPassed(const std::vector<ValidationResult>& results);
