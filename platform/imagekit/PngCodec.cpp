// PNG through libpng. libpng reports errors by longjmp, so every function that calls it under a
// setjmp holds plain data only: no destructor may be skipped by the jump.
#include "platform/imagekit/Codec.h"
#include "platform/imagekit/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace imagekit::detail {

namespace {

// Source for libpng's reads from a memory buffer. position never exceeds size, which keeps the
// subtraction in ReadFromMemory from wrapping.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // A read past the end raises a libpng error, which jumps away instead of returning. For
    // example, with size 100 and position 90, a request for 16 bytes fails.
    if (length > reader->size - reader->position) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// Jumps to the buffer that png_jmpbuf armed in the function currently running libpng.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {} // the kit stays silent

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    bool hasTransparency;
};

// Reads the header and sets up the expansion of every layout to 8-bit RGBA.
bool ReadHeader(png_structp png, png_infop info, PngHeader* header) {
    // Errors while reading the header come back here as false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->colorType = png_get_color_type(png, info);
    header->hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Checked before the transforms are set and before any pixel memory is allocated.
    if (!WithinLimits(header->width, header->height)) return false;

    png_set_expand(png); // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    // Scales 16-bit samples down to 8 bits.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque 0xFF fourth byte to layouts that have no alpha.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image run all interlace passes, so every row ends up complete.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Confirms that the transforms produced 8-bit RGBA. For example, 10 pixels wide must give 40
    // bytes per row.
    return png_get_rowbytes(png, info) == size_t(header->width) * 4;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    // Re-armed here because ReadHeader's frame is gone.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

bool WritePng(png_structp png, png_infop info, std::FILE* file, const PixelView& view) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(view.width), png_uint_32(view.height), 8,
                 view.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Set after png_write_info. Without alpha, each 4-byte pixel loses its last byte on output.
    if (!view.hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER); // drops our fourth byte
    for (int y = 0; y < view.height; ++y) png_write_row(png, view.Row(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(const uint8_t* data, size_t size, Picture& out) {
    // The eight-byte signature is checked before any libpng state is created.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    // This may fail; the reads are then skipped and ok stays false.
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    PngHeader header{};
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &reader, ReadFromMemory);
        ok = ReadHeader(png, info, &header) && out.Allocate(header.width, header.height);
    }
    if (ok) {
        // The row table is built here, outside ReadRows, so no jump can skip the vector's
        // destructor. Each entry points at one picture row.
        std::vector<png_bytep> rows(out.height);
        for (int y = 0; y < out.height; ++y) rows[y] = out.Row(y);
        ok = ReadRows(png, rows.data());
    }
    // Frees the libpng state on every path; a null info is passed as no info.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return false;

    // The colour type reports the source layout, while the pixels are RGBA in every case. A
    // palette with a tRNS chunk counts as Alpha; a plain palette counts as Palette.
    const bool alpha = header.hasTransparency || (header.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (alpha) {
        out.colorType = ColorTypeAlpha;
        out.bpp = 32;
    } else if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
        out.colorType = ColorTypePalette;
        out.bpp = 8;
    } else if (header.colorType == PNG_COLOR_TYPE_GRAY) {
        out.colorType = ColorTypeGrey;
        out.bpp = 8;
    } else {
        out.colorType = ColorTypeRgb;
        out.bpp = 24;
    }
    return true;
}

bool EncodePng(std::FILE* file, const PixelView& view) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // WritePng runs only when the info struct exists.
    const bool ok = info && WritePng(png, info, file, view);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}

} // namespace imagekit::detail
