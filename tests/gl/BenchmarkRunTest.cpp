// The benchmark scene run in-process on a real OpenGL window, driven by posted key messages.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/BenchmarkKeys.h"
#include "app/BenchmarkScene.h"
#include "app/BitmapFont.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindowGL.h"
#include "platform/shared/Windows.h"

namespace {

// Each message box the code under test raises, as "caption|text" in the order raised; SetUp clears
// it so a test sees only its own boxes.
std::vector<std::string> g_boxes;

// Installed as the message box shower so an error becomes a recorded string instead of a dialog
// that would block the run; it always answers IDOK.
int RecordBox(HWND, const char* text, const char* caption, UINT) {
    g_boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

// The white (fully inked) pixels of a part of the frame last shown, y downward.
std::vector<bool> WhitePixels(int x, int y, int width, int height) {
    std::vector<unsigned char> rgba(size_t(width * height * 4));
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom of the 600-pixel-high window, so a region at y=25 with
    // height 30 starts at row 600-25-30=545.
    glReadPixels(x, 600 - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> white(size_t(width * height));
    // A pixel counts as white only when red, green and blue each exceed 247.
    for (size_t i = 0; i < white.size(); ++i)
        white[i] = rgba[i * 4] > 247 && rgba[i * 4 + 1] > 247 && rgba[i * 4 + 2] > 247;
    return white;
}

class BenchmarkRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test runs in a fresh empty working directory, so an asset exists only if CopyAsset
        // put it there.
        char folder[] = "/tmp/quorrel-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        directory = folder;
        ASSERT_EQ(chdir(directory.c_str()), 0);
        g_boxes.clear();
        SetMessageBoxShower(RecordBox);
        // Resets the shared key state so keys from an earlier test do not carry over.
        g_benchmarkKeys = BenchmarkKeys{};
        window.reset(static_cast<KWindowGL*>(CreateKWindow(1, 0)));
        // The 800x600 size is what WhitePixels assumes when it flips rows.
        ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, true, "Quorrel")) << "needs an X display";
        window->frameInterval = -1;
        window->SetMessageCallback(OnWindowMessage);
    }

    void TearDown() override {
        window.reset();
        SetMessageBoxShower(nullptr);
        // Removes the temporary directory along with any copied assets.
        std::system(("rm -rf " + directory).c_str());
    }

    void CopyAsset(const char* name) {
        std::string command = std::string("cp " QUORREL_ASSETS_DIR "/") + name + " " + directory + "/";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Only queues the message; it is handled when the scene's run loop takes it from the window's
    // queue.
    void Post(UINT message, WPARAM key = 0) { PostMessageA(window->GetWindowHandle(), message, key, 0); }

    // Messages are handled one a frame; idle ones give the scene frames in between.
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Post(WM_NULL);
    }

    std::string directory;
    std::unique_ptr<KWindowGL> window;
};

TEST_F(BenchmarkRunTest, MissingPicturesShowTheirBoxAndEndTheRun) {
    EXPECT_FALSE(RunBenchmark(window.get()));
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Couldn't load t1.png|Error"});

    g_boxes.clear();
    CopyAsset("t1.png");
    EXPECT_FALSE(RunBenchmark(window.get()));
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Couldn't load font.tga|Error"});
}

TEST_F(BenchmarkRunTest, RightFiveTimesAndSShowTheCount2500) {
    CopyAsset("t1.png");
    CopyAsset("font.tga");
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

    Idle(4); // the set-up's two flips
    for (int i = 0; i < 5; ++i) {
        Post(WM_KEYDOWN, VK_RIGHT);
        Post(WM_KEYUP, VK_RIGHT);
        Idle(2);
    }
    Post(WM_KEYDOWN, 'S');
    Post(WM_KEYUP, 'S');
    Idle(4);
    Post(WM_KEYDOWN, VK_ESCAPE);
    // Escape is queued last, after all the other messages, so the run handles the keys and idle
    // frames first and then ends, returning true.
    ASSERT_TRUE(RunBenchmark(window.get()));
    EXPECT_TRUE(g_boxes.empty());
    // The region read here is where the count text is drawn.
    std::vector<bool> scene = WhitePixels(0, 25, 120, 30);

    // The same text drawn alone shows which pixels its ink covers.
    BenchmarkScene reference;
    ASSERT_TRUE(reference.Load());
    // Draws the reference scene with the given count alone on black and reads the same region
    // back.
    auto inkOf = [&](int count) {
        window->SetClearColor(0, 0, 0, 1);
        window->SetWorldView(0, 0, 0, 1, true);
        reference.DrawFrame(0, true, count, false, 0);
        window->FlipBackBuffer(false, false);
        return WhitePixels(0, 25, 120, 30);
    };
    std::vector<bool> ink2500 = inkOf(2500);
    std::vector<bool> ink2400 = inkOf(2400);
    int inked = 0, covered = 0, otherInk = 0, otherShown = 0;
    for (size_t i = 0; i < scene.size(); ++i) {
        if (ink2500[i]) {
            ++inked;
            covered += scene[i];
        }
        // These pixels are inked by 2400 but not by 2500, so they reveal whether the scene drew
        // the wrong count.
        if (ink2400[i] && !ink2500[i]) {
            ++otherInk;
            otherShown += scene[i];
        }
    }
    ASSERT_GT(inked, 40);
    EXPECT_EQ(covered, inked) << "every inked pixel of 2500 is shown";
    ASSERT_GT(otherInk, 5);
    // Fewer than half of those pixels may be lit, which allows for overlap with the 2500 text.
    EXPECT_LT(otherShown, otherInk / 2) << "the scene does not show 2400";
}

} // namespace
