// The sprite batch: what queued sprites cover and how they blend once drawn.
#include <GL/gl.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/graphic/KGraphicGL.h"
#include "engine/window/KWindowGL.h"
#include "tests/gl/GLTestWindow.h"

namespace {

using W = GLTestWindow;

Rgba Texel(int x, int y) { return Rgba{x * 4, y * 4, 200, 255}; }

struct Box {
    int x0, y0, x1, y1;
};

Box CoveredBox() {
    Box box{W::width, W::height, -1, -1};
    for (int y = 0; y < W::height; y++)
        for (int x = 0; x < W::width; x++)
            if (W::At(x, y).b > 50) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

int CoveredCount() {
    int count = 0;
    for (int y = 0; y < W::height; y++)
        for (int x = 0; x < W::width; x++)
            if (W::At(x, y).b > 50) count++;
    return count;
}

class BatchTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        pixels = CoordinatePixels();
        picture = std::make_unique<KGraphicGL>();
        ASSERT_TRUE(picture->MakePictureFromArray(pixels.data(), 64, 64, true));
        white = PackRgba(255, 255, 255, 255);
        plain = std::make_unique<KGraphicGL>();
        ASSERT_TRUE(plain->MakePictureFromArray(&white, 1, 1, true));
    }
    std::vector<uint32_t> pixels;
    std::unique_ptr<KGraphicGL> picture;
    uint32_t white = 0;
    std::unique_ptr<KGraphicGL> plain;
};

TEST_F(BatchTest, ZoomAndHotspotMoveTheEdgesAboutTheirPivots) {
    struct Case {
        float zoom, hotX, hotY;
        Box expected;
    } cases[] = {
        {1, 0, 0, {100, 100, 132, 132}},
        {2, 0, 0, {84, 84, 148, 148}},
        {2, 8, 0, {76, 84, 156, 148}}, // 80 wide, not 64
        {2, 0, -4, {84, 88, 148, 144}},
        {0.5f, 0, 0, {108, 108, 124, 124}},
        {1, 8, 8, {100, 100, 132, 132}}, // at natural size the hotspot does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " hotspot " << c.hotX << ", " << c.hotY);
        W::StartFrame();
        picture->BeginBatch();
        picture->BlitBatched(0, 0, 32, 32, 100, 100, c.zoom, 1, c.hotX, c.hotY);
        picture->EndBatch();
        W::ReadFrame();
        Box box = CoveredBox();
        EXPECT_EQ(box.x0, c.expected.x0);
        EXPECT_EQ(box.y0, c.expected.y0);
        EXPECT_EQ(box.x1, c.expected.x1);
        EXPECT_EQ(box.y1, c.expected.y1);
    }
}

TEST_F(BatchTest, SpritesShowTheirSourceRectangle) {
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 100, 100, 1, 1, 0, 0);
    picture->BlitBatched(16, 8, 48, 40, 200, 100, 1, 1, 0, 0);
    picture->EndBatch();
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(100, 100), Texel(0, 0), 0));
    EXPECT_TRUE(RgbNear(W::At(131, 131), Texel(31, 31), 0));
    EXPECT_TRUE(RgbNear(W::At(200, 100), Texel(16, 8), 0));
    EXPECT_TRUE(RgbNear(W::At(231, 131), Texel(47, 39), 0));
}

TEST_F(BatchTest, OpacityAndBlitColourMultiply) {
    plain->BeginBatch();
    plain->BlitBatched(0, 0, 1, 1, 10, 10, 1, 0.5f, 0, 0);
    plain->SetBlitColor(1, 0, 0, 0.5f);
    plain->BlitBatched(0, 0, 1, 1, 20, 10, 1, 0.5f, 0, 0);
    plain->EndBatch();
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(10, 10), Rgba{128, 128, 128, 0}));
    EXPECT_TRUE(RgbNear(W::At(20, 10), Rgba{64, 0, 0, 0}));
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0] + color[1] + color[2] + color[3], 4) << "white after drawing";
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending stays on";
}

TEST_F(BatchTest, RejectedSpritesAndEmptyBatchesDrawNothing) {
    glDisable(GL_BLEND);
    KGraphicGL::boundTexture = -1;
    picture->BeginBatch();
    picture->EndBatch();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(KGraphicGL::boundTexture, -1) << "no texture bound for nothing";

    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 100, 100, 0, 1, 0, 0);
    picture->BlitBatched(0, 0, 32, 32, 100, 100, 1, 0, 0, 0);
    picture->BlitBatched(0, 0, 32, 32, 100, 100, 1, -0.5f, 0, 0);
    picture->EndBatch();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    W::ReadFrame();
    EXPECT_EQ(CoveredCount(), 0);
}

TEST_F(BatchTest, TheSixThousandAndFirstSpriteDrawsTheFullBatchFirst) {
    // 6,000 one-pixel sprites fill a 100 x 60 block; BeginBatch then drops whatever is queued.
    auto queueBlock = [&] {
        for (int i = 0; i < 6000; i++) plain->BlitBatched(0, 0, 1, 1, float(i % 100), float(i / 100), 1, 1, 0, 0);
    };
    plain->BeginBatch();
    queueBlock();
    plain->BeginBatch();
    W::ReadFrame();
    EXPECT_EQ(CoveredCount(), 0) << "a full batch is not drawn by itself";

    plain->BeginBatch();
    queueBlock();
    plain->BlitBatched(0, 0, 1, 1, 500, 500, 1, 1, 0, 0);
    plain->BeginBatch();
    W::ReadFrame();
    EXPECT_EQ(CoveredCount(), 6000);
    EXPECT_TRUE(RgbNear(W::At(99, 59), Rgba{255, 255, 255, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(500, 500), Rgba{0, 0, 0, 0}, 0)) << "the 6,001st waits in the batch";

    W::StartFrame();
    plain->BeginBatch();
    queueBlock();
    plain->BlitBatched(0, 0, 1, 1, 500, 500, 1, 1, 0, 0);
    plain->EndBatch();
    W::ReadFrame();
    EXPECT_EQ(CoveredCount(), 6001);
}

TEST_F(BatchTest, ANewPictureEmptiesTheBatch) {
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 100, 100, 1, 1, 0, 0);
    KGraphicGL another;
    picture->BlitBatched(0, 0, 32, 32, 200, 100, 1, 1, 0, 0);
    picture->EndBatch();
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(110, 110), Rgba{0, 0, 0, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(210, 110), Texel(10, 10), 0));
}

TEST_F(BatchTest, TheBatchBelongsToThePictureThatDrawsIt) {
    // Queued through the 1 x 1 picture (coordinates 0..1 of its texture), drawn with the 64 x 64
    // one's texture and alpha mode, under the current world view.
    plain->BeginBatch();
    plain->BlitBatched(0, 0, 1, 1, 131.5f, 131.5f, 64, 1, 0, 0); // 64 x 64 at (100, 100)
    glPushMatrix();
    glTranslatef(10, 0, 0);
    picture->EndBatch();
    glPopMatrix();
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(110, 100), Texel(0, 0), 0));
    EXPECT_TRUE(RgbNear(W::At(173, 163), Texel(63, 63), 0));
}

// The queued corners, colours and texture coordinates, value for value, against the formulas
// written out one value at a time: random sprites on a 48 x 20 picture (so the divisions round),
// fractional zooms and pivots, with the blit colour off and on.
TEST_F(BatchTest, QueuedSpritesHoldExactlyWhatThePlainFormulasGive) {
    std::vector<uint32_t> sheetPixels(48 * 20, white);
    KGraphicGL sheet;
    ASSERT_TRUE(sheet.MakePictureFromArray(sheetPixels.data(), 48, 20, true));
    struct Sprite {
        float sx1, sy1, sx2, sy2, dx, dy, zoom, alpha, hotX, hotY;
    };
    std::mt19937 random(11);
    auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<Sprite> sprites(300);
    for (Sprite& s : sprites) {
        s.sx1 = between(-5, 48);
        s.sy1 = between(-5, 20);
        s.sx2 = s.sx1 + between(-3, 40);
        s.sy2 = s.sy1 + between(-3, 40);
        s.dx = between(-50, 850);
        s.dy = between(-50, 650);
        s.zoom = between(-3, 3);
        s.alpha = between(0.01f, 1);
        s.hotX = between(-20, 20);
        s.hotY = between(-20, 20);
    }
    sprites[0] = Sprite{0, 0, 32, 32, 100, 200, 1, 1, 0, 0};

    for (bool tinted : {false, true}) {
        SCOPED_TRACE(tinted ? "blit colour on" : "blit colour off");
        if (tinted) sheet.SetBlitColor(0.25f, 0.5f, 0.75f, 0.6f);
        sheet.BeginBatch();
        for (const Sprite& s : sprites)
            sheet.BlitBatched(s.sx1, s.sy1, s.sx2, s.sy2, s.dx, s.dy, s.zoom, s.alpha, s.hotX, s.hotY);
        sheet.EndBatch();
        void* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        const float* vertices = static_cast<const float*>(pointer);
        glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
        const float* colors = static_cast<const float*>(pointer);
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        const float* coordinates = static_cast<const float*>(pointer);
        ASSERT_TRUE(vertices && colors && coordinates);

        for (size_t i = 0; i < sprites.size(); i++) {
            const Sprite& s = sprites[i];
            float w = s.sx2 - s.sx1, h = s.sy2 - s.sy1;
            float cx = w / 2 + s.hotX, cy = h / 2 + s.hotY;
            float left = s.dx + cx - s.zoom * cx;
            float right = s.dx + w - cx + s.zoom * cx;
            float top = s.dy + cy - s.zoom * cy;
            float bottom = s.dy + h - cy + s.zoom * cy;
            float yTop = float(W::height) - top, yBottom = float(W::height) - bottom;
            float sL = s.sx1 / 48, sR = s.sx2 / 48, tT = s.sy1 / 20, tB = s.sy2 / 20;
            const float expectedVertices[8] = {left, yTop, left, yBottom, right, yBottom, right, yTop};
            const float expectedCoordinates[8] = {sL, tT, sL, tB, sR, tB, sR, tT};
            const float color[4] = {tinted ? 0.25f : 1, tinted ? 0.5f : 1, tinted ? 0.75f : 1,
                                    tinted ? 0.6f * s.alpha : s.alpha};
            for (int j = 0; j < 8; j++) {
                ASSERT_EQ(vertices[i * 8 + j], expectedVertices[j]) << "sprite " << i << " value " << j;
                ASSERT_EQ(coordinates[i * 8 + j], expectedCoordinates[j]) << "sprite " << i << " value " << j;
            }
            for (int j = 0; j < 16; j++)
                ASSERT_EQ(colors[i * 16 + j], color[j % 4]) << "sprite " << i << " value " << j;
        }
    }
}

// The client arrays are state of one OpenGL context: each new window's context needs them too.
TEST(BatchContexts, EveryNewWindowDrawsItsBatches) {
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        std::unique_ptr<KWindow> game(CreateKWindow(1, 0));
        ASSERT_TRUE(game->CreateGameWindow(800, 600, -1, true, "Quorrel batch")) << "needs an X display";
        game->SetClearColor(0, 0, 0, 1);
        game->SetWorldView(0, 0, 0, 1, true);
        uint32_t white = PackRgba(255, 255, 255, 255);
        KGraphicGL sprite;
        ASSERT_TRUE(sprite.MakePictureFromArray(&white, 1, 1, true));
        const uint64_t drawCalls = g_batchDrawCalls;
        sprite.BeginBatch();
        sprite.BlitBatched(0, 0, 1, 1, 10, 20, 8, 1, 0, 0);
        sprite.EndBatch();
        EXPECT_EQ(g_batchDrawCalls, drawCalls + 1);
        uint8_t pixel[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(10, 600 - 1 - 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 3 * 255) << "the sprite is drawn";
    }
}

} // namespace
