#pragma once
// The pictures of the benchmark and one frame's drawing, shared by the interactive program and
// the scripted benchmark runner.

class KGraphic;
class KWindow;
struct BitmapFont;

class BenchmarkScene {
public:
    BenchmarkScene() = default;
    ~BenchmarkScene();
    BenchmarkScene(const BenchmarkScene&) = delete;
    BenchmarkScene& operator=(const BenchmarkScene&) = delete;

    // Loads "t1.png" and "font.tga" from the working directory; shows the error box of the
    // first that fails and returns false.
    bool Load();
    // Seeds the generator from the clock and fills the whole sprite table.
    void PlaceSprites();
    // The same from a given seed, so that scripted runs can repeat a table.
    void PlaceSprites(unsigned seed);
    // The scene's drawing of one frame, between the window's world view and its flip.
    void DrawFrame(int spriteCount, bool showCount, int count, bool showFps, int fps);
    // The program's font, once loaded; the scene keeps it.
    const BitmapFont* Font() const { return font; }
    // The sprite sheet, once loaded; the scene keeps it.
    KGraphic* Sheet() const { return spritePicture; }

private:
    KGraphic* spritePicture = nullptr;
    KGraphic* fontPicture = nullptr;
    BitmapFont* font = nullptr;
};

// Runs the benchmark on a created 800 × 600 window until the user ends it. False when its
// pictures could not be loaded (the error box has been shown).
bool RunBenchmark(KWindow* window);
