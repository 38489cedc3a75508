#include "app/BitmapFont.h"

#include "engine/graphic/KGraphic.h"

BitmapFont::BitmapFont()
    : pages{nullptr, nullptr, nullptr, nullptr}, glyphs(nullptr), pageYOffset{0, 0, 0, 0},
      pageSpacing{0, 0, 0, 0}, hotX(0), hotY(0), opacity(1.0f) {}

BitmapFont::~BitmapFont() {
    for (int page = 3; page >= 0; --page) {
        delete pages[page];
        pages[page] = nullptr;
    }
}

namespace {

// The continuation byte at the cursor, or 0 at the terminator, which is never passed.
unsigned TakeContinuation(const char** cursor) {
    unsigned char byte = static_cast<unsigned char>(**cursor);
    if (byte == 0) return 0;
    ++*cursor;
    return byte & 0x3F;
}

bool IsContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

} // namespace

int FindGlyph(const BitmapFont* font, const char** cursor, int* page) {
    *page = 0;
    unsigned char lead = static_cast<unsigned char>(**cursor);
    ++*cursor;
    unsigned code;
    if (lead >= 0xC0 && lead <= 0xDF) {
        code = (lead & 0x1Fu) * 64;
        code += TakeContinuation(cursor);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        code = (lead & 0x0Fu) * 4096;
        code += TakeContinuation(cursor) * 64;
        code += TakeContinuation(cursor);
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        // Beyond the 16-bit codes of the glyph table: one character without a glyph.
        for (int i = 0; i < 3; ++i) TakeContinuation(cursor);
        code = 0;
    } else if (lead >= 0xF8) {
        code = 0; // no UTF-8 lead byte
    } else {
        code = lead;
    }

    if (!font || !font->glyphs) return -1;
    for (int index = 0; font->glyphs[index].code != 0; ++index) {
        if (font->glyphs[index].code == uint16_t(code)) {
            *page = font->glyphs[index].page;
            return index;
        }
    }
    return -1;
}

void DrawBitmapText(const BitmapFont* font, const char* text, float x, float y, float spacing, float scale) {
    if (!font || !font->pages[0] || !text || !*text) return;

    int characters = 0;
    for (const char* c = text; *c; ++c) {
        if (!IsContinuationByte(static_cast<unsigned char>(*c))) ++characters;
    }
    float half = spacing == 0 ? 0.5f : 1.0f;
    float pen = x;
    const char* cursor = text;
    for (int j = 0; j < characters; ++j) {
        // A lead byte takes the bytes after it whatever they are, so text that is not UTF-8 may
        // run out before the count of characters does.
        if (!*cursor) break;
        int page = 0;
        int index = FindGlyph(font, &cursor, &page);
        if (index == -1 || page < 0 || page > 3) continue;
        const Glyph& glyph = font->glyphs[index];
        if (j > 0) pen += float(glyph.xOffset);
        if (KGraphic* picture = font->pages[page]) {
            picture->BlitAlphaRotoZoomF(float(glyph.left) - half, float(glyph.top), float(glyph.right + 1),
                                        float(glyph.bottom + 1), pen - half,
                                        y + float(font->pageYOffset[page]) + float(glyph.yOffset), 0, scale,
                                        font->opacity, false, false, font->hotX, font->hotY);
        }
        pen += (float(glyph.advance) + spacing + font->pageSpacing[page]) * scale;
    }
}
