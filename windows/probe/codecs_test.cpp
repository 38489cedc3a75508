// The cross-built GoogleTest, libjpeg-turbo and OpenJPEG, run as a Windows test program through
// ctest (which starts it with Wine): the way the unit tests will run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>

namespace {

const int kWidth = 16;
const int kHeight = 8;

// Builds a kWidth by kHeight RGB picture whose red rises along x and green along y, so that every
// pixel differs from its neighbours; at most x is 15 and y is 7, giving red 240 and green 224, so
// neither wraps past 255.
std::vector<unsigned char> Gradient() {
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &rgb[(y * kWidth + x) * 3];
            p[0] = static_cast<unsigned char>(x * 16);
            p[1] = static_cast<unsigned char>(y * 32);
            p[2] = 128;
        }
    return rgb;
}

TEST(CrossBuiltCodecs, JpegEncodesAndDecodesInMemory) {
    const std::vector<unsigned char> pixels = Gradient();

    // Both encoder and decoder use jpeg_std_error, whose default error exit ends the process, so a
    // libjpeg error stops the whole program instead of failing this one test.
    jpeg_compress_struct out{};
    jpeg_error_mgr outErrors{};
    out.err = jpeg_std_error(&outErrors);
    jpeg_create_compress(&out);
    unsigned char* file = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer while file is null and reports its length through
    // size; the buffer stays ours and is freed only after decoding.
    jpeg_mem_dest(&out, &file, &size);
    out.image_width = kWidth;
    out.image_height = kHeight;
    out.input_components = 3;
    out.in_color_space = JCS_RGB;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, 100, TRUE);
    // No chroma subsampling: at quality 100 every quantiser is 1, so only the colour conversion
    // and the transform's rounding remain.
    for (int c = 0; c < out.num_components; ++c) out.comp_info[c].h_samp_factor = out.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        // Each call writes one row, which starts next_scanline rows of kWidth * 3 bytes into the
        // picture.
        JSAMPROW row = const_cast<unsigned char*>(&pixels[out.next_scanline * kWidth * 3]);
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    ASSERT_GT(size, 0u);

    jpeg_decompress_struct in{};
    jpeg_error_mgr inErrors{};
    in.err = jpeg_std_error(&inErrors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, file, size);
    // Passing TRUE makes the call insist on an image; a stream holding only tables would fail this
    // check.
    ASSERT_EQ(jpeg_read_header(&in, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&in);
    ASSERT_EQ(in.output_width, unsigned(kWidth));
    ASSERT_EQ(in.output_height, unsigned(kHeight));
    std::vector<unsigned char> back(pixels.size());
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = &back[in.output_scanline * kWidth * 3];
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    std::free(file);

    int worst = 0;
    // Compares every channel of every pixel; the worst difference may be up to 2, enough for the
    // colour conversion and the transform's rounding at quality 100.
    for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(pixels[i] - back[i]));
    EXPECT_LE(worst, 2);
}

TEST(CrossBuiltCodecs, OpenJpegRejectsAStreamThatIsNoCodestream) {
    // The codec has to report exactly this version string, or the test fails before it tries to
    // decode.
    EXPECT_STREQ(opj_version(), "2.5.0");

    // A stream over 16 bytes of zeros: the decoder must fail to read a header, not crash.
    struct Memory {
        unsigned char bytes[16] = {};
        OPJ_SIZE_T position = 0;
    } memory;
    opj_stream_t* stream = opj_stream_create(sizeof memory.bytes, OPJ_TRUE);
    ASSERT_NE(stream, nullptr);
    // No free function is given because the memory lives on this test's stack.
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, sizeof memory.bytes);
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T bytes, void* data) -> OPJ_SIZE_T {
        auto* m = static_cast<Memory*>(data);
        OPJ_SIZE_T left = sizeof m->bytes - m->position;
        // Returning the all-ones value is how OpenJPEG's read callbacks signal the end of the
        // stream; after 16 bytes every further read gets it.
        if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
        OPJ_SIZE_T n = bytes < left ? bytes : left;
        std::memcpy(buffer, m->bytes + m->position, n);
        m->position += n;
        return n;
    });
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    ASSERT_NE(codec, nullptr);
    // An empty handler keeps the decoder's complaint about the zero bytes out of the test's
    // output.
    opj_set_error_handler(codec, [](const char*, void*) {}, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    ASSERT_TRUE(opj_setup_decoder(codec, &parameters));
    opj_image_t* image = nullptr;
    // Sixteen zero bytes do not begin a J2K codestream, so reading the header has to fail and
    // return false.
    EXPECT_FALSE(opj_read_header(stream, codec, &image));
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
}

}  // namespace
