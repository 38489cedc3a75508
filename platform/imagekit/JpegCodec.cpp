// JPEG through libjpeg-turbo. Its fatal errors longjmp back to us instead of exiting, so the
// functions that run under a setjmp hold plain data only.
#include "platform/imagekit/Codec.h"
#include "platform/imagekit/Image.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace imagekit::detail {

namespace {

// Keeps libjpeg's error manager as the first member, so the err pointer the library hands back
// (which points at base) can be cast to the whole struct to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg calls this on a fatal error. It jumps to the setjmp armed last by the phase now running,
// and that setjmp then returns 1.
void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {} // warnings (corrupt data, premature end) stay silent
// Drops the text that libjpeg would otherwise print for any message.
void OnOutput(j_common_ptr) {}

// Runs after jpeg_std_error has filled in the defaults and replaces the exit and print hooks, so
// fatal errors jump and nothing is printed.
void InstallErrorManager(ErrorManager* errors) {
    jpeg_std_error(&errors->base);
    errors->base.error_exit = OnError;
    errors->base.emit_message = OnMessage;
    errors->base.output_message = OnOutput;
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    // Set once jpeg_create_decompress has run, and DecodeJpeg destroys the struct only then. The
    // struct is zero-initialised, so this stays false if creation never happens.
    bool created;
};

bool StartDecoding(Decoder* d, const uint8_t* data, size_t size) {
    // Any libjpeg failure in this function lands here and gives false. The buffer is armed before
    // the first library call.
    if (setjmp(d->errors.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    // The size in the header is checked against the limits before decompression starts allocating.
    if (!WithinLimits(d->cinfo.image_width, d->cinfo.image_height)) return false;
    // Grey stays one byte per pixel and CMYK or YCCK come out as four-byte CMYK; ReadLines widens
    // both. libjpeg converts every other space straight to RGBA.
    switch (d->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: d->cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: d->cinfo.out_color_space = JCS_CMYK; break;
    default: d->cinfo.out_color_space = JCS_EXT_RGBA; break;
    }
    jpeg_start_decompress(&d->cinfo);
    // Confirms the bytes per pixel that ReadLines relies on: 1 for grey, 4 otherwise.
    return d->cinfo.output_components == (d->cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 4);
}

// Each row is decoded straight into the picture and widened in place to RGBA.
bool ReadLines(Decoder* d, Picture* out) {
    // Re-arms the jump buffer, because the one set in StartDecoding belongs to a frame that has
    // already returned.
    if (setjmp(d->errors.jump)) return false;
    const bool grey = d->cinfo.out_color_space == JCS_GRAYSCALE;
    const bool cmyk = d->cinfo.out_color_space == JCS_CMYK;
    // Adobe writers store CMYK inverted (0 means full ink).
    const bool inverted = d->cinfo.saw_Adobe_marker;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        // The scanline is decoded into the picture's row. For RGBA output that row is already
        // final; grey and CMYK rows are rewritten below.
        uint8_t* row = out->Row(int(d->cinfo.output_scanline));
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
        if (grey) {
            // Walks right to left so each grey byte is read before its slot is overwritten. Pixel
            // x writes bytes 4x to 4x+3, all at or after x.
            for (int x = out->width - 1; x >= 0; --x) {
                const uint8_t v = row[x];
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
                row[x * 4 + 3] = 255;
            }
        } else if (cmyk) {
            for (int x = 0; x < out->width; ++x) {
                uint8_t* p = row + x * 4;
                unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                // Brings non-Adobe data into the inverted form, where 255 means no ink, so the
                // product below gives the colour channel directly.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // Scales each channel by k with rounding. For example, c 255 and k 128 give (32640
                // + 127) / 255 = 128.
                p[0] = uint8_t((c * k + 127) / 255);
                p[1] = uint8_t((m * k + 127) / 255);
                p[2] = uint8_t((y * k + 127) / 255);
                p[3] = 255;
            }
        }
    }
    return true;
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    bool created;
};

bool WriteJpeg(Encoder* e, std::FILE* file, const PixelView* view, int quality) {
    // As in StartDecoding, a libjpeg error while writing comes back here and gives false.
    if (setjmp(e->errors.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    jpeg_stdio_dest(&e->cinfo, file);
    e->cinfo.image_width = JDIMENSION(view->width);
    e->cinfo.image_height = JDIMENSION(view->height);
    e->cinfo.input_components = 4;
    e->cinfo.in_color_space = JCS_EXT_RGBX; // our RGBA rows as they are; alpha is dropped
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the cast on the view's row.
        JSAMPROW row = const_cast<JSAMPROW>(view->Row(int(e->cinfo.next_scanline)));
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out) {
    Decoder decoder{};
    InstallErrorManager(&decoder.errors);
    // The error manager is attached before the decompressor is created, because creation can
    // already report errors through it.
    decoder.cinfo.err = &decoder.errors.base;
    // Allocate uses the output size, which is known only after jpeg_start_decompress, and runs
    // only if the header stage succeeded.
    bool ok = StartDecoding(&decoder, data, size) &&
              out.Allocate(decoder.cinfo.output_width, decoder.cinfo.output_height);
    if (ok && !ReadLines(&decoder, &out)) {
        // A stream that breaks off after some rows still gives those rows, as libjpeg's tools do.
        ok = decoder.cinfo.output_scanline > 0;
    }
    // Runs on both success and failure; it is skipped only when creation never happened.
    if (decoder.created) jpeg_destroy_decompress(&decoder.cinfo);
    if (!ok) return false;
    const bool grey = decoder.cinfo.out_color_space == JCS_GRAYSCALE;
    // CMYK input is also reported as Rgb, since its pixels are now RGBA with opaque alpha.
    out.colorType = grey ? ColorTypeGrey : ColorTypeRgb;
    out.bpp = grey ? 8 : 24;
    return true;
}

bool EncodeJpeg(std::FILE* file, const PixelView& view, int quality) {
    Encoder encoder{};
    InstallErrorManager(&encoder.errors);
    encoder.cinfo.err = &encoder.errors.base;
    const bool ok = WriteJpeg(&encoder, file, &view, quality);
    if (encoder.created) jpeg_destroy_compress(&encoder.cinfo);
    return ok;
}

} // namespace imagekit::detail
