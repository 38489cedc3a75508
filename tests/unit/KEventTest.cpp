/*
 * Checks that FillEvent turns a window message, with its wParam and lParam, into a KEvent, and
 * that the key table maps platform virtual-key codes to engine key codes and back. A parameterised
 * suite compares every field of the filled event against one table row per message. The key-table
 * tests translate sample codes, then round-trip every table entry through TranslateKey, and check
 * that repeated InitKeyboard calls keep the separate left and right Shift and Control codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/window/KEvent.h"
#include "platform/shared/Windows.h"

namespace {

// One message and the KEvent fields FillEvent should give for it; name becomes the test's suffix
// through the lambda passed to INSTANTIATE_TEST_SUITE_P.
struct EventCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int type;
    int key;
    int virtualKey;
    int character;
    int button;
    int wheelDelta;
};

// Puts scan code 0x1E in bits 16 and up of a key message's lParam, where the KeyDownA case expects
// FillEvent to read it.
const LPARAM kScanCodeA = LPARAM(0x1E) << 16;

class FillEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(FillEventTest, SetsTheFieldsOfItsMessage) {
    const EventCase& c = GetParam();
    KEvent event;
    // Every byte is filled with 0x5A first, so a field FillEvent forgets to write fails the
    // comparison instead of matching a zero by luck.
    std::memset(&event, 0x5A, sizeof(event));
    FillEvent(&event, c.message, c.wParam, c.lParam);
    EXPECT_EQ(event.type, c.type);
    EXPECT_EQ(event.key, c.key);
    EXPECT_EQ(event.virtualKey, c.virtualKey);
    EXPECT_EQ(event.character, c.character);
    EXPECT_EQ(event.button, c.button);
    EXPECT_EQ(event.wheelDelta, c.wheelDelta);
    EXPECT_EQ(event.message, c.message);
    // KeyUpA sets bits 30 and 31 of lParam, so its 32-bit value is negative; the expectation
    // truncates the same way.
    EXPECT_EQ(event.lParam, int32_t(c.lParam));
}

// Per these rows, key-down reports the scan code as character, key-up reports the virtual key, and
// WM_CHAR keeps only the low byte (0x1E9 gives 0xE9). Buttons are numbered 1 left, 2 right, 3
// middle. The wheel delta is the signed high word of wParam, so WORD(-120) << 16 gives -120.
INSTANTIATE_TEST_SUITE_P(
    Messages, FillEventTest,
    ::testing::Values(
        EventCase{"KeyDownA", WM_KEYDOWN, 0x41, kScanCodeA | 1, KEventKeyDown, KKeyA, 0x41, 0x1E, 0, 0},
        EventCase{"KeyUpA", WM_KEYUP, 0x41, kScanCodeA | (3LL << 30), KEventKeyUp, KKeyA, 0x41, 0x41, 0, 0},
        EventCase{"InsertIsUnknown", WM_KEYDOWN, VK_INSERT, 0, KEventKeyDown, KKeyUnknown, VK_INSERT, 0, 0, 0},
        EventCase{"ShiftDownIsUnknown", WM_KEYDOWN, VK_SHIFT, 0, KEventKeyDown, KKeyUnknown, VK_SHIFT, 0, 0, 0},
        EventCase{"ShiftUpIsUnknown", WM_KEYUP, VK_SHIFT, 0, KEventKeyUp, KKeyUnknown, VK_SHIFT, 0x10, 0, 0},
        EventCase{"Char", WM_CHAR, 0x1E9, 1, KEventChar, KKeyUnknown, 0, 0xE9, 0, 0},
        EventCase{"MouseMove", WM_MOUSEMOVE, 0, 0x00200010, KEventMouseMove, KKeyUnknown, 0, 0, 0, 0},
        EventCase{"LeftDown", WM_LBUTTONDOWN, MK_LBUTTON, 0, KEventMouseDown, KKeyUnknown, 0, 0, 1, 0},
        EventCase{"RightUp", WM_RBUTTONUP, 0, 0, KEventMouseUp, KKeyUnknown, 0, 0, 2, 0},
        EventCase{"MiddleDown", WM_MBUTTONDOWN, MK_MBUTTON, 0, KEventMouseDown, KKeyUnknown, 0, 0, 3, 0},
        EventCase{"DoubleClickIsNone", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, KEventNone, KKeyUnknown, 0, 0, 0, 0},
        EventCase{"WheelTowardsUser", WM_MOUSEWHEEL, WPARAM(WORD(-120)) << 16, 0, KEventMouseWheel, KKeyUnknown,
                  0, 0, 0, -120},
        EventCase{"SystemKeyIsNone", WM_SYSKEYDOWN, VK_MENU, 0, KEventNone, KKeyUnknown, 0, 0, 0, 0},
        EventCase{"PaintIsNone", WM_PAINT, 0, 0, KEventNone, KKeyUnknown, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(KeyTable, EveryRowTranslatesToItsOwnCode) {
    const struct {
        int platformKey;
        KKey key;
    } rows[] = {{0x25, KKeyLeft},       {0x27, KKeyRight},     {0x20, KKeySpace},     {0xA0, KKeyLeftShift},
                {0xA3, KKeyRightControl}, {0x70, KKeyF1},      {0x7B, KKeyF12},       {0x1B, KKeyEscape},
                {0x5A, KKeyZ},          {0x30, KKey0},         {0x69, KKeyNumpad9},   {0x6D, KKeySubtract},
                {0x0C, KKeyClear},      {0x12, KKeyAlt},       {0x91, KKeyScrollLock}, {0xBA, KKeySemicolon},
                {0xDE, KKeyQuote},      {0x2E, KKeyUnknown},   {9999, KKeyUnknown},   {0x10, KKeyUnknown}};
    for (const auto& row : rows) EXPECT_EQ(TranslateKey(row.platformKey), row.key) << row.platformKey;
    // For every code below KKeyUnknown, the table entry must translate back to that same code, so
    // no two codes share a platform key.
    for (int code = 0; code < KKeyUnknown; ++code) EXPECT_EQ(TranslateKey(g_keyTable[code]), code);
}

// InitKeyboard is called twice to show that a second call leaves the table as the first one set
// it; the generic Shift code still maps to nothing.
TEST(KeyTable, InitKeyboardKeepsTheDistinctShiftAndControlCodesOnThisPlatform) {
    InitKeyboard(nullptr);
    InitKeyboard(nullptr);
    EXPECT_EQ(g_keyTable[KKeyLeftShift], 0xA0);
    EXPECT_EQ(g_keyTable[KKeyRightShift], 0xA1);
    EXPECT_EQ(g_keyTable[KKeyRightControl], 0xA3);
    EXPECT_EQ(g_keyTable[KKeyLeftControl], 0xA2);
    EXPECT_EQ(TranslateKey(VK_SHIFT), KKeyUnknown);
}

} // namespace
