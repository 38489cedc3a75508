// Arbitrary bytes as text for the bitmap font: the UTF-8 walk of FindGlyph over the program's
// glyph table, then DrawBitmapText onto a picture that records its blits. Drawing itself needs
// a window and a back end, so the picture only checks what the text walk asks of it.
#include <vector>

#include "app/BitmapFont.h"
#include "fuzz/Fail.h"
#include "tests/unit/RecordingPicture.h"

namespace {

using fuzz::Fail;

// The glyphs the walk finds, in order; checks that the walk never passes the terminator.
std::vector<int> WalkText(const BitmapFont& font, const std::vector<char>& text) {
    std::vector<int> found;
    const char* end = text.data() + text.size() - 1; // the terminator
    const char* cursor = text.data();
    while (*cursor) {
        const char* before = cursor;
        int page = -1;
        const int index = FindGlyph(&font, &cursor, &page);
        if (cursor <= before || cursor > end) Fail("FindGlyph moves forward and stops at the terminator");
        if (index < -1 || index >= g_builtinGlyphCount) Fail("FindGlyph returns -1 or an index of the table");
        if (index >= 0 && page != font.glyphs[index].page) Fail("FindGlyph reports the glyph's page");
        if (index >= 0) found.push_back(index);
    }
    return found;
}

// The recorded blits show some of the walk's glyphs, in order.
void CheckDrawing(const BitmapFont& font, const std::vector<char>& text, const std::vector<int>& found,
                  float spacing, float scale) {
    auto* picture = static_cast<RecordingPicture*>(font.pages[0]);
    picture->blits.clear();
    DrawBitmapText(&font, text.data(), 3, 5, spacing, scale);
    size_t next = 0;
    for (const RecordedBlit& blit : picture->blits) {
        bool matched = false;
        while (next < found.size() && !matched) {
            const Glyph& glyph = font.glyphs[found[next++]];
            matched = blit.sx2 == float(glyph.right + 1) && blit.sy1 == float(glyph.top) &&
                      blit.sy2 == float(glyph.bottom + 1);
        }
        if (!matched) Fail("DrawBitmapText draws the glyphs FindGlyph finds, in order, each at most once");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    BitmapFont font;
    font.glyphs = g_builtinGlyphs;
    font.pages[0] = new RecordingPicture; // the font owns it
    const std::vector<int> found = WalkText(font, text);
    CheckDrawing(font, text, found, 0, 1);
    CheckDrawing(font, text, found, 2, 1.5f);
    return 0;
}
