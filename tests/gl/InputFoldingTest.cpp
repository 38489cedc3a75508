// Input from the X server as it waits in the message queue: a program that takes one message a
// frame must find a burst of pointer motions or a held key's auto-repeats as one message each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/window/KWindowGL.h"
#include "platform/shared/Windows.h"

namespace {

class InputFoldingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(static_cast<KWindowGL*>(CreateKWindow(1, 0)));
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, true, "Quorrel input")) << "needs an X display";
        for (int i = 0; i < 50 && !window->HasFocus(); ++i) {
            window->ProcessEvents();
            Sleep(20);
        }
        ASSERT_TRUE(window->HasFocus());
        Sleep(100);
        TakeWaiting();
    }

    // Every message waiting now, in order, taken without dispatching them.
    static std::vector<MSG> TakeWaiting() {
        std::vector<MSG> taken;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message);
        return taken;
    }

    static std::vector<MSG> Only(const std::vector<MSG>& messages, UINT kind) {
        std::vector<MSG> found;
        for (const MSG& message : messages)
            if (message.message == kind) found.push_back(message);
        return found;
    }

    static void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    std::unique_ptr<KWindowGL> window;
};

TEST_F(InputFoldingTest, PointerMotionsWaitAsOneMessageWithTheLatestPosition) {
    POINT origin{0, 0};
    ClientToScreen(window->GetWindowHandle(), &origin);
    // 300 motions, a click, 300 more, in one burst that nobody takes messages during.
    std::string burst = "xdotool";
    auto moves = [&](int first) {
        for (int i = first; i < first + 300; ++i)
            burst += " mousemove " + std::to_string(origin.x + 10 + i % 700) + " " +
                     std::to_string(origin.y + 10 + i % 500);
    };
    moves(0);
    burst += " click 1";
    moves(300);
    Run(burst);
    Sleep(300);

    // The X server may hand a burst over in two reads (when the connection's buffer fills),
    // so two pumps may each leave their latest motion; the click keeps those before it apart
    // from those after it.
    std::vector<MSG> waiting = TakeWaiting();
    std::vector<MSG> motions = Only(waiting, WM_MOUSEMOVE);
    ASSERT_GE(motions.size(), 2u);
    EXPECT_LE(motions.size(), 3u);
    EXPECT_EQ(LOWORD(motions.back().lParam), 10 + 599 % 700);
    EXPECT_EQ(HIWORD(motions.back().lParam), 10 + 599 % 500);
    // The click keeps its place before the latest motion, with its own position.
    std::vector<UINT> order;
    for (const MSG& message : waiting)
        if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP ||
            message.message == WM_MOUSEMOVE)
            order.push_back(message.message);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<UINT>(order.end() - 3, order.end()),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}));
    std::vector<MSG> down = Only(waiting, WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(LOWORD(down[0].lParam), 10 + 299 % 700);
    EXPECT_EQ(HIWORD(down[0].lParam), 10 + 299 % 500);

    // A motion after the waiting one was taken is a message of its own again.
    Run("xdotool mousemove " + std::to_string(origin.x + 5) + " " + std::to_string(origin.y + 6));
    Sleep(100);
    motions = Only(TakeWaiting(), WM_MOUSEMOVE);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(LOWORD(motions[0].lParam), 5);
    EXPECT_EQ(HIWORD(motions[0].lParam), 6);
}

// A drag sent while nobody takes messages: press, move, release, move. The motion with the
// button held is not folded across the release, and each motion carries the buttons of its
// own time.
TEST_F(InputFoldingTest, ADragKeepsItsMotionsAndTheirButtons) {
    POINT origin{0, 0};
    ClientToScreen(window->GetWindowHandle(), &origin);
    auto at = [&](int x, int y) { return " mousemove " + std::to_string(origin.x + x) + " " + std::to_string(origin.y + y); };
    Run("xdotool" + at(100, 100) + " sleep 0.1");
    TakeWaiting();
    Run("xdotool mousedown 1" + at(150, 120) + at(200, 140) + " mouseup 1" + at(300, 200) + at(310, 210));
    Sleep(300);
    std::vector<MSG> pointer;
    for (const MSG& message : TakeWaiting())
        if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP || message.message == WM_MOUSEMOVE)
            pointer.push_back(message);
    std::vector<UINT> order;
    for (const MSG& message : pointer)
        order.push_back(message.message);
    ASSERT_EQ(order, (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEMOVE}));
    EXPECT_EQ(LOWORD(pointer[0].lParam), 100);
    EXPECT_EQ(pointer[0].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON)) << "pressed";
    EXPECT_EQ(LOWORD(pointer[1].lParam), 200) << "the drag's motions folded to their latest";
    EXPECT_EQ(HIWORD(pointer[1].lParam), 140);
    EXPECT_EQ(pointer[1].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON)) << "moved with the button held";
    EXPECT_EQ(pointer[2].wParam & MK_LBUTTON, 0u) << "released";
    EXPECT_EQ(LOWORD(pointer[3].lParam), 310);
    EXPECT_EQ(pointer[3].wParam & MK_LBUTTON, 0u) << "moved with the button up";
}

// Wheel notches sent while nobody takes messages wait as one turn whose delta is their sum
// (WHEEL_DELTA each way), and something else between them keeps them apart.
TEST_F(InputFoldingTest, WheelNotchesWaitAsOneTurn) {
    POINT origin{0, 0};
    ClientToScreen(window->GetWindowHandle(), &origin);
    Run("xdotool mousemove " + std::to_string(origin.x + 50) + " " + std::to_string(origin.y + 50) + " sleep 0.1");
    TakeWaiting();
    Run("xdotool click --repeat 200 --delay 0 4");
    Sleep(300);
    std::vector<MSG> turns = Only(TakeWaiting(), WM_MOUSEWHEEL);
    ASSERT_GE(turns.size(), 1u);
    EXPECT_LE(turns.size(), 2u) << "200 notches waited as " << turns.size() << " messages";
    int total = 0;
    for (const MSG& turn : turns)
        total += short(HIWORD(turn.wParam));
    EXPECT_EQ(total, 200 * WHEEL_DELTA);

    // Three up and two down come to one up; a key between turns keeps them apart.
    Run("xdotool click --repeat 3 --delay 0 4 click --repeat 2 --delay 0 5 key x click 5");
    Sleep(300);
    turns = Only(TakeWaiting(), WM_MOUSEWHEEL);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(short(HIWORD(turns[0].wParam)), WHEEL_DELTA);
    EXPECT_EQ(short(HIWORD(turns[1].wParam)), -WHEEL_DELTA);
}

// A key held for a second, long enough for the X server's auto-repeat, while nobody takes
// messages: its repeats fold into the one key-down and the one character it made.
TEST_F(InputFoldingTest, AHeldKeyWaitsAsOneKeyDownCountingItsRepeats) {
    const struct {
        const char* key;
        WPARAM virtualKey;
        WPARAM character;
    } keys[] = {{"s", 'S', 's'}, {"Escape", VK_ESCAPE, VK_ESCAPE}};
    for (const auto& key : keys) {
        Run(std::string("xdotool keydown ") + key.key + " sleep 1.2 keyup " + key.key);
        Sleep(200);
        std::vector<MSG> waiting = TakeWaiting();
        std::vector<MSG> downs = Only(waiting, WM_KEYDOWN);
        std::vector<MSG> characters = Only(waiting, WM_CHAR);
        ASSERT_EQ(downs.size(), 1u) << key.key;
        ASSERT_EQ(characters.size(), 1u) << key.key;
        ASSERT_EQ(Only(waiting, WM_KEYUP).size(), 1u) << key.key;
        EXPECT_EQ(downs[0].wParam, key.virtualKey);
        DWORD repeats = DWORD(downs[0].lParam) & 0xFFFF;
        EXPECT_GE(repeats, 3u) << key.key << ": the X server's auto-repeat should have added to the count";
        EXPECT_EQ(DWORD(downs[0].lParam) & (1u << 30), 0u) << "still the press: the key was up before it";
        EXPECT_EQ(characters[0].wParam, key.character);
        EXPECT_EQ(DWORD(characters[0].lParam) & 0xFFFF, repeats) << key.key;
    }
}

} // namespace
