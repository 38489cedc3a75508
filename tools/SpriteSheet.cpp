#include "tools/SpriteSheet.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Shapes stay within this distance of the cell's centre on both axes, so the outermost row and
// column of every cell are always transparent and filtering never bleeds into a neighbour.
constexpr double SafeExtent = 14.5;

// 4 x 4 samples per pixel: 17 alpha levels on the edges.
constexpr int Samples = 4;

struct Point {
    double x, y; // y downwards
};

Point Rotate(Point p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {p.x * c + p.y * s, -p.x * s + p.y * c};
}

bool InDisc(Point p, double radius) {
    return p.x * p.x + p.y * p.y <= radius * radius;
}

bool InStar(Point p, int points, double outer, double inner) {
    // Fold the point into the half-sector between a tip (straight up) and the next notch, then
    // test it against the edge that joins them.
    const double sector = Pi / points;
    double angle = std::atan2(p.x, -p.y);
    const double radius = std::hypot(p.x, p.y);
    angle = std::fmod(std::fabs(angle), 2 * sector);
    if (angle > sector) angle = 2 * sector - angle;
    const Point q{radius * std::sin(angle), radius * std::cos(angle)};
    const Point tip{0, outer};
    const Point notch{inner * std::sin(sector), inner * std::cos(sector)};
    const double cross = (notch.x - tip.x) * (q.y - tip.y) - (notch.y - tip.y) * (q.x - tip.x);
    return cross <= 0;
}

bool InDiamond(Point p, double halfWidth, double halfHeight) {
    return std::fabs(p.x) / halfWidth + std::fabs(p.y) / halfHeight <= 1;
}

bool InRoundedSquare(Point p, double half, double corner) {
    const double dx = std::max(std::fabs(p.x) - (half - corner), 0.0);
    const double dy = std::max(std::fabs(p.y) - (half - corner), 0.0);
    return std::fabs(p.x) <= half && std::fabs(p.y) <= half && dx * dx + dy * dy <= corner * corner;
}

bool InTriangle(Point p, double circumradius) {
    // Pointing up: three half-planes at the inradius.
    const double inradius = circumradius / 2;
    for (int i = 0; i < 3; ++i) {
        const double normal = Pi / 2 + i * 2 * Pi / 3; // the outward normal of the side facing down
        if (p.x * std::cos(normal) + p.y * std::sin(normal) > inradius) return false;
    }
    return true;
}

bool InHeart(Point p, double size) {
    const double x = p.x / size, y = -p.y / size + 0.12; // y up, box centred on the cell
    const double a = x * x + y * y - 1;
    return a * a * a - x * x * y * y * y <= 0;
}

bool InCross(Point p, double armHalfWidth, double armLength) {
    const double ax = std::fabs(p.x), ay = std::fabs(p.y);
    return (ax <= armHalfWidth && ay <= armLength) || (ay <= armHalfWidth && ax <= armLength);
}

// Row: the shape family; column: its variant. Every one of the 64 differs in outline. Straight
// edges along the axes end half-way through a pixel, so that they too come out soft.
bool InShape(int row, int column, Point p) {
    const int k = column;
    switch (row) {
    case 0:
        return InDisc(p, 14 - 0.8 * k);
    case 1: {
        const double outer = 13.8 - 0.3 * k;
        return InDisc(p, outer) && !InDisc(p, outer - 2.5 - 1.1 * k);
    }
    case 2:
        return InStar(p, 4 + k, 14, 14 * (0.38 + 0.03 * k));
    case 3: {
        const bool hollow = k % 2 == 1;
        const double halfWidth = 14 - k;
        return InDiamond(p, halfWidth, 14) && !(hollow && InDiamond(p, halfWidth * 0.45, 14 * 0.45));
    }
    case 4:
        return InRoundedSquare(Rotate(p, k * Pi / 16), 11.5, 1.5 * k);
    case 5:
        return InTriangle(Rotate(p, k * Pi / 4), 14);
    case 6:
        return InHeart(Rotate(p, (k - 3.5) * 8 * Pi / 180), 11);
    default:
        return InCross(k % 2 ? Rotate(p, Pi / 4) : p, 2.5 + 0.5 * k, 13.5);
    }
}

struct Colour {
    double r, g, b;
};

Colour FromHsv(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 360) / 60;
    const int sector = int(h);
    const double f = h - sector;
    const double p = value * (1 - saturation), q = value * (1 - saturation * f),
                 t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

// Lit from the upper left with a small highlight, so the sprites read as objects on black.
Colour Shade(Colour base, Point p) {
    const Point light{-5, -6};
    const double distance = std::hypot(p.x - light.x, p.y - light.y);
    const double level = std::clamp(1.15 - 0.65 * distance / 22, 0.45, 1.15);
    double highlight = std::max(0.0, 1 - distance / 5.5);
    highlight = 0.7 * highlight * highlight;
    auto mix = [&](double channel) { return std::min(1.0, channel * level) * (1 - highlight) + highlight; };
    return {mix(base.r), mix(base.g), mix(base.b)};
}

uint8_t ToByte(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

bool SpriteColourAt(int row, int column, double x, double y, SpriteColour& colour) {
    const Point p{x, y};
    if (std::fabs(p.x) > SafeExtent || std::fabs(p.y) > SafeExtent) return false;
    if (!InShape(row, column, p)) return false;
    // Neighbouring rows start the colour wheel at different places, so no two share a colour.
    const Colour c = Shade(FromHsv(column * 45 + row * 17, row % 2 ? 0.65 : 0.85, 1.0), p);
    colour = {c.r, c.g, c.b};
    return true;
}

std::vector<uint8_t> PaintSpriteSheet() {
    std::vector<uint8_t> pixels(size_t(SpriteSheetSize) * SpriteSheetSize * 4, 0);
    for (int row = 0; row < SpriteGridSize; ++row) {
        for (int column = 0; column < SpriteGridSize; ++column) {
            for (int y = 0; y < SpriteCellSize; ++y) {
                for (int x = 0; x < SpriteCellSize; ++x) {
                    int covered = 0;
                    SpriteColour sum{0, 0, 0};
                    for (int sy = 0; sy < Samples; ++sy) {
                        for (int sx = 0; sx < Samples; ++sx) {
                            SpriteColour c;
                            if (!SpriteColourAt(row, column, x + (sx + 0.5) / Samples - SpriteCellSize / 2.0,
                                                y + (sy + 0.5) / Samples - SpriteCellSize / 2.0, c))
                                continue;
                            sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
                            ++covered;
                        }
                    }
                    if (covered == 0) continue;
                    // Edge pixels keep the shape's own colour (not darkened towards black), so a
                    // filtered or blended edge does not get a dark fringe.
                    uint8_t* out = &pixels[(size_t(row * SpriteCellSize + y) * SpriteSheetSize +
                                            size_t(column * SpriteCellSize + x)) *
                                           4];
                    out[0] = ToByte(sum.blue / covered);
                    out[1] = ToByte(sum.green / covered);
                    out[2] = ToByte(sum.red / covered);
                    out[3] = uint8_t((covered * 255 + Samples * Samples / 2) / (Samples * Samples));
                }
            }
        }
    }
    return pixels;
}
