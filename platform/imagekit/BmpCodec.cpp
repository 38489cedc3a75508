// BMP, our own codec: OS/2 and Windows headers, 1 to 32 bits per pixel, RLE4/RLE8, bit fields,
// and the JPEG or PNG payloads that newer headers may carry.
#include "platform/imagekit/Codec.h"
#include "platform/imagekit/Image.h"

#include <algorithm>
#include <cstring>

namespace imagekit::detail {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CompressionRgb = 0;
constexpr uint32_t CompressionRle8 = 1;
constexpr uint32_t CompressionRle4 = 2;
constexpr uint32_t CompressionBitFields = 3;
constexpr uint32_t CompressionJpeg = 4;
constexpr uint32_t CompressionPng = 5;
constexpr uint32_t CompressionAlphaBitFields = 6;

// Where one colour channel sits in a 16- or 32-bit pixel, and how to widen it to 8 bits.
struct Channel {
    uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        for (uint32_t rest = mask >> shift; rest & 1; rest >>= 1) ++bits;
    }
    uint8_t Extract(uint32_t pixel) const {
        if (!bits) return 0;
        const uint64_t maximum = (uint64_t(1) << bits) - 1;
        return ChannelToByte((pixel & mask) >> shift & maximum, bits);
    }
};

struct BmpHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows stored top to bottom
    unsigned bpp = 0;
    uint32_t compression = CompressionRgb;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    size_t paletteOffset = 0;
    unsigned paletteEntrySize = 4;
};

bool ReadHeader(const uint8_t* data, size_t size, BmpHeader& h) {
    if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return false;
    h.headerSize = ReadLe32(data + 14);
    if (h.headerSize < 12 || h.headerSize > size - FileHeaderSize) return false;
    const uint8_t* info = data + FileHeaderSize;
    if (h.headerSize == 12) { // OS/2 1.x core header
        h.width = ReadLe16(info + 4);
        h.height = ReadLe16(info + 6);
        h.bpp = ReadLe16(info + 10);
        h.paletteEntrySize = 3;
    } else {
        if (h.headerSize < 16) return false;
        h.width = int32_t(ReadLe32(info + 4));
        h.height = int32_t(ReadLe32(info + 8));
        h.bpp = ReadLe16(info + 14);
        if (h.headerSize >= 20) h.compression = ReadLe32(info + 16);
        if (h.headerSize >= 36) h.colorsUsed = ReadLe32(info + 32);
        // OS/2 2.x headers number their compressions differently (3 Huffman, 4 RLE24).
        const bool os2 = h.headerSize == 16 || h.headerSize == 64;
        if (os2 && (h.compression == 3 || h.compression == 4)) return false;
    }
    h.paletteOffset = FileHeaderSize + h.headerSize;
    const bool bitFields = h.compression == CompressionBitFields || h.compression == CompressionAlphaBitFields;
    if (bitFields) {
        const unsigned maskCount = h.compression == CompressionAlphaBitFields ? 4 : 3;
        if (h.headerSize >= 40 + maskCount * 4) {
            for (unsigned i = 0; i < maskCount; ++i) h.masks[i] = ReadLe32(info + 40 + i * 4);
        } else if (h.headerSize == 40) { // the masks follow the header
            if (h.paletteOffset + maskCount * 4 > size) return false;
            for (unsigned i = 0; i < maskCount; ++i) h.masks[i] = ReadLe32(data + h.paletteOffset + i * 4);
            h.paletteOffset += maskCount * 4;
        } else {
            return false;
        }
        if (h.compression == CompressionBitFields && h.headerSize >= 56) h.masks[3] = ReadLe32(info + 52);
    }
    return h.width > 0 && h.height != 0 && h.height > -int64_t(0x80000000LL);
}

// Writes a row of palette indices (or, for RLE, single pixels) through the palette.
struct PaletteWriter {
    Picture& out;
    const std::vector<uint8_t>& palette; // RGBA, 256 entries
    bool topDown;

    void Put(size_t x, size_t fileRow, unsigned index) {
        if (x >= size_t(out.width) || fileRow >= size_t(out.height)) return;
        const int y = topDown ? int(fileRow) : out.height - 1 - int(fileRow);
        std::memcpy(out.Row(y) + x * 4, &palette[(index & 255) * 4], 4);
    }
};

void DecodeRle(const uint8_t* p, const uint8_t* end, bool fourBit, PaletteWriter& writer) {
    size_t x = 0, y = 0;
    const size_t height = size_t(writer.out.height);
    while (end - p >= 2 && y < height) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x)
                writer.Put(x, y, fourBit ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            if (end - p < 2) break;
            x += p[0];
            y += p[1];
            p += 2;
        } else { // a literal run, padded to a 16-bit boundary
            const size_t bytes = fourBit ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < bytes) break;
            for (unsigned i = 0; i < value; ++i, ++x)
                writer.Put(x, y, fourBit ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            p += std::min(padded, size_t(end - p));
        }
    }
}

} // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Picture& out) {
    BmpHeader h;
    if (!ReadHeader(data, size, h)) return false;
    const size_t dataOffset = ReadLe32(data + 10);
    if (dataOffset >= size) return false;
    const uint8_t* pixels = data + dataOffset;
    const uint8_t* end = data + size;
    const bool topDown = h.height < 0;
    const uint64_t width = uint64_t(h.width);
    const uint64_t height = uint64_t(topDown ? -h.height : h.height);

    if (h.compression == CompressionJpeg || h.compression == CompressionPng) {
        const bool ok = h.compression == CompressionJpeg ? DecodeJpeg(pixels, size - dataOffset, out)
                                                         : DecodePng(pixels, size - dataOffset, out);
        return ok;
    }

    const unsigned bpp = h.bpp;
    const bool rle = h.compression == CompressionRle8 || h.compression == CompressionRle4;
    if (rle && !((h.compression == CompressionRle8 && bpp == 8) || (h.compression == CompressionRle4 && bpp == 4)))
        return false;
    const bool bitFields = h.compression == CompressionBitFields || h.compression == CompressionAlphaBitFields;
    if (!rle && !bitFields && h.compression != CompressionRgb) return false;
    if (bitFields && bpp != 16 && bpp != 32) return false;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (!WithinLimits(width, height)) return false;

    // Uncompressed rows are padded to four bytes; the last row's padding may be missing.
    const uint64_t rowBytes = (width * bpp + 31) / 32 * 4;
    if (!rle && rowBytes * (height - 1) + (width * bpp + 7) / 8 > size - dataOffset) return false;

    std::vector<uint8_t> palette(256 * 4, 0);
    for (size_t i = 0; i < 256; ++i) palette[i * 4 + 3] = 255;
    if (bpp <= 8) {
        uint64_t count = h.colorsUsed ? h.colorsUsed : (1u << bpp);
        if (count > 256) count = 256;
        const size_t paletteEnd = dataOffset > h.paletteOffset ? dataOffset : size;
        if (h.paletteOffset < paletteEnd) {
            const uint64_t room = (paletteEnd - h.paletteOffset) / h.paletteEntrySize;
            if (count > room) count = room;
        } else {
            count = 0;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = data + h.paletteOffset + i * h.paletteEntrySize;
            palette[i * 4] = entry[2];
            palette[i * 4 + 1] = entry[1];
            palette[i * 4 + 2] = entry[0];
        }
    }

    if (!out.Allocate(width, height)) return false;
    PaletteWriter writer{out, palette, topDown};
    bool alpha = false;
    if (rle) {
        DecodeRle(pixels, end, h.compression == CompressionRle4, writer);
    } else if (bpp <= 8) {
        const unsigned perByte = 8 / bpp, mask = (1u << bpp) - 1;
        for (uint64_t row = 0; row < height; ++row) {
            const uint8_t* src = pixels + row * rowBytes;
            for (uint64_t x = 0; x < width; ++x) {
                const unsigned shift = 8 - bpp - unsigned(x % perByte) * bpp;
                writer.Put(size_t(x), size_t(row), (src[x / perByte] >> shift) & mask);
            }
        }
    } else {
        uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
        if (!bitFields) { // BI_RGB: fixed layouts, and a 32-bit pixel's fourth byte is not alpha
            if (bpp == 16) {
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            } else {
                masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
            }
            masks[3] = 0;
        }
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), opacity(masks[3]);
        alpha = opacity.bits > 0;
        const unsigned bytesPerPixel = bpp / 8;
        for (uint64_t row = 0; row < height; ++row) {
            const int y = topDown ? int(row) : int(height - 1 - row);
            const uint8_t* src = pixels + row * rowBytes;
            uint8_t* dst = out.Row(y);
            for (uint64_t x = 0; x < width; ++x, src += bytesPerPixel, dst += 4) {
                const uint32_t v = bytesPerPixel == 2   ? ReadLe16(src)
                                   : bytesPerPixel == 3 ? uint32_t(src[0] | (src[1] << 8) | (src[2] << 16))
                                                        : ReadLe32(src);
                dst[0] = red.Extract(v);
                dst[1] = green.Extract(v);
                dst[2] = blue.Extract(v);
                dst[3] = alpha ? opacity.Extract(v) : 255;
            }
        }
    }

    if (alpha) {
        out.colorType = ColorTypeAlpha;
        out.bpp = 32;
    } else if (bpp <= 8) {
        out.colorType = ColorTypePalette;
        out.bpp = 8;
    } else {
        out.colorType = ColorTypeRgb;
        out.bpp = 24;
    }
    return true;
}

namespace {

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

} // namespace

// 24-bit BI_RGB, or with alpha a 32-bit BITFIELDS file with a version 4 header that names the
// alpha mask; rows bottom to top.
bool EncodeBmp(std::FILE* file, const PixelView& view) {
    const uint32_t headerSize = view.hasAlpha ? 108 : 40;
    const uint32_t bytesPerPixel = view.hasAlpha ? 4 : 3;
    const uint64_t rowBytes = (uint64_t(view.width) * bytesPerPixel + 3) / 4 * 4;
    const uint64_t imageBytes = rowBytes * uint64_t(view.height);
    const uint64_t fileSize = FileHeaderSize + headerSize + imageBytes;
    if (fileSize > 0xFFFFFFFFu) return false;

    uint8_t header[FileHeaderSize + 108] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header + 2, uint32_t(fileSize));
    PutLe32(header + 10, FileHeaderSize + headerSize);
    uint8_t* info = header + FileHeaderSize;
    PutLe32(info, headerSize);
    PutLe32(info + 4, uint32_t(view.width));
    PutLe32(info + 8, uint32_t(view.height));
    PutLe16(info + 12, 1);
    PutLe16(info + 14, bytesPerPixel * 8);
    PutLe32(info + 16, view.hasAlpha ? CompressionBitFields : CompressionRgb);
    PutLe32(info + 20, uint32_t(imageBytes));
    PutLe32(info + 24, 2835); // 72 dpi
    PutLe32(info + 28, 2835);
    if (view.hasAlpha) {
        PutLe32(info + 40, 0x00FF0000);
        PutLe32(info + 44, 0x0000FF00);
        PutLe32(info + 48, 0x000000FF);
        PutLe32(info + 52, 0xFF000000);
        PutLe32(info + 56, 0x73524742); // 'sRGB'
    }
    const size_t written = FileHeaderSize + headerSize;
    if (std::fwrite(header, 1, written, file) != written) return false;

    return WriteBottomUpBgrRows(file, view, bytesPerPixel, size_t(rowBytes));
}

bool WriteBottomUpBgrRows(std::FILE* file, const PixelView& view, size_t bytesPerPixel, size_t rowBytes) {
    std::vector<uint8_t> line(rowBytes, 0);
    for (int y = view.height - 1; y >= 0; --y) {
        const uint8_t* src = view.Row(y);
        uint8_t* dst = line.data();
        for (int x = 0; x < view.width; ++x, src += 4, dst += bytesPerPixel) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (bytesPerPixel == 4) dst[3] = src[3];
        }
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return false;
    }
    return true;
}

} // namespace imagekit::detail
