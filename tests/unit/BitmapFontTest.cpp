#include <gtest/gtest.h>

#include <string>

#include "app/BitmapFont.h"
#include "tests/unit/RecordingPicture.h"

namespace {

// A font over the built-in table whose page 0 records what is drawn; the font never owns it.
class BitmapFontTest : public ::testing::Test {
protected:
    BitmapFontTest() {
        font.pages[0] = &picture;
        font.glyphs = g_builtinGlyphs;
    }
    ~BitmapFontTest() override { font.pages[0] = nullptr; }

    std::vector<float> Pens() const {
        std::vector<float> pens;
        for (const RecordedBlit& blit : picture.blits) pens.push_back(blit.dx);
        return pens;
    }

    RecordingPicture picture;
    BitmapFont font;
};

int GlyphCode(const BitmapFont& font, const char* text, const char** end = nullptr) {
    const char* cursor = text;
    int page = -1;
    int index = FindGlyph(&font, &cursor, &page);
    if (end) *end = cursor;
    return index < 0 ? -1 : font.glyphs[index].code;
}

TEST_F(BitmapFontTest, FindGlyphDecodesUtf8) {
    const struct {
        const char* text;
        int code;
        size_t consumed;
    } cases[] = {
        {"2", '2', 1},
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},             // two bytes
        {"\xC3\x96", 0xD6, 2},             // first of the two rows is found
        {"\xEF\xBE\xA3", 0xFFA3, 3},       // three bytes
        {"\xF0\x9F\x98\x80", -1, 4},       // four bytes: one character without a glyph
        {"\xF0\x9F\xBE\xA3", -1, 4},       // U+1FFA3 is not U+FFA3 cut to 16 bits
        {"\xF0\x9F\x98", -1, 3},           // four-byte lead, two continuations, then the end
        {"\xF8", -1, 1},                     // no lead byte of UTF-8: itself alone
        {"\xC3", -1, 1},                   // lead byte at the end: stops at the terminator
        {"\xE2\x82", -1, 2},               // three-byte lead, one continuation, then the end
        {"%", -1, 1},                      // no glyph
        {"\xA9", -1, 1},                   // a stray continuation byte is its own code
    };
    for (const auto& c : cases) {
        const char* end = nullptr;
        int code = GlyphCode(font, c.text, &end);
        if (c.code == 0xFFA3 && g_builtinGlyphCount < 126) continue; // only the full table has it
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
    }
    int page = 7;
    const char* text = "a";
    EXPECT_EQ(FindGlyph(nullptr, &text, &page), -1);
    EXPECT_EQ(page, 0);
}

TEST_F(BitmapFontTest, CapitalsDrawTheSmallLettersCell) {
    DrawBitmapText(&font, "aA", 0, 0, 0, 1);
    ASSERT_EQ(picture.blits.size(), 2u);
    EXPECT_EQ(picture.blits[0].sx1, picture.blits[1].sx1);
    EXPECT_EQ(picture.blits[0].sy1, picture.blits[1].sy1);
    EXPECT_EQ(picture.blits[0].sx2, picture.blits[1].sx2);
}

TEST_F(BitmapFontTest, DigitsAdvanceByTheirTableWidths) {
    DrawBitmapText(&font, "2000", 10, 30, 0, 1);
    EXPECT_EQ(Pens(), (std::vector<float>{9.5f, 22.5f, 36.5f, 50.5f}));
    const RecordedBlit& two = picture.blits[0];
    EXPECT_EQ(two.sx1, 45.5f);
    EXPECT_EQ(two.sy1, 285.0f);
    EXPECT_EQ(two.sx2, 59.0f);
    EXPECT_EQ(two.sy2, 302.0f);
    EXPECT_EQ(two.dy, 30.0f);
    EXPECT_EQ(two.zoom, 1.0f);
    EXPECT_EQ(two.alpha, 1.0f);
    EXPECT_EQ(two.angle, 0.0f);
}

TEST_F(BitmapFontTest, SpacingScaleAndOffsets) {
    DrawBitmapText(&font, "20", 10, 0, 2, 2); // whole-pixel margin with extra spacing
    EXPECT_EQ(Pens(), (std::vector<float>{9, 39})); // 10 + (13 + 2) * 2, less 1
    EXPECT_EQ(picture.blits[0].sx1, 45.0f);
    EXPECT_EQ(picture.blits[0].zoom, 2.0f);

    picture.blits.clear();
    DrawBitmapText(&font, "\xC3\xA9\xC3\xA9", 0, 0, 0, 1); // the offset applies from the second on
    EXPECT_EQ(Pens(), (std::vector<float>{-0.5f, 8.5f}));
}

TEST_F(BitmapFontTest, MissingGlyphsAndOddBytesDrawNothingAndKeepThePen) {
    DrawBitmapText(&font, "2%0", 10, 0, 0, 1);
    EXPECT_EQ(Pens(), (std::vector<float>{9.5f, 22.5f}));

    picture.blits.clear();
    DrawBitmapText(&font, "", 10, 0, 0, 1);
    DrawBitmapText(&font, "2\xC3", 10, 0, 0, 1); // ends in a lead byte
    DrawBitmapText(&font, "2\xE2\x82", 10, 0, 0, 1);
    EXPECT_EQ(Pens(), (std::vector<float>{9.5f, 9.5f}));

    // A four-byte character draws nothing, and everything after it is drawn.
    picture.blits.clear();
    DrawBitmapText(&font, "1\xF0\x9F\x98\x80" "2345", 0, 0, 0, 1);
    EXPECT_EQ(Pens(), (std::vector<float>{-0.5f, 6.5f, 19.5f, 31.5f, 44.5f}));
    picture.blits.clear();
    DrawBitmapText(&font, "\xF0\x9F\x98\x80" "abcd", 0, 0, 0, 1);
    EXPECT_EQ(picture.blits.size(), 4u);

    picture.blits.clear();
    font.pages[0] = nullptr;
    DrawBitmapText(&font, "2000", 10, 0, 0, 1);
    EXPECT_TRUE(picture.blits.empty());
}

TEST(BitmapFontOwnership, DeletesItsAttachedPages) {
    struct CountingPicture : RecordingPicture {
        explicit CountingPicture(int* deleted) : deleted(deleted) {}
        ~CountingPicture() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    {
        BitmapFont font;
        font.pages[0] = new CountingPicture(&deleted);
        font.pages[3] = new CountingPicture(&deleted);
    }
    EXPECT_EQ(deleted, 2);
}

} // namespace
