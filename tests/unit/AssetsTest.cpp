// The committed assets: the sprite sheet, the font picture and the glyph table that describes it,
// the program's icon, checked as the program reads them, and the asset maker that regenerates them.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "app/BitmapFont.h"
#include "platform/imagekit/Image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string SourceDir = QUORREL_SOURCE_DIR;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

imagekit::Image Decode(const std::string& path, int format) {
    const std::string bytes = ReadFile(path);
    return imagekit::Image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), format);
}

// Pixels by row from the top, as the glyph table counts them.
imagekit::PixelColor At(const imagekit::Image& image, int x, int y) {
    return image.GetPixelColor(x, image.GetHeight() - 1 - y, true);
}

const imagekit::Image& Sprites() {
    static const imagekit::Image image = Decode(SourceDir + "/assets/t1.png", imagekit::FormatPng);
    return image;
}

const imagekit::Image& FontPicture() {
    static const imagekit::Image image = Decode(SourceDir + "/assets/font.tga", imagekit::FormatTga);
    return image;
}

std::string CellName(const Glyph& g) {
    char name[64];
    std::snprintf(name, sizeof name, "U+%04X at (%d, %d)-(%d, %d)", unsigned(g.code), g.left, g.top, g.right,
                  g.bottom);
    return name;
}

bool SameCell(const Glyph& a, const Glyph& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameRowBesidesCode(const Glyph& a, const Glyph& b) {
    return SameCell(a, b) && a.advance == b.advance && a.height == b.height && a.page == b.page &&
           a.xOffset == b.xOffset && a.yOffset == b.yOffset;
}

// The table's codes in the order a lookup meets them.
const std::u16string TableOrder =
    u" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.:/"
    u",!!<>&\u00E9~\"#'{([-|\u00E8`_\\\u00E7^\u00E0@))"
    u"=]}$*\uFFA3\uFFB5\uFFA4"
    u"0123456789\u00AF\u00D3\u00E4\u00EB\u00EF\u00F6\u00FC\u00F1\u00E1\u00E5\u00E6\u00EC\u00F3\u00F8"
    u"\u00C4\u00CB\u00CF\u00D6\u00DC\u00D1\u00C1\u00C5\u00C9\u00D6\u00D8\u00F0";

} // namespace

// --- Sprite sheet -------------------------------------------------------------------------------

TEST(SpriteSheet, IsA256PixelSquareWithAlpha) {
    const imagekit::Image& image = Sprites();
    EXPECT_EQ(image.GetWidth(), 256);
    EXPECT_EQ(image.GetHeight(), 256);
    EXPECT_TRUE(image.HasAlpha());
}

// Every cell is drawn by the scene: each holds a sprite with anti-aliased edges, and its outer
// ring of pixels stays transparent so that neighbouring sprites never bleed in.
TEST(SpriteSheet, EveryCellHoldsASoftEdgedSpriteInsideATransparentBorder) {
    const imagekit::Image& image = Sprites();
    ASSERT_EQ(image.GetWidth(), 256);
    for (int cell = 0; cell < 64; ++cell) {
        const int cellX = cell % 8 * 32, cellY = cell / 8 * 32;
        int solid = 0, soft = 0, onBorder = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int alpha = At(image, cellX + x, cellY + y).alpha;
                if (alpha == 255) ++solid;
                if (alpha > 0 && alpha < 255) ++soft;
                if (alpha > 0 && (x == 0 || y == 0 || x == 31 || y == 31)) ++onBorder;
            }
        EXPECT_GE(solid, 40) << "cell " << cell;
        EXPECT_GE(soft, 10) << "cell " << cell;
        EXPECT_EQ(onBorder, 0) << "cell " << cell;
    }
}

TEST(SpriteSheet, NoTwoCellsShareAShapeOrAColour) {
    const imagekit::Image& image = Sprites();
    ASSERT_EQ(image.GetWidth(), 256);
    std::vector<std::string> shapes, colours;
    for (int cell = 0; cell < 64; ++cell) {
        std::string shape, colour;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const imagekit::PixelColor c = At(image, cell % 8 * 32 + x, cell / 8 * 32 + y);
                shape += char(c.alpha);
                if (c.alpha == 255) colour += {char(c.red), char(c.green), char(c.blue)};
            }
        shapes.push_back(shape);
        colours.push_back(colour);
    }
    for (int a = 0; a < 64; ++a)
        for (int b = a + 1; b < 64; ++b) {
            EXPECT_NE(shapes[a], shapes[b]) << "cells " << a << " and " << b << " have one outline";
            EXPECT_NE(colours[a], colours[b]) << "cells " << a << " and " << b << " have one colouring";
        }
}

// --- Glyph table --------------------------------------------------------------------------------

TEST(GlyphTable, Has126RowsInLookupOrderAndEndsWithCodeZero) {
    ASSERT_EQ(g_builtinGlyphCount, 126);
    ASSERT_EQ(TableOrder.size(), 126u);
    for (int i = 0; i < 126; ++i)
        EXPECT_EQ(g_builtinGlyphs[i].code, TableOrder[size_t(i)]) << "row " << i;
    EXPECT_EQ(g_builtinGlyphs[126].code, 0);
}

TEST(GlyphTable, FixedRowsKeepTheirCellsAndMetrics) {
    const Glyph expected[] = {
        {'0', 12, 285, 25, 301, 14, 17, 0, 0, 0},   {'1', 32, 285, 38, 301, 7, 17, 0, 0, 0},
        {'2', 46, 285, 58, 301, 13, 17, 0, 0, 0},   {'3', 65, 285, 76, 301, 12, 17, 0, 0, 0},
        {'4', 84, 285, 96, 301, 13, 17, 0, 0, 0},   {'5', 102, 285, 115, 301, 14, 17, 0, 0, 0},
        {'6', 122, 285, 134, 301, 13, 17, 0, 0, 0}, {'7', 141, 285, 153, 301, 13, 17, 0, 0, 0},
        {'8', 160, 285, 171, 301, 12, 17, 0, 0, 0}, {'9', 178, 285, 191, 301, 14, 17, 0, 0, 0},
        {' ', 454, 0, 458, 2, 4, 2, 0, 0, 0},       {'-', 277, 39, 283, 50, 7, 12, 0, 0, 0},
        {'a', 9, 10, 19, 23, 11, 14, 0, 0, 0},      {'A', 9, 10, 19, 23, 11, 14, 0, 0, 0},
        {0xE9, 150, 39, 163, 54, 10, 12, 0, -1, 0}, {0xD6, 112, 442, 127, 464, 16, 23, 0, -8, 0},
    };
    for (const Glyph& e : expected) {
        const Glyph* found = nullptr;
        for (const Glyph* g = g_builtinGlyphs; g->code; ++g)
            if (g->code == e.code) {
                found = g;
                break;
            }
        ASSERT_NE(found, nullptr) << "U+" << std::hex << e.code;
        EXPECT_TRUE(SameRowBesidesCode(*found, e))
            << CellName(*found) << " advance " << found->advance << " height " << found->height << " xOffset "
            << found->xOffset;
    }
}

TEST(GlyphTable, CapitalsAndRepeatedRowsCopyTheirFirstRow) {
    for (int i = 0; i < 26; ++i) {
        const Glyph& small = g_builtinGlyphs[1 + i];
        const Glyph& capital = g_builtinGlyphs[27 + i];
        EXPECT_EQ(capital.code, small.code - 32);
        EXPECT_TRUE(SameRowBesidesCode(small, capital)) << char(capital.code);
    }
    for (int a = 0; a < 126; ++a)
        for (int b = a + 1; b < 126; ++b)
            if (g_builtinGlyphs[a].code == g_builtinGlyphs[b].code) {
                EXPECT_TRUE(SameRowBesidesCode(g_builtinGlyphs[a], g_builtinGlyphs[b]))
                    << "rows " << a << ", " << b;
            }
}

TEST(GlyphTable, OffsetsPagesAndHeights) {
    bool accented = false;
    for (int i = 0; i < 126; ++i) {
        const Glyph& g = g_builtinGlyphs[i];
        SCOPED_TRACE(CellName(g));
        if (g.code == 0xD3) accented = true;
        EXPECT_EQ(g.page, 0);
        EXPECT_EQ(g.yOffset, 0);
        if (accented) {
            EXPECT_GE(g.xOffset, -8);
            EXPECT_LE(g.xOffset, -5);
        } else {
            EXPECT_EQ(g.xOffset, g.code == 0xE9 || g.code == 0xE8 ? -1 : 0);
        }
        // Only the fixed space and U+00E9 rows record another height than their cell's.
        if (g.code != ' ' && g.code != 0xE9) {
            EXPECT_EQ(g.height, g.bottom - g.top + 1);
        }
        EXPECT_GT(g.advance, 0);
    }
    EXPECT_TRUE(accented);
}

TEST(GlyphTable, CellsLieInTheAllowedAreaWithoutOverlapping) {
    for (int a = 0; a < 126; ++a) {
        const Glyph& g = g_builtinGlyphs[a];
        SCOPED_TRACE(CellName(g));
        EXPECT_GE(g.left, 9);
        EXPECT_LE(g.right, 488);
        EXPECT_GE(g.top, 0);
        EXPECT_LE(g.bottom, 465);
        EXPECT_LE(g.left, g.right);
        EXPECT_LE(g.top, g.bottom);
        for (int b = a + 1; b < 126; ++b) {
            const Glyph& h = g_builtinGlyphs[b];
            if (SameCell(g, h)) {
                // Shared only by a letter's two cases or a repeated code.
                EXPECT_TRUE(g.code == h.code || (g.code < 128 && h.code < 128 && std::isalpha(g.code) &&
                                                 std::tolower(g.code) == std::tolower(h.code)))
                    << CellName(h);
                continue;
            }
            const bool overlap =
                g.left <= h.right && h.left <= g.right && g.top <= h.bottom && h.top <= g.bottom;
            EXPECT_FALSE(overlap) << "overlaps " << CellName(h);
        }
    }
}

// --- Font picture -------------------------------------------------------------------------------

TEST(FontPicture, HoldsEveryCellAndIsWhiteInkOnTransparentBlack) {
    const imagekit::Image& image = FontPicture();
    ASSERT_GE(image.GetWidth(), 489);
    ASSERT_GE(image.GetHeight(), 466);
    EXPECT_EQ(image.GetBpp(), 32);
    ASSERT_TRUE(image.HasAlpha());
    int partial = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const imagekit::PixelColor c = At(image, x, y);
            const int ink = c.alpha ? 255 : 0;
            if (c.red != ink || c.green != ink || c.blue != ink) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not white ink or transparent black";
                return;
            }
            if (c.alpha > 0 && c.alpha < 255) ++partial;
        }
    EXPECT_GT(partial, 1000); // anti-aliased, not thresholded
}

// The text drawing reads each cell from half a pixel left of it to one pixel past its right and
// bottom edges: all ink must lie inside the cells, and that surrounding frame must be clear.
TEST(FontPicture, InkLiesOnlyInsideCellsAndEveryGlyphHasSome) {
    const imagekit::Image& image = FontPicture();
    ASSERT_GE(image.GetWidth(), 489);
    std::vector<char> inCell(size_t(image.GetWidth()) * size_t(image.GetHeight()), 0);
    for (int i = 0; i < 126; ++i) {
        const Glyph& g = g_builtinGlyphs[i];
        SCOPED_TRACE(CellName(g));
        int strongest = 0;
        for (int y = g.top; y <= g.bottom; ++y)
            for (int x = g.left; x <= g.right; ++x) {
                strongest = std::max(strongest, int(At(image, x, y).alpha));
                inCell[size_t(y) * size_t(image.GetWidth()) + size_t(x)] = 1;
            }
        if (g.code == ' ')
            EXPECT_EQ(strongest, 0);
        else
            EXPECT_GE(strongest, 128);
        for (int y = g.top; y <= g.bottom + 1; ++y) {
            EXPECT_EQ(At(image, g.left - 1, y).alpha, 0) << "left of the cell, row " << y;
            EXPECT_EQ(At(image, g.right + 1, y).alpha, 0) << "right of the cell, row " << y;
        }
        for (int x = g.left - 1; x <= g.right + 1; ++x)
            EXPECT_EQ(At(image, x, g.bottom + 1).alpha, 0) << "below the cell, column " << x;
    }
    int stray = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (At(image, x, y).alpha && !inCell[size_t(y) * size_t(image.GetWidth()) + size_t(x)]) ++stray;
    EXPECT_EQ(stray, 0);
}

// --- Icon ---------------------------------------------------------------------------------------

// At every size: a square RGBA picture whose corners are clear, two thirds of it opaque, and all three
// sprites (blue, red, lime) visible on it, so no size came out empty or as one flat colour.
TEST(Icon, EverySizeIsAnRgbaSquareShowingTheThreeSprites) {
    for (int size : {16, 32, 48, 128, 256}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string file = SourceDir + "/assets/icons/quorrel-" + std::to_string(size) + ".png";
        const imagekit::Image image = Decode(file, imagekit::FormatPng);
        ASSERT_EQ(image.GetWidth(), size);
        ASSERT_EQ(image.GetHeight(), size);
        EXPECT_EQ(image.GetBpp(), 32);
        EXPECT_TRUE(image.HasAlpha());
        for (int corner : {0, 1, 2, 3})
            EXPECT_EQ(At(image, corner % 2 * (size - 1), corner / 2 * (size - 1)).alpha, 0) << "corner " << corner;
        int opaque = 0, blue = 0, red = 0, lime = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const imagekit::PixelColor c = At(image, x, y);
                if (c.alpha != 255) continue;
                ++opaque;
                if (c.blue > 160 && c.blue > 2 * c.red && c.blue > 2 * c.green) ++blue;
                if (c.red > 160 && c.red > 2 * c.green && c.red > 2 * c.blue) ++red;
                if (c.green > 160 && c.red > 80 && c.green > 2 * c.blue) ++lime;
            }
        EXPECT_GT(opaque, size * size * 2 / 3);
        EXPECT_GT(blue, size * size / 50);
        EXPECT_GT(red, size * size / 50);
        EXPECT_GT(lime, size * size / 50);
    }
}

// --- The asset maker ----------------------------------------------------------------------------

namespace {
// The maker's output folders and files under a temporary folder, removed before the folder.
struct MadeAssets {
    explicit MadeAssets(const std::string& root) : root(root) {}
    ~MadeAssets() {
        for (const char* file : Files)
            std::remove((root + "/" + file).c_str());
        rmdir((root + "/assets/icons").c_str());
        rmdir((root + "/assets").c_str());
        rmdir((root + "/app").c_str());
    }
    static constexpr const char* Files[] = {"assets/t1.png",
                                            "assets/font.tga",
                                            "app/BuiltinGlyphs.cpp",
                                            "assets/icons/quorrel-16.png",
                                            "assets/icons/quorrel-32.png",
                                            "assets/icons/quorrel-48.png",
                                            "assets/icons/quorrel-128.png",
                                            "assets/icons/quorrel-256.png"};
    std::string root;
};

int RunMaker(const std::string& arguments) {
    const std::string command = std::string("\"") + QUORREL_MAKE_ASSETS + "\" " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(AssetMaker, RegeneratesTheCommittedFilesByteForByte) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    MadeAssets made(temp.path);
    ASSERT_EQ(RunMaker("\"" + temp.path + "\""), 0);
    for (const char* file : MadeAssets::Files) {
        const std::string fresh = ReadFile(temp.path + "/" + file);
        EXPECT_FALSE(fresh.empty()) << file;
        EXPECT_TRUE(fresh == ReadFile(SourceDir + "/" + file)) << file << " differs from the committed one";
    }
}

TEST(AssetMaker, FailsWithoutWritingWhenTheFontCannotBeRead) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    MadeAssets made(temp.path);
    EXPECT_NE(RunMaker("\"" + temp.path + "\" \"" + temp.path + "/missing.ttf\""), 0);
    EXPECT_NE(RunMaker(""), 0); // no output folder
    for (const char* file : MadeAssets::Files)
        EXPECT_TRUE(ReadFile(temp.path + "/" + file).empty()) << file << " was written";
}
