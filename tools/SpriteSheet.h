#pragma once
// The benchmark's sprite sheet: an 8 x 8 grid of 32 x 32 sprites, each a different shape and
// colour, with anti-aliased alpha edges so that blending shows.
#include <cstdint>
#include <vector>

constexpr int SpriteCellSize = 32;
constexpr int SpriteGridSize = 8;
constexpr int SpriteSheetSize = SpriteCellSize * SpriteGridSize;

// Red, green and blue from 0 to 1.
struct SpriteColour {
    double red, green, blue;
};

// The colour of the sprite in cell (row, column) at the point (x, y) of its cell, counted in cell
// pixels from the cell's centre, y downwards; false where the sprite is transparent. The sheet's
// pixels are averages of these samples, so a larger picture of a sprite can be drawn from them.
bool SpriteColourAt(int row, int column, double x, double y, SpriteColour& colour);

// Blue, green, red, alpha bytes, top row first, SpriteSheetSize pixels square.
std::vector<uint8_t> PaintSpriteSheet();
