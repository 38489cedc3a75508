// Screen grabs and screenshots of the OpenGL picture on a real window.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphic/KGraphicGL.h"
#include "engine/window/KWindowGL.h"
#include "platform/imagekit/Image.h"
#include "platform/shared/Windows.h"

namespace {

struct Frame {
    std::vector<uint8_t> rgba; // rows from the top
    int width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Frame ReadBackBuffer() {
    Frame frame;
    frame.width = 800;
    frame.height = 600;
    std::vector<uint8_t> bottomUp(800 * 600 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.rgba.resize(bottomUp.size());
    for (int row = 0; row < 600; ++row)
        std::copy_n(&bottomUp[size_t(599 - row) * 3200], 3200, &frame.rgba[size_t(row) * 3200]);
    return frame;
}

// The texels of the picture's texture, rows from the top, side × side.
std::vector<uint8_t> TextureOf(KGraphic* picture, int* side) {
    // Drawing binds the picture's texture; a zero-sized draw leaves the frame alone.
    picture->Blit(0, 0, 0, 0, 0, 0, false, false);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    *side = width;
    std::vector<uint8_t> texels(size_t(width) * size_t(width) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(static_cast<KWindowGL*>(CreateKWindow(1, 0)));
        ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, true, "Quorrel capture")) << "needs an X display";
        window->frameInterval = -1;
    }

    // Four coloured quarters and a white square: easy to recognise whole and scaled.
    void DrawTestFrame() {
        window->SetClearColor(0, 0, 0, 1);
        window->SetWorldView(0, 0, 0, 1, true);
        std::unique_ptr<KGraphic> painter(CreateKGraphic());
        painter->DrawRect(0, 0, 400, 300, 1, 0, 0, 1);
        painter->DrawRect(400, 0, 800, 300, 0, 1, 0, 1);
        painter->DrawRect(0, 300, 400, 600, 0, 0, 1, 1);
        painter->DrawRect(400, 300, 800, 600, 0.5f, 0.25f, 0.75f, 1);
        painter->DrawRect(380, 280, 420, 320, 1, 1, 1, 1);
    }

    std::unique_ptr<KWindowGL> window;
};

std::vector<std::pair<int, int>> g_visits;
void RecordAndOverflow(int x, int y, int* red, int*, int*) {
    g_visits.emplace_back(x, y);
    *red = 300;
}

TEST_F(CaptureTest, GrabBackBufferCopiesTheFrameThroughTheFilter) {
    DrawTestFrame();
    std::unique_ptr<KGraphic> grab(CreateKGraphic());
    g_visits.clear();
    ASSERT_TRUE(grab->GrabBackBufferFiltered(RecordAndOverflow));
    EXPECT_EQ(grab->GetWidth(), 800);
    EXPECT_EQ(grab->GetHeight(), 600);
    ASSERT_EQ(g_visits.size(), 800u * 600u);
    size_t i = 0;
    bool inOrder = true;
    for (int y = 599; y >= 0 && inOrder; --y)
        for (int x = 0; x < 800 && inOrder; ++x, ++i) inOrder = g_visits[i] == std::make_pair(x, y);
    EXPECT_TRUE(inOrder) << "rows from the bottom of the screen up, each left to right";

    int side = 0;
    std::vector<uint8_t> texels = TextureOf(grab.get(), &side);
    ASSERT_EQ(side, 1024);
    auto texel = [&](int x, int y) { return &texels[(size_t(y) * 1024 + size_t(x)) * 4]; };
    EXPECT_EQ(texel(10, 10)[0], 44) << "300 keeps its low byte";
    EXPECT_EQ(texel(450, 10)[1], 255);
    EXPECT_EQ(texel(10, 10)[3], 255);
    EXPECT_EQ(texel(500, 500)[2], 191);
    for (int probe : {800, 1023}) {
        EXPECT_EQ(texel(probe, 10)[3], 0) << "outside the screen the texture is empty";
        EXPECT_EQ(texel(10, probe)[0], 0);
    }
}

TEST_F(CaptureTest, ColourKeyMakesKeyedPixelsTransparent) {
    DrawTestFrame();
    window->SetClearColor(0, 0, 0, 1);
    std::unique_ptr<KGraphic> painter(CreateKGraphic());
    painter->DrawRect(100, 100, 150, 150, 0, 0, 0, 1); // a black hole in the red quarter
    std::unique_ptr<KGraphic> grab(CreateKGraphic());
    grab->SetColorKey(true, 0, 0, 0);
    ASSERT_TRUE(grab->GrabBackBufferFiltered(nullptr));
    int side = 0;
    std::vector<uint8_t> texels = TextureOf(grab.get(), &side);
    const uint8_t* hole = &texels[(size_t(120) * 1024 + 120) * 4];
    const uint8_t* red = &texels[(size_t(50) * 1024 + 50) * 4];
    EXPECT_EQ(hole[0] | hole[1] | hole[2] | hole[3], 0);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[3], 255);
}

TEST_F(CaptureTest, GrabScreenGivesTheFrameLastShown) {
    DrawTestFrame();
    window->FlipBackBuffer(false, false);
    window->SetClearColor(0, 1, 1, 1);
    window->SetWorldView(0, 0, 0, 1, true); // the next frame, not shown yet
    std::unique_ptr<KGraphic> grab(CreateKGraphic());
    ASSERT_TRUE(grab->GrabScreen());
    EXPECT_EQ(grab->GetWidth(), 800);
    int side = 0;
    std::vector<uint8_t> texels = TextureOf(grab.get(), &side);
    auto texel = [&](int x, int y) { return &texels[(size_t(y) * 1024 + size_t(x)) * 4]; };
    EXPECT_EQ(texel(10, 10)[0], 255) << "red quarter, top left";
    EXPECT_EQ(texel(10, 10)[1], 0);
    EXPECT_EQ(texel(790, 590)[0], 128);
    EXPECT_EQ(texel(400, 300)[2], 255) << "white square in the middle";
}

// Decodes a file through ImageMagick into rows of RGB from the top.
std::vector<uint8_t> DecodeWithImageMagick(const std::string& path, int width, int height) {
    // TGA files say their rows run from the bottom; ImageMagick applies that only when asked.
    std::string command = "/usr/bin/convert '" + path + "' -auto-orient -depth 8 rgb:-";
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
    pclose(pipe);
    if (got != rgb.size()) return {};
    return rgb;
}

TEST_F(CaptureTest, ScreenshotsDecodeToTheFrameAndLeaveItDrawn) {
    char folder[] = "/tmp/quorrel-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string directory = folder;
    DrawTestFrame();
    const Frame drawn = ReadBackBuffer();
    const char* names[4] = {"shot.bmp", "shot.jpg", "shot.tga", "shot.png"};
    const int kitFormats[4] = {imagekit::FormatBmp, imagekit::FormatJpeg, imagekit::FormatTga, imagekit::FormatPng};
    std::unique_ptr<KGraphic> picture(CreateKGraphic());

    for (int format = 0; format < 4; ++format) {
        for (bool scaled : {false, true}) {
            const int width = scaled ? 400 : 800, height = scaled ? 300 : 600;
            const std::string path = directory + "/" + (scaled ? "small-" : "") + names[format];
            SCOPED_TRACE(path);
            ASSERT_TRUE(picture->SaveScreenshot(path.c_str(), format, scaled ? 400 : 0, scaled ? 300 : 0));

            FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            std::vector<uint8_t> bytes;
            for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
            std::fclose(file);
            imagekit::Image image(bytes.data(), bytes.size(), kitFormats[format]);
            ASSERT_EQ(image.GetWidth(), width);
            ASSERT_EQ(image.GetHeight(), height);
            std::vector<uint8_t> magick = DecodeWithImageMagick(path, width, height);
            ASSERT_FALSE(magick.empty()) << "ImageMagick could not read it";

            // JPEG rings at hard edges, and a scaled shot blends the pixels on either side of one:
            // those pixels are compared only in the lossless, full-size files.
            const int tolerance = format == 1 ? 16 : 0;
            const int margin = format == 1 ? 8 : scaled ? 2 : 0;
            auto nearEdge = [&](int x, int y) {
                const int scale = scaled ? 2 : 1;
                for (int edge : {380, 400, 420})
                    if (std::abs(x * scale - edge) < margin * scale) return true;
                for (int edge : {280, 300, 320})
                    if (std::abs(y * scale - edge) < margin * scale) return true;
                return false;
            };
            int worstKit = 0, worstMagick = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (margin && nearEdge(x, y)) continue;
                    const uint8_t* expected = drawn.At(scaled ? x * 2 : x, scaled ? y * 2 : y);
                    imagekit::PixelColor kit = image.GetPixelColor(x, height - 1 - y, false);
                    const uint8_t* im = &magick[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    const int kitRgb[3] = {kit.red, kit.green, kit.blue};
                    for (int c = 0; c < 3; ++c) {
                        worstKit = std::max(worstKit, std::abs(kitRgb[c] - expected[c]));
                        worstMagick = std::max(worstMagick, std::abs(im[c] - expected[c]));
                    }
                }
            }
            EXPECT_LE(worstKit, tolerance) << "through the image kit";
            EXPECT_LE(worstMagick, tolerance) << "through ImageMagick";
            const Frame after = ReadBackBuffer();
            EXPECT_TRUE(after.rgba == drawn.rgba) << "the back buffer still holds the frame";
        }
    }

    EXPECT_FALSE(picture->SaveScreenshot("/nonexistent-folder/shot.png", 3, 0, 0));
    const std::string unknown = directory + "/shot.xyz";
    EXPECT_FALSE(picture->SaveScreenshot(unknown.c_str(), 7, 0, 0));
    EXPECT_NE(access(unknown.c_str(), F_OK), 0) << "an unknown format writes nothing";
    EXPECT_TRUE(ReadBackBuffer().rgba == drawn.rgba);
    std::system(("rm -rf " + directory).c_str());
}

// Reads a PNG through the image kit; rows from the top, as Frame.
Frame ReadPng(const std::string& path) {
    Frame frame;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return frame;
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(file);
    imagekit::Image image(bytes.data(), bytes.size(), imagekit::FormatPng);
    frame.width = image.GetWidth();
    frame.height = image.GetHeight();
    frame.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            imagekit::PixelColor c = image.GetPixelColor(x, frame.height - 1 - y, false);
            uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = 255;
        }
    return frame;
}

// A tinted blit leaves its colour current, and the game's camera may be anywhere: neither may
// reach the shot or the frame put back after it.
TEST_F(CaptureTest, ShotsIgnoreTheTintAndTheCameraLeftByTheGame) {
    char folder[] = "/tmp/quorrel-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string directory = folder;
    DrawTestFrame();
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::unique_ptr<KGraphic> sprite(CreateKGraphic());
    ASSERT_TRUE(sprite->MakePictureFromArray(white, 2, 2, true));
    sprite->SetBlitColor(1, 0, 0, 1);
    sprite->SetAlphaMode(2);
    sprite->BlitAlpha(0, 0, 2, 2, 10, 10, false, false);
    window->SetWorldView(100, 50, 0, 1, false);
    const Frame drawn = ReadBackBuffer();

    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "full size");
        const std::string path = directory + (scaled ? "/small.png" : "/shot.png");
        ASSERT_TRUE(sprite->SaveScreenshot(path.c_str(), 3, scaled ? 400 : 0, scaled ? 300 : 0));
        const Frame after = ReadBackBuffer();
        int changed = 0;
        for (size_t i = 0; i < after.rgba.size(); i += 4)
            changed += std::memcmp(&after.rgba[i], &drawn.rgba[i], 3) != 0;
        EXPECT_EQ(changed, 0) << "pixels of the frame put back that differ from the frame drawn";

        const Frame shot = ReadPng(path);
        const int scale = scaled ? 2 : 1;
        ASSERT_EQ(shot.width, 800 / scale);
        ASSERT_EQ(shot.height, 600 / scale);
        int wrong = 0;
        // Every edge of the frame is even: a pixel of the halved shot is any one of the four
        // pixels it stands for, which are all alike.
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                bool found = false;
                for (int dy = 0; dy < scale && !found; ++dy)
                    for (int dx = 0; dx < scale && !found; ++dx)
                        found = std::memcmp(shot.At(x, y), drawn.At(x * scale + dx, y * scale + dy), 3) == 0;
                wrong += !found;
            }
        EXPECT_EQ(wrong, 0) << "pixels of the file that differ from the frame";
    }
    std::system(("rm -rf " + directory).c_str());
}

TEST_F(CaptureTest, ShotsLargerThanTheScreenAreRefusedAndWriteNothing) {
    char folder[] = "/tmp/quorrel-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string directory = folder;
    DrawTestFrame();
    const Frame drawn = ReadBackBuffer();
    std::unique_ptr<KGraphic> picture(CreateKGraphic());
    const int sizes[][2] = {{1600, 1200}, {801, 300}, {400, 601}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        const std::string path = directory + "/large.png";
        EXPECT_FALSE(picture->SaveScreenshot(path.c_str(), 3, size[0], size[1]));
        EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing written";
        EXPECT_TRUE(ReadBackBuffer().rgba == drawn.rgba);
    }
    const std::string whole = directory + "/whole.png";
    EXPECT_TRUE(picture->SaveScreenshot(whole.c_str(), 3, 800, 600)) << "the screen's own size is no larger";
    std::system(("rm -rf " + directory).c_str());
}

} // namespace
