// The DirectX sprite batch: the vertices of a sprite, the ring over the shared vertex buffer with
// its lock flags and draw calls, and the render state the flush writes.
#include <memory>
#include <vector>

#include "tests/unit/D3DPictureFixture.h"

using namespace d3d7test;

namespace {

// Append locks write behind vertices already in the ring without overwriting them; discard locks
// restart the ring from vertex 0.
const DWORD kAppend = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOOVERWRITE;
const DWORD kDiscard = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS;

// SetUp makes a 32x32 opaque white picture, then Forget clears what the device recorded while it
// was made, so each test sees only the calls its own batches make.
class BatchTest : public D3DPictureTest {
  protected:
    void SetUp() override {
        D3DPictureTest::SetUp();
        white.assign(32 * 32, 0xFFFFFFFFu);
        picture.reset(new KGraphicD3D());
        ASSERT_TRUE(picture->MakePictureFromArray(white.data(), 32, 32, true));
        screen.device->Forget();
    }
    void ReleasePictures() override { picture.reset(); }
    RecordingDevice& device() { return *screen.device; }
    std::vector<DWORD>& locks() { return screen.buffer->locks; }

    std::vector<uint32_t> white;
    std::unique_ptr<KGraphicD3D> picture;
};

// At zoom 1 the quad spans x 100..132 and y 50..82, shifted half a pixel, with y negated in world
// space: left 99.5, top -49.5. At zoom 2 about the centre (116, 66) the width grows to 64: 84 -
// 0.5 = 83.5 up to 147.5. The hotspot row changes only x, so its y values equal the plain zoom-2
// row.
TEST_F(BatchTest, SpriteVerticesAtZoomOneTwoAndWithAHotspot) {
    struct Case {
        const char* what;
        float zoom, hotX;
        float left, right, top, bottom; // world coordinates
    } cases[] = {
        {"natural size: half a pixel up and left", 1, 0, 99.5f, 131.5f, -49.5f, -81.5f},
        {"zoom 2 about the centre: 64 wide", 2, 0, 83.5f, 147.5f, -33.5f, -97.5f},
        {"zoom 2, hotspot 16: the near and far edges scale about different points", 2, 16, 67.5f, 163.5f,
         -33.5f, -97.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty ring, so the sprite's vertices are always at index 0.
        g_vertexBufferUsed = 0;
        picture->BeginBatch();
        ASSERT_NE(g_batchVertices, nullptr);
        picture->BlitBatched(0, 0, 32, 32, 100, 50, c.zoom, 1, c.hotX, 0);
        ASSERT_EQ(g_batchVertexCount, 6);
        // Two triangles: top-left, top-right, bottom-left, then top-right, bottom-right,
        // bottom-left, with texture coordinates 0..1 because the source is the whole 32x32
        // texture.
        const D3DBatchVertex expected[6] = {
            {c.left, c.top, 0, 0xFFFFFFFF, 0, 0},     {c.right, c.top, 0, 0xFFFFFFFF, 1, 0},
            {c.left, c.bottom, 0, 0xFFFFFFFF, 0, 1},  {c.right, c.top, 0, 0xFFFFFFFF, 1, 0},
            {c.right, c.bottom, 0, 0xFFFFFFFF, 1, 1}, {c.left, c.bottom, 0, 0xFFFFFFFF, 0, 1},
        };
        for (int i = 0; i < 6; i++) {
            const D3DBatchVertex& v = g_batchVertices[i];
            EXPECT_EQ(v.x, expected[i].x) << i;
            EXPECT_EQ(v.y, expected[i].y) << i;
            EXPECT_EQ(v.z, 0.0f) << i;
            EXPECT_EQ(v.diffuse, expected[i].diffuse) << i;
            EXPECT_EQ(v.tu, expected[i].tu) << i;
            EXPECT_EQ(v.tv, expected[i].tv) << i;
        }
        picture->EndBatch();
    }
    EXPECT_EQ(picture->GetWidth(), 32.0f);
}

// Opacity 0.5 with the default colour gives alpha 255 x 0.5 truncated to 0x7F. Colour (1, 0.5, 0,
// 0.5) with opacity 0.5 gives alpha 63.75 truncated to 0x3F, red 0xFF, green 0x7F, blue 0, packed
// as ARGB. The second source rectangle is 16..32 of 32 texels, so its top-left tu is 0.5 and its
// bottom-left tv is 0.5.
TEST_F(BatchTest, SpriteColourTakesTheOpacityAndTheBlitColour) {
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 16, 16, 0, 0, 1, 0.5f, 0, 0);
    picture->SetBlitColor(1, 0.5f, 0, 0.5f);
    picture->BlitBatched(16, 0, 32, 16, 0, 0, 1, 0.5f, 0, 0);
    EXPECT_EQ(g_batchVertices[0].diffuse, 0x7FFFFFFFu);
    EXPECT_EQ(g_batchVertices[6].diffuse, 0x3FFF7F00u);
    EXPECT_EQ(g_batchVertices[6].tu, 0.5f);
    EXPECT_EQ(g_batchVertices[11].tv, 0.5f);
    picture->EndBatch();
}

// The expected bytes fix one order of multiplication; 0.5 x 0.5 is 0.25, which times 255 is 63.75,
// truncated to 63.
TEST_F(BatchTest, TheTintedAlphaByteIsTwoHundredFiftyFiveTimesBothOpacities) {
    // Pairs where 255 x alpha x blitAlpha and (alpha x blitAlpha) x 255 truncate to different
    // bytes in single precision.
    struct Case {
        float alpha, blitAlpha;
        uint32_t byte;
    } cases[] = {{0.32f, 0.625f, 51}, {0.625f, 0.64f, 102}, {0.96f, 0.625f, 153}, {0.5f, 0.5f, 63}};
    picture->BeginBatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " x " << c.blitAlpha);
        picture->SetBlitColor(1, 1, 1, c.blitAlpha);
        picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, c.alpha, 0, 0);
        // The last vertex belongs to the sprite just queued; shifting by 24 keeps only its alpha
        // byte.
        EXPECT_EQ(g_batchVertices[g_batchVertexCount - 1].diffuse >> 24, c.byte);
    }
    picture->EndBatch();
}

// With no batch open, BlitBatched must leave the counter alone even at a stray value of 7. Inside
// a batch, opacity 0, negative opacity and zoom 0 queue nothing, and an empty EndBatch neither
// draws nor advances the ring.
TEST_F(BatchTest, SpritesThatCannotBeDrawnAreNotQueued) {
    g_batchVertexCount = 7;
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(g_batchVertexCount, 7) << "before any BeginBatch";
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, 0, 0, 0);
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, -0.5f, 0, 0);
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(g_batchVertexCount, 0);
    picture->EndBatch();
    EXPECT_TRUE(device().bufferDraws.empty());
    EXPECT_EQ(g_vertexBufferUsed, 0);

    // Opened while the device is lost: closed until the next BeginBatch.
    g_deviceLost = true;
    picture->BeginBatch();
    EXPECT_EQ(g_batchVertices, nullptr);
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, 1, 0, 0);
    picture->EndBatch();
    EXPECT_EQ(g_batchVertexCount, 0);
    EXPECT_EQ(locks().size(), 1u) << "only the first batch locked";
}

// The ring holds 36,000 vertices, or 6,000 sprites. Sprite 6001 does not fit, so the full batch is
// drawn from 0 and the ring restarts under a discard lock; 50,000 sprites are eight full draws
// plus 2,000 sprites, or 12,000 vertices. Nine locks: the BeginBatch at vertex 0 and eight
// restarts, all discards.
TEST_F(BatchTest, FiftyThousandSpritesFromAnEmptyRingTakeNineDrawCalls) {
    picture->BeginBatch();
    std::vector<int> flushedBefore;
    for (int sprite = 1; sprite <= 50000; sprite++) {
        size_t draws = device().bufferDraws.size();
        picture->BlitBatched(0, 0, 32, 32, float(sprite % 700), float(sprite % 500), 1, 0.5f, 0, 0);
        if (device().bufferDraws.size() != draws) flushedBefore.push_back(sprite);
    }
    picture->EndBatch();
    EXPECT_EQ(flushedBefore, (std::vector<int>{6001, 12001, 18001, 24001, 30001, 36001, 42001, 48001}));
    ASSERT_EQ(device().bufferDraws.size(), 9u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(device().bufferDraws[i].start, 0u);
        EXPECT_EQ(device().bufferDraws[i].count, 36000u);
        EXPECT_EQ(device().bufferDraws[i].flags, D3DDP_DONOTLIGHT);
    }
    EXPECT_EQ(device().bufferDraws[8].start, 0u);
    EXPECT_EQ(device().bufferDraws[8].count, 12000u);
    EXPECT_EQ(g_vertexBufferUsed, 12000);
    EXPECT_EQ(locks(), std::vector<DWORD>(9, kDiscard)) << "every restart of the ring discards";

    // The next frame appends behind them.
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, 1, 0, 0);
    picture->EndBatch();
    EXPECT_EQ(locks().back(), kAppend);
    EXPECT_EQ(device().bufferDraws.back().start, 12000u);
    EXPECT_EQ(device().bufferDraws.back().count, 6u);
    EXPECT_EQ(g_vertexBufferUsed, 12006);
}

// 35,400 plus 100 sprites of 6 vertices fills the ring to exactly 36,000. The next BeginBatch
// still takes an append lock with no room left, so the first blit flushes the empty batch without
// a draw, discards and restarts at 0.
TEST_F(BatchTest, ABatchThatFillsTheRingExactlyIsDrawnAndTheNextRestartsIt) {
    // A first batch puts the ring at 35,400 vertices the way frames do.
    g_vertexBufferUsed = 35400;
    picture->BeginBatch();
    for (int i = 0; i < 100; i++)
        picture->BlitBatched(0, 0, 32, 32, float(i), 0, 1, 1, 0, 0);
    picture->EndBatch();
    ASSERT_EQ(device().bufferDraws.size(), 1u);
    EXPECT_EQ(device().bufferDraws[0].start, 35400u);
    EXPECT_EQ(device().bufferDraws[0].count, 600u);
    EXPECT_EQ(g_vertexBufferUsed, 36000);

    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(device().bufferDraws.size(), 1u) << "the empty batch flushed draws nothing";
    EXPECT_EQ(g_vertexBufferUsed, 0);
    EXPECT_EQ(g_batchVertexCount, 6);
    picture->EndBatch();
    EXPECT_EQ(locks(), (std::vector<DWORD>{kAppend, kAppend, kDiscard}));
    ASSERT_EQ(device().bufferDraws.size(), 2u);
    EXPECT_EQ(device().bufferDraws[1].start, 0u);
}

// Alpha mode, texture wrap and a dirty world transform force the flush to write the world matrix,
// each render and texture-stage state that differs from what was set before, and the texture,
// before the draw; after that the world is clean.
TEST_F(BatchTest, FlushWritesTheStatesThatDifferAndEndsOnce) {
    picture->SetAlphaMode(2);
    picture->SetTextureWrap(true);
    g_worldDirty = true;
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    picture->EndBatch();
    const std::vector<std::string> expected = {"World",    "RS 27=1",    "TSS 12=1", "TSS 13=1",
                                               "TSS 14=1", "TSS 16=1",   "TSS 17=1", "RS 19=2",
                                               "RS 20=6",  "SetTexture", "DrawVB"};
    EXPECT_EQ(device().calls, expected);
    EXPECT_FALSE(g_worldDirty);
    EXPECT_EQ(device().bufferDraws.size(), 1u);

    // Forget clears the record so the calls of the second EndBatch, and of the next batch, can be
    // seen on their own.
    device().Forget();
    picture->EndBatch();
    EXPECT_TRUE(device().calls.empty()) << "a second EndBatch does nothing";

    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    picture->EndBatch();
    EXPECT_EQ(device().calls, std::vector<std::string>{"DrawVB"}) << "everything cached";

    // Drawn while the device is lost: the vertices are spent all the same.
    int used = g_vertexBufferUsed;
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    g_deviceLost = true;
    picture->EndBatch();
    EXPECT_EQ(device().bufferDraws.size(), 1u) << "the draw skipped";
    EXPECT_EQ(g_vertexBufferUsed, used + 6);
}

// A second BeginBatch drops the queued sprite at (10, 10) and locks anew; only the sprite at (100,
// 50) reaches the screen.
TEST_F(BatchTest, ASecondBeginBatchDropsTheOpenBatchAndLeavesBatchesUsable) {
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    picture->BeginBatch();
    ASSERT_NE(g_batchVertices, nullptr) << "the second batch has its lock";
    EXPECT_EQ(g_batchVertexCount, 0) << "what was queued is dropped, as on OpenGL";
    picture->BlitBatched(0, 0, 32, 32, 100, 50, 1, 1, 0, 0);
    picture->EndBatch();
    ASSERT_EQ(device().bufferDraws.size(), 1u);
    EXPECT_EQ(device().bufferDraws[0].count, 6u);
    EXPECT_EQ(screen.Pixel(100, 50), 0xFFFFFFu);
    EXPECT_EQ(screen.Pixel(10, 10), 0u);

    // Every later batch, of this picture or another, still draws.
    std::vector<uint32_t> red(16 * 16, 0xFF0000FFu);
    KGraphicD3D other;
    ASSERT_TRUE(other.MakePictureFromArray(red.data(), 16, 16, true));
    other.BeginBatch();
    other.BlitBatched(0, 0, 16, 16, 300, 200, 1, 1, 0, 0);
    other.EndBatch();
    EXPECT_EQ(device().bufferDraws.size(), 2u);
    EXPECT_EQ(screen.Pixel(300, 200), 0xFF0000u);
}

// The ring starts 6 short of full, so the first sprite fills it and the second forces a flush. The
// flush draws the first sprite but its new lock is refused, so the pointer becomes null and the
// second and third sprites are lost.
TEST_F(BatchTest, AFlushWhoseNewLockIsRefusedStopsQueuing) {
    g_vertexBufferUsed = 36000 - 6;
    picture->BeginBatch();
    picture->BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    screen.buffer->refuseLocks = true;
    picture->BlitBatched(0, 0, 32, 32, 50, 10, 1, 1, 0, 0); // flushes, and cannot lock again
    picture->BlitBatched(0, 0, 32, 32, 90, 10, 1, 1, 0, 0);
    EXPECT_EQ(g_batchVertices, nullptr);
    EXPECT_EQ(g_batchVertexCount, 0);
    picture->EndBatch();
    EXPECT_EQ(device().bufferDraws.size(), 1u) << "only the batch before the flush";
    EXPECT_EQ(screen.Pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(screen.Pixel(50, 10), 0u);
    // Once locks are allowed again, the next BeginBatch locks as usual.
    screen.buffer->refuseLocks = false;
    picture->BeginBatch();
    EXPECT_NE(g_batchVertices, nullptr) << "the next batch locks again";
    picture->EndBatch();
}

// The picture never got a texture, so its batch is dropped undrawn, the ring stays at 0 and the
// buffer is unlocked at EndBatch.
TEST_F(BatchTest, APictureWithoutTextureDropsItsBatch) {
    KGraphicD3D empty;
    empty.BeginBatch();
    empty.BlitBatched(0, 0, 32, 32, 10, 10, 1, 1, 0, 0);
    empty.EndBatch();
    EXPECT_TRUE(device().bufferDraws.empty());
    EXPECT_EQ(g_vertexBufferUsed, 0);
    EXPECT_EQ(g_batchVertices, nullptr);
    // The buffer was unlocked: the next batch can lock it.
    picture->BeginBatch();
    EXPECT_NE(g_batchVertices, nullptr);
    picture->EndBatch();
}

// The left 32 columns are red and the right 32 blue. The blue cell at (100, 50) covers pixels
// 100..131 by 50..81. The red cell at zoom 2 about its centre (316, 216) covers 284..347 by
// 184..247. The checks just outside each edge must stay black.
TEST_F(BatchTest, SpritesLandOnTheirPixels) {
    std::vector<uint32_t> cells(64 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            cells[size_t(y) * 64 + x] = x < 32 ? 0xFF0000FFu : 0xFFFF0000u;
    // Remaking the fixture's picture from a new array replaces its texture, so this test draws the
    // two-colour image.
    ASSERT_TRUE(picture->MakePictureFromArray(cells.data(), 64, 32, true));
    picture->BeginBatch();
    picture->BlitBatched(32, 0, 64, 32, 100, 50, 1, 1, 0, 0);
    picture->BlitBatched(0, 0, 32, 32, 300, 200, 2, 1, 0, 0);
    picture->EndBatch();
    EXPECT_EQ(screen.Pixel(100, 50), 0x0000FFu) << "the second cell, blue";
    EXPECT_EQ(screen.Pixel(131, 81), 0x0000FFu);
    EXPECT_EQ(screen.Pixel(132, 81), 0u);
    EXPECT_EQ(screen.Pixel(99, 50), 0u);
    EXPECT_EQ(screen.Pixel(100, 82), 0u);
    EXPECT_EQ(screen.Pixel(284, 184), 0xFF0000u) << "zoom 2 about the centre";
    EXPECT_EQ(screen.Pixel(347, 247), 0xFF0000u);
    EXPECT_EQ(screen.Pixel(283, 184), 0u);
    EXPECT_EQ(screen.Pixel(348, 247), 0u);
}

} // namespace
