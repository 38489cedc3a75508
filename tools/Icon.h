#pragma once
// The program's icon: three sprites of the benchmark's sheet overlapping on a dark tile, drawn
// from the sprites' shapes at the icon's own size so that every size is sharp.
#include <cstdint>
#include <vector>

// The sizes the icon is written at (assets/icons/quorrel-SIZE.png), smallest first.
constexpr int IconSizes[] = {16, 32, 48, 128, 256};

// Blue, green, red, alpha bytes, top row first, size pixels square.
std::vector<uint8_t> PaintIcon(int size);
