// Picture files and pixel arrays made into textures, read back from OpenGL and from the frame.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphic/KGraphicGL.h"
#include "engine/window/KWindow.h"
#include "platform/imagekit/Image.h"
#include "tests/gl/GLTestWindow.h"
#include "tests/unit/TempFolder.h"

namespace {

using W = GLTestWindow;

// CPU copy of level 0 of a 2D texture. At() indexes the bytes row by row with 4 bytes per texel;
// it does no bounds check, so x must be below width and y below height.
struct Texture {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes; // RGBA, rows from the top of the picture
    Rgba At(int x, int y) const {
        // For example, At(2, 1) in a 32-wide texture reads from byte (1 * 32 + 2) * 4 = 136.
        const uint8_t* p = bytes.data() + (size_t(y) * width + x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    }
};

// The picture's texture is the bound one right after it is built.
Texture BoundTexture() {
    Texture texture;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texture.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texture.height);
    texture.bytes.resize(size_t(texture.width) * texture.height * 4);
    // A pack alignment of 1 keeps the rows tightly packed, so glGetTexImage writes exactly the
    // width * height * 4 bytes reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.bytes.data());
    return texture;
}

// Reads a parameter of whichever texture is bound to GL_TEXTURE_2D, so it must be called right
// after the load or build that binds the picture's texture.
GLint BoundParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

using PixelAt = std::function<Rgba(int x, int y)>;

// Writes a picture through the image kit; pixel(x, y) counts rows from the top.
std::string WriteImage(TempFolder& folder, const std::string& name, int width, int height, int format,
                       bool alpha, const PixelAt& pixel) {
    int bytesPerPixel = alpha ? 4 : 3;
    std::vector<uint8_t> rows(size_t(width) * height * bytesPerPixel);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            Rgba c = pixel(x, y);
            // Row y from the top goes to row height - 1 - y, so the array holds the picture's
            // bottom row first. For height 3, y = 0 lands in row 2. Each pixel is stored as blue,
            // green, red, then alpha when asked.
            uint8_t* p = rows.data() + (size_t(height - 1 - y) * width + x) * bytesPerPixel;
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            if (alpha) p[3] = uint8_t(c.a);
        }
    imagekit::Image image;
    // The stride is one packed row, width * bytesPerPixel, with 24 or 32 bits per pixel to match
    // the loop above.
    EXPECT_TRUE(image.CreateFromArray(rows.data(), width, height, alpha ? 32 : 24, width * bytesPerPixel, false));
    std::string path = folder.Track(folder.Path(name));
    EXPECT_TRUE(image.Save(path.c_str(), format)) << path;
    return path;
}

// For x and y in 0..31, every channel stays within a byte. Gradient(31, 31) is {248, 248, 100,
// 38}, and alpha falls by 7 per column from 255.
Rgba Gradient(int x, int y) { return Rgba{x * 8, y * 8, 100, 255 - x * 7}; }

// Every test in this fixture starts with a fresh 32 x 32 PNG with alpha in png32, written by SetUp
// into a temporary folder.
class LoadTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Returns before touching the folder when the base fixture has skipped the test.
        if (IsSkipped()) return;
        ASSERT_TRUE(folder.Ok());
        png32 = WriteImage(folder, "sprite.png", 32, 32, imagekit::FormatPng, true, Gradient);
    }
    TempFolder folder;
    std::string png32;
};

// Each of the 1024 texels must match Gradient exactly, alpha included. A loaded file also gets
// nearest magnification and clamped wrap by default.
TEST_F(LoadTest, PngWithAlphaKeepsItsSizeAndAlphas) {
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
    EXPECT_EQ(picture.GetWidth(), 32);
    EXPECT_EQ(picture.GetHeight(), 32);
    Texture texture = BoundTexture();
    ASSERT_EQ(texture.width, 32);
    ASSERT_EQ(texture.height, 32);
    int wrong = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (!ColorNear(texture.At(x, y), Gradient(x, y), 0)) wrong++;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(BoundParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
}

// A 20 x 3 file is placed in a 32 x 4 texture. The texels outside the picture are transparent
// black, both to the right and below.
TEST_F(LoadTest, NonPowerOfTwoFileSitsInATransparentPowerOfTwoTexture) {
    std::string bmp = WriteImage(folder, "small.bmp", 20, 3, imagekit::FormatBmp, false,
                                 [](int x, int y) { return Rgba{x * 10, y * 50, 200, 255}; });
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture(bmp.c_str(), true, true, false, 0));
    EXPECT_EQ(picture.GetWidth(), 20);
    EXPECT_EQ(picture.GetHeight(), 3);
    Texture texture = BoundTexture();
    ASSERT_EQ(texture.width, 32);
    ASSERT_EQ(texture.height, 4);
    // Texel (19, 2) holds {19 * 10, 2 * 50, 200} = {190, 100, 200}.
    EXPECT_TRUE(ColorNear(texture.At(19, 2), Rgba{190, 100, 200, 255}, 0));
    EXPECT_TRUE(ColorNear(texture.At(20, 0), Rgba{0, 0, 0, 0}, 0));
    EXPECT_TRUE(ColorNear(texture.At(0, 3), Rgba{0, 0, 0, 0}, 0));
    EXPECT_TRUE(ColorNear(texture.At(31, 3), Rgba{0, 0, 0, 0}, 0));

    // The picture's own rectangle maps one to one onto the screen.
    picture.Blit(0, 0, 20, 3, 50, 60, false, false);
    W::ReadFrame();
    // Screen (50, 60) shows source (0, 0), and screen (69, 62) shows source (19, 2). The pixels
    // one step right of or below the rectangle stay black.
    EXPECT_TRUE(RgbNear(W::At(50, 60), Rgba{0, 0, 200, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(69, 62), Rgba{190, 100, 200, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(70, 62), Rgba{0, 0, 0, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(69, 63), Rgba{0, 0, 0, 0}, 0));
}

// Each side is rounded up to a power of two, with 4 as the smallest. For example, 33 x 10 becomes
// 64 x 16, 3 stays at 4, and 300 becomes 512.
TEST_F(LoadTest, EachTextureSideIsTheNextPowerOfTwoFromFour) {
    struct Case {
        int width, height, textureWidth, textureHeight;
    } cases[] = {{1, 1, 4, 4}, {4, 4, 4, 4}, {5, 2, 8, 4}, {33, 10, 64, 16}, {3, 40, 4, 64}, {300, 1, 512, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Every case writes over the same file name, so each load reads only the current case's
        // picture.
        std::string file = WriteImage(folder, "side.png", c.width, c.height, imagekit::FormatPng, false,
                                      [](int, int) { return Rgba{1, 2, 3, 255}; });
        KGraphicGL picture;
        ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, false, false, 0));
        Texture texture = BoundTexture();
        EXPECT_EQ(texture.width, c.textureWidth);
        EXPECT_EQ(texture.height, c.textureHeight);
    }
}

// The growth of the process's peak resident memory (VmHWM) from Start, which resets the peak.
class PeakMemory {
public:
    // Writing "5" to /proc/self/clear_refs resets the peak resident size (VmHWM) to the current
    // one, and the current resident size becomes the base. Start succeeds only when the write and
    // close worked, the base was read, and the peak now lies within 1 MiB of the base, which shows
    // the reset took effect.
    bool Start() {
        FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        if (!reset) return false;
        bool ok = std::fputs("5", reset) >= 0;
        // The file is closed even when the write failed, and a failed close also fails Start.
        ok = std::fclose(reset) == 0 && ok;
        base = Read("VmRSS:");
        return ok && base > 0 && Read("VmHWM:") <= base + (size_t(1) << 20);
    }
    // Returns 0 when the peak is not above the base, so the unsigned subtraction cannot wrap.
    size_t Growth() const {
        const size_t peak = Read("VmHWM:");
        return peak > base ? peak - base : 0;
    }

private:
    // Scans every line and keeps the last one that starts with field. atol skips the spaces after
    // the colon and stops at " kB", so "VmHWM:   12345 kB" gives 12345 * 1024 bytes. An unreadable
    // file or a missing field gives 0.
    static size_t Read(const char* field) {
        FILE* status = std::fopen("/proc/self/status", "r");
        if (!status) return 0;
        char line[256];
        size_t kb = 0;
        const size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, length) == 0) kb = size_t(std::atol(line + length));
        std::fclose(status);
        return kb * 1024;
    }
    size_t base = 0;
};

TEST_F(LoadTest, ALongStripCostsAboutItsOwnPixels) {
    // 16384 x 1: a square texture of its longer side would be 1 GiB.
    const int length = 16384;
    std::string strip = WriteImage(folder, "strip.png", length, 1, imagekit::FormatPng, false,
                                   [](int x, int) { return Rgba{x & 255, (x >> 8) & 255, 77, 255}; });
    // Waits for all queued GL work before the reset, and again after the load below, so the upload
    // is counted inside the measured span.
    glFinish();
    PeakMemory peak;
    ASSERT_TRUE(peak.Start()) << "the peak could not be reset";
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture(strip.c_str(), true, false, false, 0));
    glFinish();
    const size_t growth = peak.Growth();
    // Stores the measured growth in the test's recorded output, whether or not the check below
    // passes.
    RecordProperty("peak_growth_bytes", std::to_string(growth));
    // The strip's pixels take 16384 * 4 bytes = 64 KiB, and its 16384 x 4 texture takes 256 KiB,
    // both far under the 8 MiB limit.
    EXPECT_LT(growth, size_t(8) << 20) << "peak memory while loading a picture of 64 KiB of pixels";

    Texture texture = BoundTexture();
    EXPECT_EQ(texture.width, length);
    EXPECT_EQ(texture.height, 4);
    // Far along the strip a texel still lands on its own pixel.
    picture.Blit(15000, 0, 15800, 1, 0, 10, false, false);
    W::ReadFrame();
    int wrong = 0;
    for (int x = 0; x < 800; x++)
        wrong += !RgbNear(W::At(x, 10), Rgba{(15000 + x) & 255, ((15000 + x) >> 8) & 255, 77, 0}, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(LoadTest, FormatFollowsTheLastKnownExtensionInTheName) {
    // Reads the valid PNG's bytes so that each case can save them under another name.
    std::string pngBytes;
    {
        FILE* in = std::fopen(png32.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) pngBytes.append(chunk, n);
        std::fclose(in);
    }
    struct Case {
        const char* name;
        std::string content;
        bool loads;
    } cases[] = {
        {"Sprites.PNG", pngBytes, true},
        {"a.tga.png", pngBytes, true},
        {"b.png.tga", pngBytes, true}, // ".png" outranks ".tga" wherever it stands
        {"picture.gif", pngBytes, false},
        {"noextension", pngBytes, false},
        {"empty.png", "", false},
        {"damaged.png", "not a picture at all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = folder.Write(c.name, c.content);
        KGraphicGL picture;
        // Each case first fills the picture with the valid 32 x 32 PNG, so a failing load is seen
        // to empty a picture that held something.
        ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
        EXPECT_EQ(picture.LoadPicture(file.c_str(), true, true, false, 0), c.loads);
        // A failed load leaves the picture empty.
        EXPECT_EQ(picture.GetWidth(), c.loads ? 32 : 0);
        EXPECT_EQ(picture.GetHeight(), c.loads ? 32 : 0);
    }
    KGraphicGL picture;
    EXPECT_FALSE(picture.LoadPicture(folder.Path("missing.png").c_str(), true, true, false, 0));
    // Both a file that does not exist and a null name fail on a picture that holds nothing.
    EXPECT_FALSE(picture.LoadPicture(nullptr, true, true, false, 0));
}

// The left two columns of the 4 x 2 file are magenta, which is the key colour, and the right two
// are green.
TEST_F(LoadTest, ColourKeyClearsAlphaOnlyWhenAlphaIsKept) {
    std::string file = WriteImage(folder, "keyed.png", 4, 2, imagekit::FormatPng, false, [](int x, int) {
        return x < 2 ? Rgba{255, 0, 255, 255} : Rgba{0, 255, 0, 255};
    });
    struct Case {
        bool keepAlpha;
        Rgba keyedPixel;
    } cases[] = {{true, Rgba{0, 0, 255, 0}}, {false, Rgba{255, 0, 255, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keepAlpha " << c.keepAlpha);
        W::StartFrame(0, 0, 1);
        KGraphicGL picture;
        picture.SetColorKey(true, 255, 0, 255);
        ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, c.keepAlpha, false, 0));
        // With alpha kept, keyed texels keep their magenta colour but get alpha 0, so BlitAlpha
        // lets the blue from StartFrame show through. Without alpha kept, the magenta is drawn as
        // it is.
        if (c.keepAlpha) {
            EXPECT_TRUE(ColorNear(BoundTexture().At(0, 0), Rgba{255, 0, 255, 0}, 0));
        }
        picture.BlitAlpha(0, 0, 4, 2, 10, 10, false, false);
        W::ReadFrame();
        EXPECT_TRUE(RgbNear(W::At(10, 10), c.keyedPixel, 0));
        EXPECT_TRUE(RgbNear(W::At(12, 11), Rgba{0, 255, 0, 0}, 0));
    }
}

// Step 1 only decodes, but it already reports the 32 x 32 size. Step 2, given a null name, builds
// the texture from the pending decode. The result must match a load done in step 0 byte for byte.
TEST_F(LoadTest, DecodeThenBuildGivesTheSameTextureAsOneLoad) {
    KGraphicGL whole;
    ASSERT_TRUE(whole.LoadPicture(png32.c_str(), false, true, false, 0));
    Texture expected = BoundTexture();

    KGraphicGL stepped;
    ASSERT_TRUE(stepped.LoadPicture(png32.c_str(), false, true, false, 1));
    EXPECT_EQ(stepped.GetWidth(), 32);
    EXPECT_EQ(stepped.GetHeight(), 32);
    // Another picture loaded in between must not disturb the decoded pixels.
    KGraphicGL other;
    std::vector<uint32_t> pixels = CoordinatePixels(8);
    ASSERT_TRUE(other.MakePictureFromArray(pixels.data(), 8, 8, true));
    // No file name is needed here, because step 2 builds from the pixels decoded in step 1.
    ASSERT_TRUE(stepped.LoadPicture(nullptr, false, true, false, 2));
    Texture built = BoundTexture();
    EXPECT_EQ(built.width, expected.width);
    EXPECT_TRUE(built.bytes == expected.bytes);

    // Nothing is pending any more: a second build fails and keeps the texture.
    EXPECT_FALSE(stepped.LoadPicture(nullptr, false, true, false, 2));
    EXPECT_EQ(stepped.GetWidth(), 32);
    stepped.Blit(0, 0, 32, 32, 0, 0, false, false);
    W::ReadFrame();
    // Texel (31, 31) is Gradient(31, 31), whose colour is {248, 248, 100}.
    EXPECT_TRUE(RgbNear(W::At(31, 31), Rgba{248, 248, 100, 0}, 0));
}

// Step 2 with nothing decoded fails, and neither binds a texture nor gives a size. Any step other
// than 0, 1 or 2 also fails.
TEST_F(LoadTest, BuildWithoutDecodeOrAnUnknownStepFails) {
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    KGraphicGL picture;
    EXPECT_FALSE(picture.LoadPicture(png32.c_str(), true, true, false, 2));
    EXPECT_EQ(picture.GetWidth(), 0);
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, before) << "no texture made";

    EXPECT_FALSE(picture.LoadPicture(png32.c_str(), true, true, false, 3));
    EXPECT_FALSE(picture.LoadPicture(png32.c_str(), true, true, false, -1));
    EXPECT_EQ(picture.GetWidth(), 0);
}

// A smoothing setting made before a file load is not applied to the built texture, but a wrap
// setting is. Setting smoothing after the load changes the bound texture's minification filter to
// linear.
TEST_F(LoadTest, FilteringAndWrapOfBuiltTextures) {
    KGraphicGL picture;
    picture.SetTextureQuality(true);
    picture.SetTextureWrap(true);
    ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
    EXPECT_EQ(BoundParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST) << "smoothing is not remembered";
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_T), GL_REPEAT) << "wrap is remembered for files";
    picture.SetTextureQuality(true);
    EXPECT_EQ(BoundParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    std::vector<uint32_t> pixels = CoordinatePixels(8);
    ASSERT_TRUE(picture.MakePictureFromArray(pixels.data(), 8, 8, true));
    // A texture made from an array is clamped even though wrap was switched on above, until
    // EnableTextureRepeat switches it to repeat.
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_S), GL_CLAMP) << "arrays always clamp";
    picture.EnableTextureRepeat();
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);

    // Repeat shows the picture again beyond its right edge.
    picture.Blit(0, 0, 16, 8, 0, 0, false, false);
    W::ReadFrame();
    // By the values these tests check, CoordinatePixels gives texel (x, y) the colour {4x, 4y,
    // 200}. With the 8-wide picture repeated, screen x = 9 shows texel 1, so screen (9, 2) shows
    // {4, 8, 200}.
    EXPECT_TRUE(RgbNear(W::At(9, 2), Rgba{4, 8, 200, 0}, 0));
}

// The key compares only red, green and blue. Matching entries in the caller's own array are set to
// 0, alpha included. UpdatePictureFromArray uploads the array again without applying the key
// again.
TEST_F(GLTest, ArrayPictureKeysTheCallersPixelsAndUpdatesFromThem) {
    const uint32_t magenta = PackRgba(255, 0, 255, 255);
    std::vector<uint32_t> pixels = CoordinatePixels(16);
    pixels[0] = magenta;
    pixels[17] = PackRgba(255, 0, 255, 7); // the key ignores alpha
    KGraphicGL picture;
    picture.SetColorKey(true, 255, 0, 255);
    ASSERT_TRUE(picture.MakePictureFromArray(pixels.data(), 16, 16, true));
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[17], 0u);
    EXPECT_EQ(pixels[1], PackRgba(4, 0, 200, 255));
    EXPECT_EQ(picture.GetWidth(), 16);

    pixels[0] = magenta;
    pixels[2] = PackRgba(10, 20, 30, 255);
    picture.UpdatePictureFromArray();
    Texture texture = BoundTexture();
    ASSERT_EQ(texture.width, 16);
    EXPECT_TRUE(ColorNear(texture.At(0, 0), Rgba{255, 0, 255, 255}, 0)) << "the key is not applied again";
    EXPECT_TRUE(ColorNear(texture.At(2, 0), Rgba{10, 20, 30, 255}, 0));
    // Entry 17 is texel (1, 1) of the 16-wide array. It was zeroed by the key and not rewritten,
    // so its texel is transparent black.
    EXPECT_TRUE(ColorNear(texture.At(1, 1), Rgba{0, 0, 0, 0}, 0));
}

// An array keeps its exact size of 20 x 3, unlike a file, which would be padded to 32 x 4. Screen
// (119, 102) shows texel (19, 2), whose colour is {76, 8, 200}.
TEST_F(GLTest, ArrayPictureTakesTheArraysOwnSize) {
    std::vector<uint32_t> pixels = CoordinatePixels(20);
    pixels.resize(20 * 3);
    KGraphicGL picture;
    ASSERT_TRUE(picture.MakePictureFromArray(pixels.data(), 20, 3, false));
    Texture texture = BoundTexture();
    EXPECT_EQ(texture.width, 20);
    EXPECT_EQ(texture.height, 3);
    picture.Blit(0, 0, 20, 3, 100, 100, false, false);
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(119, 102), Rgba{76, 8, 200, 0}, 0));
    EXPECT_TRUE(RgbNear(W::At(120, 102), Rgba{0, 0, 0, 0}, 0));
}

// A null array, a zero width or height, or a negative width is each rejected. The picture keeps
// its 8 x 8 texture, which still draws afterwards.
TEST_F(GLTest, ArrayPictureRejectsNoPixelsOrNoSizeAndKeepsWhatItHad) {
    std::vector<uint32_t> pixels = CoordinatePixels(8);
    KGraphicGL picture;
    ASSERT_TRUE(picture.MakePictureFromArray(pixels.data(), 8, 8, true));
    struct Case {
        uint32_t* pixels;
        int width, height;
    } cases[] = {{nullptr, 8, 8}, {pixels.data(), 0, 8}, {pixels.data(), 8, 0}, {pixels.data(), -4, 8}};
    for (const Case& c : cases) {
        EXPECT_FALSE(picture.MakePictureFromArray(c.pixels, c.width, c.height, true));
        EXPECT_EQ(picture.GetWidth(), 8);
    }
    picture.Blit(0, 0, 8, 8, 0, 0, false, false);
    W::ReadFrame();
    EXPECT_TRUE(RgbNear(W::At(7, 7), Rgba{28, 28, 200, 0}, 0));
}

// Only the 4 x 4 array is copied into the top-left of the 32 x 32 file texture. Texels (4, 0) and
// (0, 4) keep the file's colours.
TEST_F(LoadTest, UpdateAfterALargerFileCopiesOnlyWhatTheArrayHolds) {
    // The picture remembers its array across a file load; the file is larger than the array.
    auto pixels = std::make_unique<uint32_t[]>(4 * 4);
    for (int i = 0; i < 16; i++) pixels[i] = PackRgba(255, 255, 255, 255);
    KGraphicGL picture;
    ASSERT_TRUE(picture.MakePictureFromArray(pixels.get(), 4, 4, true));
    ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
    picture.UpdatePictureFromArray();
    Texture texture = BoundTexture();
    ASSERT_EQ(texture.width, 32);
    EXPECT_TRUE(ColorNear(texture.At(3, 3), Rgba{255, 255, 255, 255}, 0));
    EXPECT_TRUE(ColorNear(texture.At(4, 0), Gradient(4, 0), 0));
    EXPECT_TRUE(ColorNear(texture.At(0, 4), Gradient(0, 4), 0));
}

// FreePicture may be called twice in a row. The colour key and the alpha mode set before the first
// load still apply to the load after freeing.
TEST_F(LoadTest, FreePictureEmptiesButKeepsTheSettings) {
    KGraphicGL picture;
    picture.SetColorKey(true, 0, 0, 100); // Gradient's (0, 0, 100) pixel at (0, 0)
    picture.SetAlphaMode(3);
    ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
    picture.FreePicture();
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    picture.FreePicture();

    ASSERT_TRUE(picture.LoadPicture(png32.c_str(), true, true, false, 0));
    EXPECT_EQ(BoundTexture().At(0, 0).a, 0) << "key kept";
    W::StartFrame(1, 1, 1);
    // Source texel (1, 0) is Gradient(1, 0), whose alpha is 248.
    picture.BlitAlpha(1, 0, 2, 1, 10, 10, false, false);
    W::ReadFrame();
    // Mode 3 darkens white by the texel's alpha, 255 - 7 = 248.
    EXPECT_TRUE(RgbNear(W::At(10, 10), Rgba{7, 7, 7, 0}, 1)) << "alpha mode kept";
}

// Constructing a picture while screenWidth is 0 raises exactly one message box, and making a
// picture still succeeds. Once the width is restored, a new picture raises none.
TEST_F(GLTest, PictureMadeBeforeTheScreenSizeSaysSoAndStillWorks) {
    short savedWidth = KGraphicGL::screenWidth;
    KGraphicGL::screenWidth = 0;
    {
        KGraphicGL picture;
        std::vector<std::string> boxes = W::TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  "Screen Dimensions not specified, you will not see anything|KGraphicGL::SetScreenSize Not Called!");
        std::vector<uint32_t> pixels = CoordinatePixels(4);
        EXPECT_TRUE(picture.MakePictureFromArray(pixels.data(), 4, 4, true));
    }
    KGraphicGL::screenWidth = savedWidth;
    KGraphicGL another;
    EXPECT_TRUE(W::TakeBoxes().empty());
}

TEST_F(GLTest, FactoryBuildsTheOpenGLPictureOnOpenGL) {
    // Setting g_useOpenGL to 2 makes the factory return a KGraphicGL. The value is set back to 1,
    // which the window fixture's SetUp asserts.
    g_useOpenGL = 2;
    std::unique_ptr<KGraphic> picture(CreateKGraphic());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(dynamic_cast<KGraphicGL*>(picture.get()), nullptr);
    EXPECT_EQ(picture->GetWidth(), 0);
    g_useOpenGL = 1;
}

} // namespace
