#include "tools/Icon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/SpriteSheet.h"

namespace {

// 4 x 4 samples per pixel, as on the sprite sheet.
constexpr int Samples = 4;

// A sprite of the sheet placed on the icon: its cell's centre and width in icon widths.
struct Placement {
    int row, column;
    double centreX, centreY, width;
};

// Back to front: a blue disc, a red heart and a lime star, the three shapes a glance tells apart.
constexpr Placement Sprites[] = {
    {0, 5, 0.36, 0.37, 0.66},
    {6, 6, 0.64, 0.64, 0.66},
    {2, 1, 0.66, 0.33, 0.54},
};

// The tile behind them: a rounded square a little inside the icon's edge.
constexpr double TileInset = 0.035, TileCorner = 0.2;

bool OnTile(double x, double y) {
    const double half = 0.5 - TileInset;
    const double dx = std::max(std::fabs(x - 0.5) - (half - TileCorner), 0.0);
    const double dy = std::max(std::fabs(y - 0.5) - (half - TileCorner), 0.0);
    return std::fabs(x - 0.5) <= half && std::fabs(y - 0.5) <= half && dx * dx + dy * dy <= TileCorner * TileCorner;
}

// Night blue, lighter at the top.
SpriteColour TileColour(double y) {
    const double t = std::clamp((y - TileInset) / (1 - 2 * TileInset), 0.0, 1.0);
    return {0.17 - 0.09 * t, 0.19 - 0.09 * t, 0.34 - 0.15 * t};
}

// The colour at a point of the icon (0 to 1 on both axes, y downwards); false where it is clear.
bool IconColourAt(double x, double y, SpriteColour& colour) {
    for (int i = int(std::size(Sprites)) - 1; i >= 0; --i) {
        const Placement& s = Sprites[i];
        const double scale = SpriteCellSize / s.width;
        if (SpriteColourAt(s.row, s.column, (x - s.centreX) * scale, (y - s.centreY) * scale, colour)) return true;
    }
    if (!OnTile(x, y)) return false;
    colour = TileColour(y);
    return true;
}

uint8_t ToByte(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

std::vector<uint8_t> PaintIcon(int size) {
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            SpriteColour sum{0, 0, 0};
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    SpriteColour c;
                    if (!IconColourAt((x + (sx + 0.5) / Samples) / size, (y + (sy + 0.5) / Samples) / size, c))
                        continue;
                    sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
                    ++covered;
                }
            }
            if (covered == 0) continue;
            uint8_t* out = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            out[0] = ToByte(sum.blue / covered);
            out[1] = ToByte(sum.green / covered);
            out[2] = ToByte(sum.red / covered);
            out[3] = uint8_t((covered * 255 + Samples * Samples / 2) / (Samples * Samples));
        }
    }
    return pixels;
}
