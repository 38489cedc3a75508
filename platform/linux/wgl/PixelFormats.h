#pragma once
// The pixel formats a window offers, numbered from 1 as WGL numbers them: double-buffered RGB at
// the screen's colour (the only colour its windows can have, as on a Windows desktop), each with
// a depth buffer of its own size.

namespace platform {

// Formats 1, 2 and 3: no depth buffer, a 16-bit one, a 24-bit one.
constexpr int kPixelFormatCount = 3;

// The depth bits a format asks the driver for (at least that many); -1 for no such format.
int DepthBitsOfFormat(int format);

// The format with the fewest depth bits that has at least depthBits: no depth buffer for 0, and
// the deepest there is for more than any has.
int FormatWithDepthBits(int depthBits);

} // namespace platform
