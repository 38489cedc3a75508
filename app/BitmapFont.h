#pragma once
// Text drawn with a bitmap font: pictures that hold the glyphs and a table that says, for each
// character, which rectangle to draw and how far to move on. The font that Quorrel ships: a
// BitmapFont whose pages[0] is the picture "font.tga" loaded with KGraphic::LoadPicture and
// whose glyphs are g_builtinGlyphs; text is UTF-8.
#include <cstdint>

class KGraphic;

struct Glyph {
    uint16_t code; // Unicode code point; 0 ends a table
    int16_t left, top;
    int16_t right, bottom; // inclusive
    int16_t advance;
    int16_t height; // as recorded; drawing does not read it
    int32_t page;
    int32_t xOffset; // added to the pen before drawing, except for a string's first character
    int32_t yOffset;
};

struct BitmapFont {
    KGraphic* pages[4]; // owned: deleted with the font unless detached first
    const Glyph* glyphs; // not owned
    int32_t pageYOffset[4];
    float pageSpacing[4];
    float hotX, hotY;
    float opacity;

    BitmapFont();
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;
};

// The glyph table of the program's font picture, "font.tga"; ended by a record with code 0.
extern const Glyph g_builtinGlyphs[];
extern const int g_builtinGlyphCount;

// Decodes one UTF-8 character at *cursor, moves past it, and returns its glyph's index or -1.
int FindGlyph(const BitmapFont* font, const char** cursor, int* page);

// Draws text with its first glyph's cell at (x, y); spacing widens every advance, scale
// multiplies the advances and zooms each glyph about its centre.
void DrawBitmapText(const BitmapFont* font, const char* text, float x, float y, float spacing, float scale);
