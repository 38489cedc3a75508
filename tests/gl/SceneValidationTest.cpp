// quorrel-bench's scenes on real windows: the sprites scene draws what the program draws, and
// validation catches a single pixel of our device broken on purpose.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/BenchmarkScene.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KWindowD3D.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/d3d7/TestHooks.h"
#include "tools/compare/Frame.h"
#include "tools/compare/SceneRun.h"
#include "tools/scenes/Scene.h"
#include "tools/scenes/Validation.h"

namespace {

namespace fs = std::filesystem;

// Runs in the assets' folder (the scenes load t1.png and font.tga from where they stand), with a
// scratch folder of its own for what validation writes.
class SceneWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        before = fs::current_path();
        fs::current_path(QUORREL_ASSETS_DIR);
        char folder[] = "/tmp/quorrel-scenes-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        scratch = folder;
        ASSERT_TRUE(d3d7::SetDirectXDevice(d3d7::DirectXDevice::Software));
    }
    void TearDown() override {
        d3d7::SetBrokenPixel(false);
        fs::current_path(before);
        fs::remove_all(scratch);
    }

    ValidationSettings Settings(const std::string& text) {
        ValidationSettings settings;
        SceneChoice choice;
        std::string error;
        EXPECT_TRUE(ParseSceneChoice(text, &choice, &error)) << error;
        settings.scenes = {choice};
        settings.openGL = false; // our device is the one under test here
        settings.failures = (scratch / "failures").string();
        settings.work = (scratch / "work").string();
        settings.stored = (scratch / "none").string();
        return settings;
    }

    fs::path before, scratch;
};

void Quiet(const std::string&) {}

TEST_F(SceneWindowTest, ValidationFailsOnOnePixelChangedAndWritesThePictures) {
    // Passes as drawn...
    std::vector<ValidationResult> results = Validate(Settings("text"), Quiet);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].pass) << results[0].problem;
    EXPECT_EQ(results[0].differing, 0);
    EXPECT_TRUE(AllPassed(results));

    // ...and fails with one pixel of each fast-path frame changed; the reference is not touched.
    d3d7::SetBrokenPixel(true, 123, 45, 0xFF10F0A0u);
    results = Validate(Settings("text"), Quiet);
    ASSERT_EQ(results.size(), 1u);
    const ValidationResult& broken = results[0];
    EXPECT_FALSE(broken.pass);
    EXPECT_FALSE(AllPassed(results));
    EXPECT_EQ(broken.implementation, "dx software");
    EXPECT_EQ(broken.differing, long(broken.frames)); // exactly that pixel, in every frame checked
    EXPECT_GT(broken.largest[0] + broken.largest[1] + broken.largest[2], 0);
    ASSERT_EQ(broken.pictures.size(), size_t(3 * broken.frames));
    const char* const kinds[] = {"-frame.png", "-reference.png", "-difference.png"};
    for (size_t i = 0; i < broken.pictures.size(); ++i) {
        const std::string& picture = broken.pictures[i];
        EXPECT_NE(picture.find(kinds[i % 3]), std::string::npos) << picture;
        std::ifstream file(picture, std::ios::binary);
        char signature[4] = {};
        file.read(signature, 4);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << picture;
    }
    EXPECT_NE(broken.pictures[0].find("text-dx-software-frame0-frame.png"), std::string::npos);
}

TEST_F(SceneWindowTest, SpritesSceneAtItsDefaultsDrawsTheProgramsFrameAndCalls) {
    std::unique_ptr<KWindow> window(CreateKWindow(0, 0));
    static_cast<KWindowD3D*>(window.get())->frameInterval = -1;
    ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, true, "Quorrel")) << "needs an X display";
    BenchmarkScene program;
    ASSERT_TRUE(program.Load());
    const unsigned seed = 77;
    const int frames = 3;

    // The program's frames, as quorrel-bench drew them before it had scenes.
    program.PlaceSprites(seed);
    std::vector<Frame> expected(frames);
    uint64_t calls = g_batchDrawCalls;
    for (Frame& frame : expected) {
        window->SetWorldView(0, 0, 0, 1, true);
        program.DrawFrame(2000, false, 0, false, 0);
        ASSERT_TRUE(CaptureFrame(&frame, 800, 600));
        window->FlipBackBuffer(false, true);
    }
    const uint64_t programCalls = g_batchDrawCalls - calls;

    SceneChoice choice;
    std::string error;
    ASSERT_TRUE(ParseSceneChoice("sprites", &choice, &error)) << error;
    std::unique_ptr<SceneDraw> scene = choice.info->make(choice.settings);
    SceneContext context;
    context.window = window.get();
    context.sheet = program.Sheet();
    context.font = program.Font();
    context.folder = scratch.string();
    ASSERT_TRUE(scene->Start(context, seed, &error)) << error;
    EXPECT_EQ(scene->Items(), 2000);
    calls = g_batchDrawCalls;
    for (int i = 0; i < frames; ++i) {
        window->SetWorldView(0, 0, 0, 1, true);
        scene->DrawFrame();
        Frame frame;
        ASSERT_TRUE(CaptureFrame(&frame, 800, 600));
        EXPECT_TRUE(frame.rgb == expected[size_t(i)].rgb) << "frame " << i;
        window->FlipBackBuffer(false, true);
    }
    EXPECT_EQ(g_batchDrawCalls - calls, programCalls);
    EXPECT_GT(programCalls, 0u);
}

} // namespace
