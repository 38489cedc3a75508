#pragma once
// quorrel-bench's scenes: each one a way the engine draws, timed on its own and checked pixel by
// pixel against the reference. A scene is described once (name, what it measures, its options
// with their defaults, its validation frames and tolerance) and draws only through the engine's
// public KWindow / KGraphic interface, as a game would, from a fixed seed.
// A new scene is one file in this folder with a function returning its SceneInfo, added to the
// list in SceneRegistry.cpp.
#include <map>
#include <memory>
#include <string>
#include <vector>

class KGraphic;
class KWindow;
struct BitmapFont;

// One option of a scene: a whole number in [low, high], or one of choices when there are any.
struct SceneOptionInfo {
    std::string name;
    std::string defaultValue;
    std::string help;
    long low = 0, high = 0;
    std::vector<std::string> choices{};
};

// How far the frames of OpenGL and of the system's DirectX may lie from the reference's, and
// why: any pixel may be `rounding` apart in each channel (the rules publish no precision for
// filtering and blending), and at most differingPercent of a frame's pixels further apart (the
// choices the rules leave open: the texel at a tie, a centre on an edge). On a 16-bit target four
// steps of the target (4 x 8 / 4 / 8) are added to the rounding: nothing is published on
// narrowing 8 bits to 5 or 6, and every blend that reads the 16-bit destination back may start a
// step apart. Our DirectX device is held to the reference exactly, whatever this says.
struct Tolerance {
    int rounding = 0;
    double differingPercent = 0;
    const char* reason = "";
};

// A scene's options as given, every option present (defaults filled in).
struct SceneSettings {
    std::map<std::string, std::string> values;
    long Int(const std::string& name) const;
    const std::string& Text(const std::string& name) const;
};

// What a scene draws with: the window, and the program's pictures, loaded once per window.
struct SceneContext {
    KWindow* window = nullptr;
    bool openGL = false;
    KGraphic* sheet = nullptr;        // t1.png, the sprite sheet
    const BitmapFont* font = nullptr; // font.tga with the built-in glyphs
    std::string folder;               // a temporary folder the scene may write into
};

class SceneDraw {
  public:
    virtual ~SceneDraw() = default;
    // Makes the scene's own pictures and places its things from the seed; false with the reason.
    virtual bool Start(const SceneContext& context, unsigned seed, std::string* why) = 0;
    // One frame, between the window's world view and its flip; moves things for the next one.
    virtual void DrawFrame() = 0;
    // What one frame draws, for the report's count column (sprites, blits, glyphs, ...).
    virtual int Items() const = 0;
};

struct SceneInfo {
    const char* name;
    const char* measures;
    // Where the engine's rules make the two back ends draw this scene differently; empty when
    // they draw it alike.
    const char* backEnds;
    std::vector<SceneOptionInfo> options;
    // The frames (counted from 0 after Start) that --validate compares.
    std::vector<int> validationFrames;
    Tolerance tolerance;
    std::unique_ptr<SceneDraw> (*make)(const SceneSettings& settings);
    // Validation frames where the engine's rules make OpenGL draw otherwise than DirectX: OpenGL's
    // frame is compared with a stored one (scene-references/NAME-FRAME.png beside the program,
    // from tools/scenes/references/) instead of the reference rasteriser's.
    std::vector<int> openGLStoredFrames{};
};

// Every scene, in the order --list-scenes and --scene all give them.
const std::vector<SceneInfo>& AllBenchScenes();
const SceneInfo* FindBenchScene(const std::string& name);

// A scene with its options, as chosen on the command line.
struct SceneChoice {
    const SceneInfo* info = nullptr;
    SceneSettings settings;
    std::vector<std::string> given; // the options named on the command line
    // "size=32:count=2000": every option, in the scene's order.
    std::string OptionsText() const;
    // "sprites:size=32:count=2000".
    std::string Text() const;
};

// NAME[:OPTION=VALUE[:...]]. False with a message naming the scene or option that is wrong.
bool ParseSceneChoice(const std::string& text, SceneChoice* choice, std::string* error);
// Every --scene given, in order; "all" stands for every scene with its defaults. The same scene
// with the same options twice is an error. No scene named: the sprites scene.
bool ParseSceneList(const std::vector<std::string>& texts, std::vector<SceneChoice>* choices, std::string* error);

// --list-scenes: each scene, what it measures, where back ends differ, its options.
std::string ListScenes();

// The suite's score: the geometric mean of the frame rates; 0 when there are none or one is not
// a positive number.
double SuiteScore(const std::vector<double>& framesPerSecond);
