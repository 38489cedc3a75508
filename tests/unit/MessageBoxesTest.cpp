// The program's message boxes: the text goes to standard error, then to the box shower in force.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/MessageBoxes.h"
#include "tests/unit/StandardErrorPipe.h"

namespace {

// The arguments of the last call, with null texts recorded as "(null)" so they differ from empty
// ones.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
Box g_box;
int g_shown = 0;

// Answers 7, so a test can see that the shower's answer is what ShowMessageBox returns.
int RecordBox(HWND owner, const char* text, const char* caption, UINT type) {
    g_box = {owner, text ? text : "(null)", caption ? caption : "(null)", type};
    ++g_shown;
    return 7;
}

int OtherBox(HWND, const char*, const char*, UINT) { return 9; }

class MessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_box = {};
        g_shown = 0;
        // SetMessageBoxShower returns the shower in force before, which the last test expects to
        // be the system box.
        systemBox = SetMessageBoxShower(RecordBox);
    }
    void TearDown() override { SetMessageBoxShower(nullptr); }

    MessageBoxShower systemBox = nullptr;
};

TEST_F(MessageBoxesTest, TextGoesToStandardErrorThenToTheShowerWhoseAnswerComesBack) {
    StandardErrorPipe error;
    // Standard error gets "caption: text" and a newline, and the shower is called once with the
    // same arguments.
    int answer = platform::ShowMessageBox(nullptr, "t1.png is missing", "Quorrel", MB_OK | MB_ICONERROR);
    EXPECT_EQ(error.Take(), "Quorrel: t1.png is missing\n");
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(g_shown, 1);
    EXPECT_EQ(g_box.text, "t1.png is missing");
    EXPECT_EQ(g_box.caption, "Quorrel");
    EXPECT_EQ(g_box.type, MB_OK | MB_ICONERROR);
}

TEST_F(MessageBoxesTest, MissingTextsPrintEmptyAndReachTheShowerAsGiven) {
    StandardErrorPipe error;
    platform::ShowMessageBox(nullptr, nullptr, nullptr, MB_OK);
    // Null texts print as empty, leaving ": " and a newline, and reach the shower still null.
    EXPECT_EQ(error.Take(), ": \n");
    EXPECT_EQ(g_box.text, "(null)");
    EXPECT_EQ(g_box.caption, "(null)");
}

TEST_F(MessageBoxesTest, ReplacingReturnsTheShowerBeforeAndNullRestoresTheSystemBox) {
    ASSERT_NE(systemBox, nullptr);
    EXPECT_NE(systemBox, &RecordBox);
    EXPECT_EQ(SetMessageBoxShower(OtherBox), &RecordBox);
    {
        StandardErrorPipe error;
        // The pipe keeps the printed line out of the test's output. The answer 9 and g_shown
        // staying at 0 show that OtherBox took the call instead of RecordBox.
        EXPECT_EQ(platform::ShowMessageBox(nullptr, "x", "y", MB_OK), 9);
    }
    EXPECT_EQ(g_shown, 0);
    EXPECT_EQ(SetMessageBoxShower(nullptr), &OtherBox);
    // After null restores the system box, replacing it again returns that system box.
    EXPECT_EQ(SetMessageBoxShower(RecordBox), systemBox);
}

} // namespace
