// TGA, our own codec: colour-mapped, true-colour and grey pictures, raw or run-length encoded.
#include "platform/imagekit/Codec.h"
#include "platform/imagekit/Image.h"

#include <cstring>

namespace imagekit::detail {

namespace {

// Fixed sizes, in bytes, of the TGA header and footer.
constexpr size_t HeaderSize = 18;
constexpr size_t FooterSize = 26;
constexpr size_t ExtensionAttributesOffset = 494; // the "attributes type" byte of the extension area

// Fields unpacked in DecodeTga. The last three come from the descriptor byte, with the attribute
// count taken from its low four bits.
struct TgaHeader {
    unsigned idLength;
    unsigned colorMapType;
    unsigned imageType;
    unsigned mapFirst;
    unsigned mapLength;
    unsigned mapEntryBits;
    unsigned width;
    unsigned height;
    unsigned pixelBits;
    unsigned attributeBits;
    bool rightToLeft;
    bool topToBottom;
};

// 15/16-bit colours are 5-5-5 with the attribute bit on top.
void Expand16(const uint8_t* p, bool withAttribute, uint8_t* rgba) {
    // Bits 10 to 14 hold red, 5 to 9 green and 0 to 4 blue. When the attribute counts, bit 15 set
    // gives alpha 255 and clear gives 0.
    const unsigned v = ReadLe16(p);
    const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    rgba[0] = ChannelToByte(r, 5);
    rgba[1] = ChannelToByte(g, 5);
    rgba[2] = ChannelToByte(b, 5);
    rgba[3] = withAttribute ? ((v & 0x8000) ? 255 : 0) : 255;
}

// One stored colour (a map entry or a true-colour pixel) to RGBA.
void ExpandColor(const uint8_t* p, unsigned bits, bool alpha, uint8_t* rgba) {
    // 24- and 32-bit colours are stored blue first, so the bytes are swapped. 15-bit colours never
    // take alpha from the top bit.
    switch (bits) {
    case 15:
    case 16: Expand16(p, alpha && bits == 16, rgba); break;
    case 24:
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        rgba[3] = 255;
        break;
    case 32:
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        rgba[3] = alpha ? p[3] : 255;
        break;
    }
}

// The TGA 2.0 extension area may say the attribute bits are not alpha (types 0 to 2).
bool ExtensionDeniesAlpha(const uint8_t* data, size_t size) {
    // The file needs at least a header and a footer. The footer is the last 26 bytes: its first
    // four give the extension area's offset, and bytes from 8 hold the signature.
    if (size < HeaderSize + FooterSize) return false;
    const uint8_t* footer = data + size - FooterSize;
    if (std::memcmp(footer + 8, "TRUEVISION-XFILE.", 18) != 0) return false;
    const uint32_t extension = ReadLe32(footer);
    // An offset of 0 means there is no extension area. Otherwise the area must start after the
    // header and hold more than 494 bytes before the footer, so in a 1000-byte file the offset may
    // be at most 479.
    if (extension == 0 || extension < HeaderSize || extension > size - FooterSize ||
        size - FooterSize - extension <= ExtensionAttributesOffset)
        return false;
    // The area starts with its own size, which must reach past the attributes byte.
    if (ReadLe16(data + extension) < ExtensionAttributesOffset + 1) return false;
    // Values 0 to 2 deny alpha; 3 and above leave alpha as the header gave it.
    return data[extension + ExtensionAttributesOffset] < 3;
}

} // namespace

bool DecodeTga(const uint8_t* data, size_t size, Picture& out) {
    if (size < HeaderSize) return false;
    TgaHeader h;
    h.idLength = data[0];
    h.colorMapType = data[1];
    h.imageType = data[2];
    h.mapFirst = ReadLe16(data + 3);
    h.mapLength = ReadLe16(data + 5);
    h.mapEntryBits = data[7];
    h.width = ReadLe16(data + 12);
    h.height = ReadLe16(data + 14);
    h.pixelBits = data[16];
    // The low four bits count attribute bits, and bits 4 and 5 set the pixel origin.
    h.attributeBits = data[17] & 15;
    h.rightToLeft = (data[17] & 0x10) != 0;
    h.topToBottom = (data[17] & 0x20) != 0;

    // Types 9 to 11 are the run-length forms of 1 to 3. For example, type 10 gives kind 2 with rle
    // set, while types 0, 4 to 8 and 12 upward are rejected below.
    const bool rle = h.imageType >= 9;
    const unsigned kind = rle ? h.imageType - 8 : h.imageType; // 1 mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || h.colorMapType > 1 || h.width == 0 || h.height == 0) return false;
    const bool mapped = kind == 1;
    // Mapped indices are one or two bytes, and a colour map must be present.
    if (mapped && (h.colorMapType != 1 || (h.pixelBits != 8 && h.pixelBits != 16))) return false;
    if (kind == 2 && h.pixelBits != 15 && h.pixelBits != 16 && h.pixelBits != 24 && h.pixelBits != 32)
        return false;
    if (kind == 3 && h.pixelBits != 8 && h.pixelBits != 16) return false;

    // A 32-bit colour map carries alpha even where the descriptor counts no attribute bits,
    // as the writers of such files intend.
    const bool alphaBits = (kind == 3 && h.pixelBits == 16) ||
                           (!mapped && h.attributeBits > 0 && (h.pixelBits == 16 || h.pixelBits == 32)) ||
                           (mapped && (h.mapEntryBits == 32 || (h.mapEntryBits == 16 && h.attributeBits > 0)));
    // The extension area can only remove alpha, never add it.
    const bool alpha = alphaBits && !ExtensionDeniesAlpha(data, size);

    // Skips the image ID field that follows the header.
    size_t position = HeaderSize + h.idLength;
    // The colour map, converted once; present but unused maps are skipped.
    std::vector<uint8_t> map;
    if (h.colorMapType == 1) {
        const unsigned entryBits = h.mapEntryBits;
        // An unsupported entry size fails only when the map is used; an unused map is skipped by
        // its byte size alone.
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32) {
            if (mapped) return false;
        }
        // Entries take whole bytes. For example, 15 bits give 2 bytes, so 256 entries take 512.
        const size_t mapBytes = size_t(h.mapLength) * ((entryBits + 7) / 8);
        // Written as a subtraction so neither side can overflow.
        if (position > size || mapBytes > size - position) return false;
        if (mapped) {
            // Map entries are stored as RGBA, four bytes each, indexed from zero.
            map.resize(size_t(h.mapLength) * 4);
            for (unsigned i = 0; i < h.mapLength; ++i)
                ExpandColor(data + position + i * ((entryBits + 7) / 8), entryBits, alpha, &map[i * 4]);
        }
        position += mapBytes;
    }
    if (position > size) return false;

    const size_t bytesPerPixel = (h.pixelBits + 7) / 8;
    // Uses 64 bits so the byte count below cannot overflow, since 65535 × 65535 × 4 does not fit
    // in 32 bits.
    const uint64_t pixelCount = uint64_t(h.width) * h.height;
    const size_t available = size - position;
    // Raw data must all be there; a run-length packet covers at most 128 pixels.
    if (!rle && pixelCount * bytesPerPixel > available) return false;
    // Each packet spends at least one byte and covers at most 128 pixels. For example, 10
    // available bytes can describe at most 1280 pixels.
    if (rle && pixelCount > uint64_t(available) * 128) return false;
    if (!out.Allocate(h.width, h.height)) return false;

    // Turns one stored pixel into RGBA; the map and the alpha decision come in through the
    // capture.
    auto convert = [&](const uint8_t* p, uint8_t* rgba) {
        if (mapped) {
            const unsigned index = bytesPerPixel == 2 ? ReadLe16(p) : p[0];
            // Indices count from mapFirst, and an index outside the map gives opaque black. For
            // example, with mapFirst 16 and 240 entries, index 20 reads entry 4 and index 5 is
            // black.
            if (index >= h.mapFirst && index - h.mapFirst < h.mapLength) {
                std::memcpy(rgba, &map[(index - h.mapFirst) * 4], 4);
            } else {
                rgba[0] = rgba[1] = rgba[2] = 0;
                rgba[3] = 255;
            }
        } else if (kind == 3) {
            rgba[0] = rgba[1] = rgba[2] = p[0];
            // 16-bit grey keeps its second byte as alpha only when alpha is set.
            rgba[3] = (h.pixelBits == 16 && alpha) ? p[1] : 255;
        } else {
            ExpandColor(p, h.pixelBits, alpha, rgba);
        }
    };
    // Pixel n of the stream, placed by the origin bits.
    auto place = [&](uint64_t n) {
        // With the default bottom-left origin, width 4 and height 3, pixel 1 falls in row 0,
        // column 1 and lands at y 2, x 1.
        const unsigned row = unsigned(n / h.width), column = unsigned(n % h.width);
        const unsigned y = h.topToBottom ? row : h.height - 1 - row;
        const unsigned x = h.rightToLeft ? h.width - 1 - column : column;
        return out.Row(int(y)) + size_t(x) * 4;
    };

    const uint8_t* p = data + position;
    const uint8_t* end = data + size;
    uint64_t n = 0;
    if (!rle) {
        // Raw data was checked above to be fully present, so no per-pixel bounds test is needed.
        for (; n < pixelCount; ++n, p += bytesPerPixel) convert(p, place(n));
    } else {
        // Packets may cross rows, as many writers do; a truncated stream keeps what it has.
        while (n < pixelCount && p < end) {
            // The high bit marks a run, and the low seven bits hold the count minus one, giving 1
            // to 128 pixels.
            const unsigned packet = *p++;
            const unsigned count = (packet & 0x7F) + 1;
            if (packet & 0x80) {
                // A run whose colour bytes are cut off ends decoding.
                if (size_t(end - p) < bytesPerPixel) break;
                uint8_t rgba[4];
                convert(p, rgba);
                p += bytesPerPixel;
                // Runs stop at pixelCount, so an overlong final packet is clipped.
                for (unsigned i = 0; i < count && n < pixelCount; ++i, ++n) std::memcpy(place(n), rgba, 4);
            } else {
                for (unsigned i = 0; i < count && n < pixelCount; ++i, ++n, p += bytesPerPixel) {
                    // Stops at the first pixel the data no longer fully holds.
                    if (size_t(end - p) < bytesPerPixel) break;
                    convert(p, place(n));
                }
                // Leaves the outer loop when a raw packet ran out of data with pixels still to go.
                if (size_t(end - p) < bytesPerPixel && n < pixelCount) break;
            }
        }
    }

    // The colour type records the source layout; the pixels are RGBA whatever it says.
    if (alpha) {
        out.colorType = ColorTypeAlpha;
        out.bpp = 32;
    } else if (mapped) {
        out.colorType = ColorTypePalette;
        out.bpp = 8;
    } else if (kind == 3) {
        out.colorType = ColorTypeGrey;
        out.bpp = 8;
    } else {
        out.colorType = ColorTypeRgb;
        out.bpp = 24;
    }
    return true;
}

bool EncodeTga(std::FILE* file, const PixelView& view) {
    uint8_t header[HeaderSize] = {};
    header[2] = 2; // uncompressed true colour
    // Width and height are stored as little-endian 16-bit fields.
    header[12] = uint8_t(view.width);
    header[13] = uint8_t(view.width >> 8);
    header[14] = uint8_t(view.height);
    header[15] = uint8_t(view.height >> 8);
    header[16] = view.hasAlpha ? 32 : 24;
    header[17] = view.hasAlpha ? 8 : 0; // bottom-left origin
    // Checked before anything is written, so a picture too large for the 16-bit fields leaves the
    // file untouched.
    if (view.width > 0xFFFF || view.height > 0xFFFF) return false;
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return false;
    const size_t bytesPerPixel = view.hasAlpha ? 4 : 3;
    // Passes the row length as width × bytesPerPixel. For example, 100 pixels with alpha give 400
    // bytes.
    return WriteBottomUpBgrRows(file, view, bytesPerPixel, size_t(view.width) * bytesPerPixel);
}

} // namespace imagekit::detail
