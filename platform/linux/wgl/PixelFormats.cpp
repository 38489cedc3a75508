/*
 * Maps format numbers 1 to kPixelFormatCount to depth bits through one table, and back.
 */
#include "platform/linux/wgl/PixelFormats.h"

namespace platform {

namespace {

// Format minus 1 indexes this; depths must rise, as FormatWithDepthBits takes the first deep
// enough.
constexpr int kDepthBits[kPixelFormatCount] = {0, 16, 24};

} // namespace

int DepthBitsOfFormat(int format) {
    if (format < 1 || format > kPixelFormatCount) return -1;
    return kDepthBits[format - 1];
}

int FormatWithDepthBits(int depthBits) {
    // Example: 20 bits skips 0 and 16 and gives format 3.
    for (int format = 1; format <= kPixelFormatCount; ++format)
        if (kDepthBits[format - 1] >= depthBits) return format;
    return kPixelFormatCount;
}

} // namespace platform
