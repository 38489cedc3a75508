// The image kit's own behaviour: row order, palettes, encoders read back, the size bound, and
// failures. Small files are built here byte by byte so that every expected value is known.
#include <gtest/gtest.h>

#include "platform/imagekit/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

// Largest single request to operator new while tracking is on: shows whether a decoder allocated
// a claimed picture before refusing it. Every form is replaced, so that new and delete stay paired
// under AddressSanitizer. GCC cannot see that the replaced new and delete pair malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
bool g_trackAllocations = false;
size_t g_largestAllocation = 0;

void* Allocate(size_t size) {
    if (g_trackAllocations) g_largestAllocation = std::max(g_largestAllocation, size);
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A BMP with a 40-byte header; `pixels` and `palette` (blue, green, red, 0) as stored.
Bytes MakeBmp(int32_t width, int32_t height, unsigned bpp, uint32_t compression, const Bytes& palette,
              const Bytes& pixels) {
    Bytes b{'B', 'M'};
    Put32(b, uint32_t(54 + palette.size() + pixels.size()));
    Put32(b, 0);
    Put32(b, uint32_t(54 + palette.size()));
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, compression);
    Put32(b, uint32_t(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, uint32_t(palette.size() / 4));
    Put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A TGA; descriptor holds the attribute bits and the origin bits.
Bytes MakeTga(unsigned imageType, unsigned width, unsigned height, unsigned bpp, unsigned descriptor,
              const Bytes& data, unsigned mapFirst = 0, unsigned mapLength = 0, unsigned mapBits = 0) {
    Bytes b{0, uint8_t(mapLength ? 1 : 0), uint8_t(imageType)};
    Put16(b, mapFirst);
    Put16(b, mapLength);
    b.push_back(uint8_t(mapBits));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    b.push_back(uint8_t(bpp));
    b.push_back(uint8_t(descriptor));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutPngChunk(Bytes& b, const char* type, const Bytes& data) {
    const uint32_t n = uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(n >> s));
    const size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    const uint32_t crc = Crc32(b.data() + start, b.size() - start);
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(crc >> s));
}

// A PNG header for an 8-bit RGBA picture, followed by an empty IDAT.
Bytes MakePngHeader(uint32_t width, uint32_t height) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutPngChunk(b, "IHDR", ihdr);
    PutPngChunk(b, "IDAT", {});
    return b;
}

imagekit::Image Decode(const Bytes& bytes, int format) { return imagekit::Image(bytes.data(), bytes.size(), format); }

void ExpectColor(const imagekit::Image& image, int x, int y, int red, int green, int blue) {
    const imagekit::PixelColor c = image.GetPixelColor(x, y, false);
    EXPECT_EQ(c.red, red) << "at " << x << "," << y;
    EXPECT_EQ(c.green, green) << "at " << x << "," << y;
    EXPECT_EQ(c.blue, blue) << "at " << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// Row order: y = 0 is the bottom row, whatever order the file stores its rows in.

struct OrientationCase {
    const char* name;
    Bytes file;
    int format;
};

TEST(ImageKit, RowZeroIsTheBottomRowForEveryStoredOrder) {
    // Two rows of one pixel: blue at the bottom, red at the top.
    const Bytes bottomUp = {255, 0, 0, 0, 0, 0, 255, 0}; // BMP rows padded to four bytes
    const Bytes topDown = {0, 0, 255, 0, 255, 0, 0, 0};
    const std::vector<OrientationCase> cases = {
        {"BMP bottom-up", MakeBmp(1, 2, 24, 0, {}, bottomUp), imagekit::FormatBmp},
        {"BMP top-down", MakeBmp(1, -2, 24, 0, {}, topDown), imagekit::FormatBmp},
        {"TGA bottom-left origin", MakeTga(2, 1, 2, 24, 0x00, {255, 0, 0, 0, 0, 255}), imagekit::FormatTga},
        {"TGA top-left origin", MakeTga(2, 1, 2, 24, 0x20, {0, 0, 255, 255, 0, 0}), imagekit::FormatTga},
    };
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const imagekit::Image image = Decode(c.file, c.format);
        ASSERT_EQ(image.GetWidth(), 1);
        ASSERT_EQ(image.GetHeight(), 2);
        ExpectColor(image, 0, 0, 0, 0, 255);
        ExpectColor(image, 0, 1, 255, 0, 0);
    }
}

TEST(ImageKit, CreateFromArrayTakesTheBottomRowFirstUnlessFlipped) {
    // Blue, green, red, alpha; the first row holds (1, 2, 3, 4) and (5, 6, 7, 8).
    const uint8_t pixels[] = {3, 2, 1, 4, 7, 6, 5, 8, 30, 20, 10, 40, 70, 60, 50, 80};
    imagekit::Image image;
    ASSERT_TRUE(image.CreateFromArray(pixels, 2, 2, 32, 8, false));
    EXPECT_EQ(image.GetBpp(), 32);
    EXPECT_EQ(image.GetColorType(), imagekit::ColorTypeAlpha);
    imagekit::PixelColor c = image.GetPixelColor(1, 0, true);
    EXPECT_EQ(c.red, 5);
    EXPECT_EQ(c.green, 6);
    EXPECT_EQ(c.blue, 7);
    EXPECT_EQ(c.alpha, 8);
    EXPECT_EQ(image.GetPixelColor(1, 0, false).alpha, 0); // alpha only when asked for
    EXPECT_EQ(image.GetPixelColor(0, 1, true).red, 10);

    ASSERT_TRUE(image.CreateFromArray(pixels, 2, 2, 32, 8, true));
    EXPECT_EQ(image.GetPixelColor(0, 1, true).red, 1);
    EXPECT_EQ(image.GetPixelColor(0, 0, true).red, 10);

    // Outside the picture every byte is 0.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {-100000, 5}}) {
        c = image.GetPixelColor(x, y, true);
        EXPECT_EQ(c.red | c.green | c.blue | c.alpha, 0) << x << "," << y;
    }

    EXPECT_FALSE(image.CreateFromArray(nullptr, 2, 2, 32, 8, false));
    EXPECT_FALSE(image.CreateFromArray(pixels, 0, 2, 32, 8, false));
    EXPECT_FALSE(image.CreateFromArray(pixels, 2, 2, 32, 4, false)); // rows shorter than the pixels
}

// ---------------------------------------------------------------------------------------------
// Palettes: pictures answer with the palette's colours, not the indices.

TEST(ImageKit, PaletteImagesAnswerWithPaletteColours) {
    Bytes palette(16 * 4, 0);
    const uint8_t entry3[] = {30, 20, 10, 0}, entry5[] = {50, 100, 200, 0}; // blue, green, red, 0
    std::copy(entry3, entry3 + 4, palette.begin() + 3 * 4);
    std::copy(entry5, entry5 + 4, palette.begin() + 5 * 4);
    const imagekit::Image bmp = Decode(MakeBmp(2, 1, 4, 0, palette, {0x35, 0, 0, 0}), imagekit::FormatBmp);
    ASSERT_EQ(bmp.GetWidth(), 2);
    EXPECT_EQ(bmp.GetColorType(), imagekit::ColorTypePalette);
    EXPECT_EQ(bmp.GetBpp(), 8);
    ExpectColor(bmp, 0, 0, 10, 20, 30);
    ExpectColor(bmp, 1, 0, 200, 100, 50);

    // A TGA colour map whose first entry is index 2; index 9 lies outside it.
    const Bytes map = {30, 20, 10, 50, 100, 200}; // two 24-bit entries, blue first
    Bytes data = map;
    data.insert(data.end(), {3, 2, 9});
    const imagekit::Image tga = Decode(MakeTga(1, 3, 1, 8, 0, data, 2, 2, 24), imagekit::FormatTga);
    ASSERT_EQ(tga.GetWidth(), 3);
    ExpectColor(tga, 0, 0, 200, 100, 50);
    ExpectColor(tga, 1, 0, 10, 20, 30);
    ExpectColor(tga, 2, 0, 0, 0, 0);
}

TEST(ImageKit, Jpeg2000PaletteFilesGiveColoursNotIndices) {
    for (const char* name : {"jpeg2000/openjpeg-data/conformance/file9.jp2",
                             "jpeg2000/openjpeg-data/nonregression/issue412.jp2"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(QUORREL_TESTDATA_DIR) + "/" + name, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const imagekit::Image image = Decode(bytes, imagekit::FormatJpeg2000);
        ASSERT_GT(image.GetWidth(), 0);
        EXPECT_NE(image.GetColorType(), imagekit::ColorTypeGrey);
        // Indices would read as grey; palette colours do not.
        int coloured = 0;
        for (int y = 0; y < image.GetHeight(); y += 7)
            for (int x = 0; x < image.GetWidth(); x += 7) {
                const imagekit::PixelColor c = image.GetPixelColor(x, y, false);
                coloured += c.red != c.green || c.green != c.blue;
            }
        EXPECT_GT(coloured, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Channels shorter or longer than 8 bits come to a byte by rounding, in every decoder.

Bytes ReadTestFile(const char* name) {
    std::ifstream in(std::string(QUORREL_TESTDATA_DIR) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Rounded(int value, int maximum) { return int(std::lround(value * 255.0 / maximum)); }

TEST(ImageKit, FiveBitChannelsWidenAlikeInBmpAndTga) {
    // One row of 32 pixels 5-5-5, pixel v holding v in all three channels; BMP and TGA store
    // these 16-bit values alike.
    Bytes pixels;
    for (unsigned v = 0; v < 32; ++v) Put16(pixels, (v << 10) | (v << 5) | v);
    const imagekit::Image bmp = Decode(MakeBmp(32, 1, 16, 0, {}, pixels), imagekit::FormatBmp);
    const imagekit::Image tga = Decode(MakeTga(2, 32, 1, 16, 0, pixels), imagekit::FormatTga);
    for (const imagekit::Image* image : {&bmp, &tga}) {
        ASSERT_EQ(image->GetWidth(), 32);
        for (int v = 0; v < 32; ++v) ExpectColor(*image, v, 0, Rounded(v, 31), Rounded(v, 31), Rounded(v, 31));
    }
}

// Lossless one-row grey codestreams of four samples, made with OpenJPEG: 16-bit 0, 200, 32768,
// 65535 and 12-bit 0, 9, 2048, 4095.
const Bytes kJ2kGrey16 = {
    0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x01, 0x01, 0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x04, 0x04, 0x00, 0x01, 0xFF, 0x5C, 0x00, 0x04, 0x40, 0x80, 0xFF, 0x90, 0x00,
    0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x01, 0xFF, 0x93, 0xDF, 0xF8, 0x90, 0x40, 0x06, 0x6A,
    0x2F, 0x09, 0xAD, 0x91, 0xF5, 0x85, 0xFF, 0xD9};
const Bytes kJ2kGrey12 = {
    0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0B, 0x01, 0x01, 0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x04, 0x04, 0x00, 0x01, 0xFF, 0x5C, 0x00, 0x04, 0x40, 0x60, 0xFF, 0x90, 0x00,
    0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x00, 0x01, 0xFF, 0x93, 0xDF, 0xE0, 0x18, 0x06, 0x6A, 0x2F,
    0x09, 0xAD, 0x5A, 0xFF, 0xD9};

TEST(ImageKit, LongJpeg2000SamplesNarrowByRounding) {
    struct Case {
        const char* name;
        const Bytes& file;
        int maximum;
        int samples[4];
    };
    const Case cases[] = {
        {"16-bit", kJ2kGrey16, 65535, {0, 200, 32768, 65535}},
        {"12-bit", kJ2kGrey12, 4095, {0, 9, 2048, 4095}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const imagekit::Image image = Decode(c.file, imagekit::FormatJpeg2000);
        ASSERT_EQ(image.GetWidth(), 4);
        for (int x = 0; x < 4; ++x) {
            const int grey = Rounded(c.samples[x], c.maximum);
            ExpectColor(image, x, 0, grey, grey, grey);
        }
    }
}

TEST(ImageKit, CutShortJpeg2000FilesGiveWhatTheyHold) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"jpeg2000/openjpeg-data/conformance/p0_01.j2k", 128, 128},
        {"jpeg2000/openjpeg-data/conformance/file4.jp2", 768, 512},
    };
    for (const Case& c : cases) {
        const Bytes whole = ReadTestFile(c.name);
        ASSERT_GT(whole.size(), 1000u) << c.name;
        const imagekit::Image full = Decode(whole, imagekit::FormatJpeg2000);
        for (size_t cut : {size_t(1), whole.size() / 4, whole.size() / 2}) {
            SCOPED_TRACE(std::string(c.name) + " less " + std::to_string(cut) + " bytes");
            const Bytes part(whole.begin(), whole.end() - long(cut));
            const imagekit::Image image = Decode(part, imagekit::FormatJpeg2000);
            ASSERT_EQ(image.GetWidth(), c.width);
            ASSERT_EQ(image.GetHeight(), c.height);
            if (cut == 1) { // only the end marker is missing: every pixel is there
                for (int y = 0; y < c.height; y += 7)
                    for (int x = 0; x < c.width; x += 7)
                        ASSERT_EQ(image.GetPixelColor(x, y, false).red, full.GetPixelColor(x, y, false).red);
            }
        }
    }
    // A file cut inside its header is still refused.
    const Bytes header(kJ2kGrey16.begin(), kJ2kGrey16.begin() + 40);
    EXPECT_EQ(Decode(header, imagekit::FormatJpeg2000).GetWidth(), 0);
}

// ---------------------------------------------------------------------------------------------
// Alpha as the headers say.

TEST(ImageKit, AlphaOnlyWhereTheHeaderSaysSo) {
    // BI_RGB 32-bit: the fourth byte is padding, not alpha.
    const imagekit::Image padded = Decode(MakeBmp(1, 1, 32, 0, {}, {1, 2, 3, 77}), imagekit::FormatBmp);
    ASSERT_EQ(padded.GetWidth(), 1);
    EXPECT_NE(padded.GetColorType(), imagekit::ColorTypeAlpha);
    EXPECT_NE(padded.GetBpp(), 32);
    EXPECT_EQ(padded.GetPixelColor(0, 0, true).alpha, 0);
    ExpectColor(padded, 0, 0, 3, 2, 1);

    // TGA 32-bit with 8 attribute bits: alpha; with none: opaque colour.
    const imagekit::Image withAlpha = Decode(MakeTga(2, 1, 1, 32, 8, {1, 2, 3, 77}), imagekit::FormatTga);
    EXPECT_EQ(withAlpha.GetColorType(), imagekit::ColorTypeAlpha);
    EXPECT_EQ(withAlpha.GetPixelColor(0, 0, true).alpha, 77);
    const imagekit::Image noAttribute = Decode(MakeTga(2, 1, 1, 32, 0, {1, 2, 3, 77}), imagekit::FormatTga);
    EXPECT_NE(noAttribute.GetColorType(), imagekit::ColorTypeAlpha);

    // TGA 16-bit: the top bit is alpha only when the descriptor counts an attribute bit.
    const imagekit::Image bit = Decode(MakeTga(2, 2, 1, 16, 1, {0x1F, 0x00, 0x1F, 0x80}), imagekit::FormatTga);
    ASSERT_EQ(bit.GetColorType(), imagekit::ColorTypeAlpha);
    EXPECT_EQ(bit.GetPixelColor(0, 0, true).alpha, 0);
    EXPECT_EQ(bit.GetPixelColor(1, 0, true).alpha, 255);
    ExpectColor(bit, 0, 0, 0, 0, 255);
}

// ---------------------------------------------------------------------------------------------
// Encoders: what Save writes decodes back to the same picture.

struct RoundTripCase {
    int format;
    bool alpha;
    const char* name;
};

class ImageKitRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ImageKitRoundTrip, SavedFileDecodesToTheSamePixels) {
    const RoundTripCase& c = GetParam();
    // An odd width exercises row padding; a smooth picture keeps JPEG's error small.
    const int width = 37, height = 23;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(40 + x * 4);       // blue
            p[1] = uint8_t(30 + y * 8);       // green
            p[2] = uint8_t(200 - x * 2 - y);  // red
            p[3] = uint8_t((x * 7 + y * 13) % 256);
        }
    imagekit::Image source;
    if (c.alpha) {
        ASSERT_TRUE(source.CreateFromArray(pixels.data(), width, height, 32, width * 4, false));
    } else {
        // The same picture given as 24-bit rows.
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
        ASSERT_TRUE(source.CreateFromArray(rgb.data(), width, height, 24, width * 3, false));
    }

    const std::string path = ::testing::TempDir() + "imagekit_roundtrip_" + c.name;
    ASSERT_TRUE(source.Save(path.c_str(), c.format));
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    const imagekit::Image decoded = Decode(bytes, c.format);
    ASSERT_EQ(decoded.GetWidth(), width);
    ASSERT_EQ(decoded.GetHeight(), height);

    const bool lossy = c.format == imagekit::FormatJpeg;
    const bool keepsAlpha = c.alpha && !lossy;
    EXPECT_EQ(decoded.GetColorType() == imagekit::ColorTypeAlpha, keepsAlpha);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const imagekit::PixelColor a = source.GetPixelColor(x, y, true);
            const imagekit::PixelColor b = decoded.GetPixelColor(x, y, true);
            const int diff = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            worst = std::max(worst, diff);
            total += diff;
            if (keepsAlpha) {
                EXPECT_EQ(a.alpha, b.alpha) << x << "," << y;
            }
        }
    if (lossy) {
        // Quality 90 with chroma subsampling on a smooth picture.
        EXPECT_LE(worst, 12);
        EXPECT_LE(total / (width * height), 3.0);
    } else {
        EXPECT_EQ(worst, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageKitRoundTrip,
                         ::testing::Values(RoundTripCase{imagekit::FormatBmp, false, "bmp24"},
                                           RoundTripCase{imagekit::FormatBmp, true, "bmp32"},
                                           RoundTripCase{imagekit::FormatJpeg, false, "jpeg"},
                                           RoundTripCase{imagekit::FormatJpeg, true, "jpeg_from_alpha"},
                                           RoundTripCase{imagekit::FormatTga, false, "tga24"},
                                           RoundTripCase{imagekit::FormatTga, true, "tga32"},
                                           RoundTripCase{imagekit::FormatPng, false, "png_rgb"},
                                           RoundTripCase{imagekit::FormatPng, true, "png_rgba"}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(ImageKit, SaveFailsWithoutAPictureAFormatOrAFile) {
    const std::string path = ::testing::TempDir() + "imagekit_save_failure.png";
    imagekit::Image empty;
    EXPECT_FALSE(empty.Save(path.c_str(), imagekit::FormatPng));

    const uint8_t pixel[] = {1, 2, 3, 255};
    imagekit::Image image;
    ASSERT_TRUE(image.CreateFromArray(pixel, 1, 1, 32, 4, false));
    EXPECT_FALSE(image.Save(path.c_str(), imagekit::FormatJpeg2000)); // decoded, never written
    EXPECT_FALSE(image.Save(path.c_str(), 0));
    EXPECT_FALSE(image.Save("/nonexistent-folder/picture.png", imagekit::FormatPng));
    EXPECT_FALSE(image.Save(nullptr, imagekit::FormatPng));
    std::ifstream left(path);
    EXPECT_FALSE(left.good()); // nothing was written
}

// ---------------------------------------------------------------------------------------------
// The size bound and damaged headers.

struct SizeCase {
    const char* name;
    Bytes file;
    int format;
    bool decodes;
};

// The start of a one-component JPEG 2000 codestream: SOC and SIZ, square tiles, nothing after.
Bytes MakeJ2kHeader(uint32_t width, uint32_t height, uint32_t tile) {
    Bytes b = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00};
    for (uint32_t v : {width, height, 0u, 0u, tile, tile, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(v >> shift));
    for (uint8_t v : {0, 1, 7, 1, 1}) // one component: 8 bits, no subsampling
        b.push_back(v);
    return b;
}

TEST(ImageKit, OversizedPicturesAreRefusedBeforeAllocating) {
    // RLE8 that ends at once: legal for any size, so only the bound refuses it.
    const Bytes endOfBitmap = {0, 1};
    const std::vector<SizeCase> cases = {
        {"BMP RLE8 over the bound", MakeBmp(16385, 16384, 8, 1, Bytes(1024, 0), endOfBitmap), imagekit::FormatBmp,
         false},
        {"BMP raw claiming more rows than its bytes", MakeBmp(10000, 10000, 32, 0, {}, Bytes(64, 0)),
         imagekit::FormatBmp, false},
        {"TGA raw claiming more than its bytes", MakeTga(2, 65535, 65535, 32, 8, Bytes(64, 0)), imagekit::FormatTga,
         false},
        {"TGA RLE claiming more than its packets can hold", MakeTga(10, 4000, 4000, 24, 0, {0xFF, 1, 2, 3}),
         imagekit::FormatTga, false},
        {"PNG over the bound", MakePngHeader(16385, 16384), imagekit::FormatPng, false},
        // Few pixels, but one side longer than any texture: a tall sliver is refused as well.
        {"BMP RLE8 taller than the bound", MakeBmp(127, 1048640, 8, 1, Bytes(1024, 0), endOfBitmap),
         imagekit::FormatBmp, false},
        {"PNG wider than the bound", MakePngHeader(16385, 1), imagekit::FormatPng, false},
        {"JPEG 2000 wider than the bound", MakeJ2kHeader(117444608, 4096, 4096), imagekit::FormatJpeg2000, false},
        {"JPEG 2000 with a tile grid of a million", MakeJ2kHeader(16384, 16384, 16), imagekit::FormatJpeg2000,
         false},
        // Within the bound the picture is allocated: the tracking sees real allocations.
        {"BMP RLE8 within the bound", MakeBmp(2048, 2048, 8, 1, Bytes(1024, 0), endOfBitmap), imagekit::FormatBmp,
         true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_largestAllocation = 0;
        g_trackAllocations = true;
        const imagekit::Image image = Decode(c.file, c.format);
        g_trackAllocations = false;
        if (c.decodes) {
            EXPECT_EQ(image.GetWidth(), 2048);
            EXPECT_GE(g_largestAllocation, size_t(2048) * 2048 * 4);
        } else {
            EXPECT_EQ(image.GetWidth(), 0);
            EXPECT_EQ(image.GetHeight(), 0);
            EXPECT_LT(g_largestAllocation, size_t(1) << 20);
        }
    }
}

TEST(ImageKit, DamagedOrForeignDataGivesAnEmptyImage) {
    const Bytes garbage(300, 0xAB);
    const Bytes png = MakePngHeader(4, 4); // header only: no image data
    const Bytes bmp = MakeBmp(4, 4, 24, 0, {}, Bytes(64, 0x11));
    for (int format = 0; format <= 6; ++format) {
        SCOPED_TRACE(format);
        EXPECT_EQ(Decode(garbage, format).GetWidth(), 0);
        EXPECT_EQ(Decode(png, format).GetWidth(), 0);
        EXPECT_EQ(imagekit::Image(nullptr, 100, format).GetHeight(), 0);
        // A good BMP is read only as BMP.
        EXPECT_EQ(Decode(bmp, format).GetWidth(), format == imagekit::FormatBmp ? 4 : 0);
    }
    // Every truncation of a good file is refused or kept at its size, never read past its end.
    for (size_t cut = 0; cut < bmp.size(); cut += 5) {
        const Bytes part(bmp.begin(), bmp.begin() + cut);
        const imagekit::Image image = Decode(part, imagekit::FormatBmp);
        EXPECT_TRUE(image.GetWidth() == 0 || image.GetWidth() == 4) << cut;
    }
}

} // namespace
