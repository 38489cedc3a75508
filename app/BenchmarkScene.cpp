#include "app/BenchmarkScene.h"

#include <cstdio>
#include <cstdlib>

#include "app/BitmapFont.h"
#include "app/BenchmarkKeys.h"
#include "app/FrameTimeRing.h"
#include "app/Sprite.h"
#include "engine/core/Clock.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindow.h"
#include "platform/shared/Windows.h"

namespace {

KGraphic* LoadPicture(const char* fileName, const char* failure) {
    KGraphic* picture = CreateKGraphic();
    if (picture && picture->LoadPicture(fileName, true, true, false, 0)) return picture;
    delete picture;
    platform::ShowMessageBox(nullptr, "Error", failure, MB_ICONERROR);
    return nullptr;
}

void DrawNumber(const BitmapFont* font, int value, float y) {
    char text[256];
    std::snprintf(text, sizeof(text), "%d", value);
    DrawBitmapText(font, text, 10, y, 0, 1);
}

} // namespace

BenchmarkScene::~BenchmarkScene() {
    // The font's page is the scene's own picture: detach it before the font would delete it.
    if (font) font->pages[0] = nullptr;
    delete font;
    delete fontPicture;
    delete spritePicture;
}

bool BenchmarkScene::Load() {
    spritePicture = LoadPicture("t1.png", "Couldn't load t1.png");
    if (!spritePicture) return false;
    fontPicture = LoadPicture("font.tga", "Couldn't load font.tga");
    if (!fontPicture) return false;
    font = new BitmapFont();
    font->pages[0] = fontPicture;
    font->glyphs = g_builtinGlyphs;
    return true;
}

void BenchmarkScene::PlaceSprites() { PlaceSprites(GetMilliseconds()); }

void BenchmarkScene::PlaceSprites(unsigned seed) {
    std::srand(seed);
    FillSprites(g_sprites, kMaxSprites);
}

void BenchmarkScene::DrawFrame(int spriteCount, bool showCount, int count, bool showFps, int fps) {
    DrawAndMoveSprites(spritePicture, g_sprites, spriteCount);
    if (showCount) DrawNumber(font, count, 30);
    if (showFps) DrawNumber(font, fps, 10);
}

bool RunBenchmark(KWindow* window) {
    BenchmarkScene scene;
    if (!scene.Load()) return false;
    scene.PlaceSprites();

    FrameTimeRing frameTimes;
    for (int i = 0; i < 2; ++i) {
        window->SetWorldView(0, 0, 0, 1, true);
        window->FlipBackBuffer(true, true);
    }
    BenchmarkControls controls(g_benchmarkKeys);
    uint32_t previousFrame = GetMilliseconds();
    static int sleepCounter = 0;

    for (;;) {
        window->SetWorldView(0, 0, 0, 1, true);
        scene.DrawFrame(controls.spriteCount, controls.showCount, controls.spriteCount, controls.showFps,
                        frameTimes.Fps());
        controls.Apply(g_benchmarkKeys);
        window->FlipBackBuffer(true, true);

        sleepCounter = (sleepCounter + 1) % 4;
        Sleep(sleepCounter == 0 ? 1 : 0);

        uint32_t now = GetMilliseconds();
        // The clock only moves forward for the frame rate.
        if (int32_t(now - previousFrame) < 0) now = previousFrame;
        frameTimes.AddFrame(int(now - previousFrame));
        previousFrame = now;

        if (window->IsQuit() || g_benchmarkKeys.escapeDown) break;
    }
    return true;
}
