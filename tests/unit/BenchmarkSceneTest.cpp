#include <gtest/gtest.h>

#include <cstdlib>

#include "app/BenchmarkKeys.h"
#include "app/FrameTimeRing.h"
#include "app/Sprite.h"
#include "platform/shared/Windows.h"
#include "tests/unit/RecordingPicture.h"

namespace {

TEST(Sprites, FillingStaysInTheirRanges) {
    std::srand(1234);
    FillSprites(g_sprites, kMaxSprites);
    bool sawCell[8] = {};
    bool sawBothDirections[2] = {};
    for (const Sprite& sprite : g_sprites) {
        ASSERT_EQ(int(sprite.srcX) % 32, 0);
        ASSERT_GE(sprite.srcX, 0);
        ASSERT_LE(sprite.srcX, 224);
        ASSERT_GE(sprite.srcY, 0);
        ASSERT_LE(sprite.srcY, 224);
        ASSERT_GE(sprite.x, 0);
        ASSERT_LE(sprite.x, 768);
        ASSERT_GE(sprite.y, 0);
        ASSERT_LE(sprite.y, 568);
        ASSERT_GE(sprite.alpha, 0.25f);
        ASSERT_LE(sprite.alpha, 1.0f);
        ASSERT_TRUE(sprite.dx == -1 || sprite.dx == 1);
        ASSERT_TRUE(sprite.dy == -1 || sprite.dy == 1);
        sawCell[int(sprite.srcX) / 32] = true;
        sawBothDirections[sprite.dx > 0] = true;
    }
    for (bool seen : sawCell) EXPECT_TRUE(seen);
    EXPECT_TRUE(sawBothDirections[0] && sawBothDirections[1]);
}

TEST(Sprites, RandomValuesPickCellsByEighths) {
    const struct {
        int random;
        float cell;
    } cases[] = {{0, 0}, {124, 0}, {125, 32}, {999, 224}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(CellFromRandom(c.random), c.cell) << c.random;
}

TEST(Sprites, MoveTurnsAtTheEdges) {
    const struct {
        Sprite before;
        int x, y, dx, dy;
    } cases[] = {
        {{0, 0, 767, 300, 1, 1, 1}, 768, 301, -1, 1},
        {{0, 0, 768, 300, -1, 1, 1}, 767, 301, -1, 1},
        {{0, 0, 1, 300, -1, 1, 1}, 0, 301, 1, 1},
        {{0, 0, 769, 300, 1, 1, 1}, 770, 301, -1, 1}, // past the edge still turns
        {{0, 0, 10, 567, 1, 1, 1}, 11, 568, 1, -1},
        {{0, 0, 10, 1, 1, -1, 1}, 11, 0, 1, 1},
    };
    for (const auto& c : cases) {
        Sprite sprite = c.before;
        MoveSprite(sprite);
        EXPECT_EQ(sprite.x, c.x);
        EXPECT_EQ(sprite.y, c.y);
        EXPECT_EQ(sprite.dx, c.dx);
        EXPECT_EQ(sprite.dy, c.dy);
    }
}

TEST(Sprites, DrawnAtTheirOldPlaceThenMovedInOneBatch) {
    Sprite sprites[2] = {{32, 64, 767, 10, 1, 1, 0.5f}, {0, 224, 5, 5, -1, -1, 1.0f}};
    RecordingPicture sheet;
    DrawAndMoveSprites(&sheet, sprites, 2);
    ASSERT_EQ(sheet.batched.size(), 2u);
    EXPECT_EQ(sheet.batchesBegun, 1);
    EXPECT_EQ(sheet.batchesEnded, 1);
    const RecordedBlit& first = sheet.batched[0];
    EXPECT_EQ(first.sx1, 32);
    EXPECT_EQ(first.sy1, 64);
    EXPECT_EQ(first.sx2, 64);
    EXPECT_EQ(first.sy2, 96);
    EXPECT_EQ(first.dx, 767);
    EXPECT_EQ(first.dy, 10);
    EXPECT_EQ(first.zoom, 1);
    EXPECT_EQ(first.alpha, 0.5f);
    EXPECT_EQ(sprites[0].x, 768);
    EXPECT_EQ(sprites[0].dx, -1);

    DrawAndMoveSprites(&sheet, sprites, 0); // nothing to draw: the batch still opens and closes
    EXPECT_EQ(sheet.batchesBegun, 2);
    EXPECT_EQ(sheet.batchesEnded, 2);
    EXPECT_EQ(sheet.batched.size(), 2u);
}

// Delivers a key message the way the window does, through the raw callback.
void Key(UINT message, int key) { EXPECT_TRUE(OnWindowMessage(nullptr, message, WPARAM(key), 0)); }
// An auto-repeat: a key-down with the previous-state bit set, the key being down already.
void Repeat(int key) { EXPECT_TRUE(OnWindowMessage(nullptr, WM_KEYDOWN, WPARAM(key), LPARAM(1 << 30))); }

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { g_benchmarkKeys = BenchmarkKeys{}; }
};

TEST_F(ControlsTest, KeysActOnceWhenTheyGoDown) {
    BenchmarkControls controls(g_benchmarkKeys);
    // Pressed and released within one frame: acts once.
    Key(WM_KEYDOWN, VK_RIGHT);
    Key(WM_KEYUP, VK_RIGHT);
    controls.Apply(g_benchmarkKeys);
    EXPECT_EQ(controls.spriteCount, 2100);

    // Held with repeats for several frames: acts once.
    Key(WM_KEYDOWN, 'S');
    controls.Apply(g_benchmarkKeys);
    for (int frame = 0; frame < 5; ++frame) {
        Repeat('S');
        controls.Apply(g_benchmarkKeys);
    }
    EXPECT_TRUE(controls.showCount);
    Key(WM_KEYUP, 'S');
    controls.Apply(g_benchmarkKeys);
    controls.Apply(g_benchmarkKeys);
    Key(WM_KEYDOWN, 'S');
    controls.Apply(g_benchmarkKeys);
    EXPECT_FALSE(controls.showCount);

    Key(WM_KEYDOWN, 'F');
    controls.Apply(g_benchmarkKeys);
    EXPECT_TRUE(controls.showFps);

    // Other keys and messages change nothing.
    Key(WM_KEYDOWN, 'Q');
    Key(WM_CHAR, VK_ESCAPE);
    EXPECT_FALSE(g_benchmarkKeys.escapeDown);
    Key(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(g_benchmarkKeys.escapeDown);
}

// One key's messages frame by frame, as the window hands them over between two frames' key
// steps: d a press, r an auto-repeat, u a release; a space ends a frame.
TEST_F(ControlsTest, EveryPressActsOnceHoweverThePressesFallOnFrames) {
    const struct {
        const char* frames;
        int presses;
    } cases[] = {
        {"du du du", 3},             // taps in consecutive frames
        {"d u d u d u d u d u", 5},  // press and release on alternating frames
        {"d ud ud u", 3},            // released and pressed again within a frame
        {"dudu du", 3},              // two taps within one frame
        {"d r rr r rrr u", 1},       // held with auto-repeat over several frames
        {"dr ru drrru", 2},          // held twice
        {"r rr u du", 1},            // held from before the start: only the later press counts
    };
    const int keys[] = {VK_RIGHT, VK_LEFT, 'S', 'F'};
    for (const auto& c : cases) {
        for (int key : keys) {
            g_benchmarkKeys = BenchmarkKeys{};
            BenchmarkControls controls(g_benchmarkKeys);
            for (const char* step = c.frames; *step; ++step) {
                switch (*step) {
                case 'd': Key(WM_KEYDOWN, key); break;
                case 'r': Repeat(key); break;
                case 'u': Key(WM_KEYUP, key); break;
                default: controls.Apply(g_benchmarkKeys); break;
                }
            }
            controls.Apply(g_benchmarkKeys);
            int count = key == VK_RIGHT  ? 2000 + 100 * c.presses
                        : key == VK_LEFT ? 2000 - 100 * c.presses
                                         : 2000;
            EXPECT_EQ(controls.spriteCount, count) << c.frames << " on key " << key;
            EXPECT_EQ(controls.showCount, key == 'S' && c.presses % 2 == 1) << c.frames;
            EXPECT_EQ(controls.showFps, key == 'F' && c.presses % 2 == 1) << c.frames;
        }
    }
}

TEST_F(ControlsTest, CountStaysBetweenZeroAndFiftyThousand) {
    BenchmarkControls controls(g_benchmarkKeys);
    // Down in one frame, up in the next, then a frame without keys, as a person types.
    auto press = [&](int key, int times) {
        for (int i = 0; i < times; ++i) {
            Key(WM_KEYDOWN, key);
            controls.Apply(g_benchmarkKeys);
            Key(WM_KEYUP, key);
            controls.Apply(g_benchmarkKeys);
            controls.Apply(g_benchmarkKeys);
        }
    };
    press(VK_LEFT, 20);
    EXPECT_EQ(controls.spriteCount, 0);
    press(VK_LEFT, 1);
    EXPECT_EQ(controls.spriteCount, 0);
    press(VK_RIGHT, 500);
    EXPECT_EQ(controls.spriteCount, 50000);
    press(VK_RIGHT, 1);
    EXPECT_EQ(controls.spriteCount, 50000);
}

TEST_F(ControlsTest, AKeyHeldAtTheStartDoesNothing) {
    Key(WM_KEYDOWN, VK_RIGHT);
    BenchmarkControls controls(g_benchmarkKeys);
    controls.Apply(g_benchmarkKeys);
    EXPECT_EQ(controls.spriteCount, 2000);
}

TEST(FrameTimeRingTest, ShowsTheMeanRateOfTheLastFrames) {
    FrameTimeRing ring;
    EXPECT_EQ(ring.AddFrame(10), 100);
    for (int i = 0; i < 600; ++i) ring.AddFrame(10);
    EXPECT_EQ(ring.Fps(), 100);
    for (int i = 0; i < 250; ++i) ring.AddFrame(30); // half the window at 30 ms: 500 frames in 10 s
    EXPECT_EQ(ring.Fps(), 50);
    ring.AddFrame(3000); // a long pause counts as one long frame
    EXPECT_EQ(ring.Fps(), 500000 / (249 * 30 + 250 * 10 + 3000));
}

TEST(FrameTimeRingTest, FramesFasterThanTheClockKeepTheLastRate) {
    FrameTimeRing ring;
    EXPECT_EQ(ring.AddFrame(0), 0);
    EXPECT_EQ(ring.AddFrame(0), 0);
    EXPECT_EQ(ring.AddFrame(4), 750);
    EXPECT_EQ(ring.AddFrame(0), 1000);
}

} // namespace
